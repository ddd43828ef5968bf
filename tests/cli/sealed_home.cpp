/*
 * Fills a test's program folder with the committed sealed documents, and lets the Python script
 * beside them check a document the program wrote there.
 */
#include "sealed_home.h"

#include <QDir>
#include <QFile>
#include <QProcess>

void CopySealedFolder(const CliHome& home)
{
    const QString folder = QStringLiteral(ZH_SEALED_FOLDER);
    for (const QString& name : QDir(folder).entryList(
             {QStringLiteral("*.vl"), QStringLiteral("*.ovl"), QStringLiteral("content.txt")}, QDir::Files)) {
        QFile file(folder + u'/' + name);
        // A source that cannot be opened arrives as an empty file, not as an exception.
        home.writeFile(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    // The copy was created with default permissions; the key file is narrowed to its owner.
    QFile::setPermissions(home.path(QStringLiteral("zettelhort.ovl")), QFile::ReadOwner | QFile::WriteOwner);
}

int SealedScriptVerifies(const CliHome& home, const QString& document, const QByteArray& text,
                         const QString& readPassword)
{
    // The script takes the expected text as a path, so it is put into a file first.
    home.writeFile(QStringLiteral("erwartet.txt"), text);
    QProcess script;
    script.start(QStringLiteral("python3"),
                 {QStringLiteral(ZH_SEALED_FOLDER "/make_sealed_folder.py"), QStringLiteral("verify"),
                  home.path(QStringLiteral("zettelhort.ovl")), readPassword, home.path(document),
                  home.path(QStringLiteral("erwartet.txt"))});
    script.waitForFinished(60000);
    return script.exitCode();
}
