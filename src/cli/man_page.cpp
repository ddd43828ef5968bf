/*
 * Builds the manual page as one roff string, from fixed sections and the rows of the command
 * table. ManPage runs from the title to the exit codes and calls CommandSection for each command,
 * which lists the command's own options through OptionEntries; the common options go through the
 * same function once, near the end. Table text passes through Roff for escaping, while the fixed
 * pieces carry their roff escapes already.
 */
#include "cli/man_page.h"

#include "cli/command_table.h"

namespace zh::cli {

namespace {

// Text as roff shows it: backslashes and hyphens escaped, and no line that
// starts with a control character.
QString Roff(const QString& text)
{
    QString escaped = text;
    // Backslashes go first: in the other order a-b would become a\-b and then a\e-b, which prints
    // a backslash.
    escaped.replace(u'\\', QStringLiteral("\\e")).replace(u'-', QStringLiteral("\\-"));
    QStringList lines = escaped.split(u'\n');
    // A leading dot or apostrophe would make roff read the line as a request. The prefix prints
    // nothing, and it is added after the escaping so that its own backslash stays intact.
    for (QString& line : lines)
        if (line.startsWith(u'.') || line.startsWith(u'\''))
            line.prepend(QStringLiteral("\\&"));
    return lines.join(u'\n');
}

QString Paragraph(const char* text)
{
    // Trimming drops blank lines at both ends; the one line break added lets the next request
    // start on its own line.
    return Roff(QString::fromUtf8(text).trimmed()) + u'\n';
}

QString OptionEntries(const std::vector<const OptionRow*>& options)
{
    QString page;
    for (const OptionRow* option : options) {
        // A row without help text is left out of the page.
        if (!option->help)
            continue;
        page += QStringLiteral(".TP\n.B ") + Roff(OptionLabel(*option)) + u'\n' +
            Roff(QString::fromUtf8(option->help)) + u'\n';
    }
    return page;
}

QString CommandSection(const CommandRow& command)
{
    QString page = QStringLiteral(".SS ") + QString::fromUtf8(command.name) + u'\n';
    // The bold request covers only the program name on its own line, and the break after each form
    // keeps several forms from flowing into one paragraph.
    for (const QString& line : SynopsisLines(command))
        page += QStringLiteral(".B zettelhort\\-cli\n") + Roff(line) + QStringLiteral("\n.br\n");
    page += QStringLiteral(".PP\n") + Paragraph(command.help);
    const QString role = RoleLine(command);
    if (!role.isEmpty())
        page += QStringLiteral(".PP\n") + Roff(role) + u'\n';
    const std::vector<const OptionRow*> own = OptionsOf(command);
    if (!own.empty())
        page += QStringLiteral(".PP\nOptionen:\n.RS\n") + OptionEntries(own) + QStringLiteral(".RE\n");
    return page;
}

}  // namespace

QString ManPage(const QString& version)
{
    QString page = QStringLiteral(".TH ZETTELHORT\\-CLI 1 \"\" \"Zettelhort %1\" \"Benutzerbefehle\"\n")
                       .arg(Roff(version));
    page += QStringLiteral(".SH BEZEICHNUNG\nzettelhort\\-cli \\- Zettelhort auf der Befehlszeile\n");
    page += QStringLiteral(".SH ÜBERSICHT\n.B zettelhort\\-cli\n"
                           "[\\fIOPTIONEN\\fR] \\fIBEFEHL\\fR [\\fIARGUMENTE\\fR]\n");
    page += QStringLiteral(".SH BESCHREIBUNG\n"
                           "Die Dokumente, der Katalog und die Passwörter von Zettelhort auf der "
                           "Befehlszeile, mit denselben Dateien und denselben Rollen wie das Programm.\n");
    page += QStringLiteral(".SH BEFEHLE\n");
    for (const CommandRow& command : CommandTable())
        page += CommandSection(command);
    std::vector<const OptionRow*> common;
    for (const OptionRow& option : CommonOptions())
        common.push_back(&option);
    page += QStringLiteral(".SH OPTIONEN\nFür jeden Befehl:\n") + OptionEntries(common);
    page += QStringLiteral(".SH EXIT\\-STATUS\n"
                           "0 erledigt, 1 Fehler (search: nichts gefunden), 2 falscher Aufruf, "
                           "3 falsches Passwort oder Rolle zu niedrig.\n");
    return page;
}

}  // namespace zh::cli
