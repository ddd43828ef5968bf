/*
 * Compares the only argument with the two pairs of switches and returns the finished text, or
 * nothing, upon which main goes on to make the application and the window.
 */
#include "app/early_answer.h"

#include "platform/version_text.h"

#include <QFileInfo>

namespace zh {

namespace {

QString ProgramHelp()
{
    return QStringLiteral("Aufruf: zettelhort [DOKUMENT]\n"
                          "\n"
                          "Bewahrt vertrauliche Textdokumente verschlüsselt auf und zeigt sie erst nach der\n"
                          "Anmeldung mit einem der drei Passwörter (Nur lesen, Autor, Administrator).\n"
                          "\n"
                          "Ohne Argument zeigt das Programm die Übersicht des Katalogs. Nennt das einzige\n"
                          "Argument eine vorhandene Datei, zeigt es nur dieses Dokument, ohne Übersicht;\n"
                          "es wird zuerst im Datenverzeichnis gesucht, dann als Pfad.\n"
                          "\n"
                          "Optionen:\n"
                          "  -h, --help     diese Hilfe\n"
                          "  -V, --version  Version anzeigen\n");
}

}  // namespace

std::optional<QString> EarlyAnswer(const QStringList& arguments)
{
    // The size is tested first, so front() is not reached with an empty list. If the current
    // directory holds a file named -V, the argument -V gives nothing here and is left to the
    // window as a document name.
    if (arguments.size() != 1 || QFileInfo(arguments.front()).isFile())
        return std::nullopt;
    const QString& option = arguments.front();
    if (option == u"--version" || option == u"-V")
        return VersionText(QStringLiteral("zettelhort"));
    if (option == u"--help" || option == u"-h")
        return ProgramHelp();
    // Any other word starts the program normally, also a misspelt option.
    return std::nullopt;
}

}  // namespace zh
