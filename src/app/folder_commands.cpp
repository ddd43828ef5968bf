#include "app/folder_commands.h"

#include "access/roles.h"
#include "app/editor_command.h"
#include "app/main_window.h"
#include "app/program_commands.h"
#include "documents/document_files.h"
#include "documents/key_mark.h"
#include "platform/paths.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>

namespace zh {

namespace {

// Whether the folder exists and lies in root or below it, links resolved.
bool IsFolderWithin(const QString& folder, const QString& root)
{
    const QFileInfo info(folder);
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (!info.isDir() || canonicalRoot.isEmpty())
        return false;
    const QString relative = QDir(canonicalRoot).relativeFilePath(info.canonicalFilePath());
    return !QDir::isAbsolutePath(relative) && relative != u".." && !relative.startsWith(u"../");
}

// The folder that a typed name makes: the program folder followed by the
// name, whose folders must each be a valid file name ("." and ".." are not).
// An absolute path is taken when it lies in the program folder. Nothing for
// a name that leads elsewhere.
std::optional<QString> NewFolderPath(const QString& programFolder, const QString& typed)
{
    QString name = typed;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isAbsolutePath(name))
        name = QDir(programFolder).relativeFilePath(name);
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return std::nullopt;
    for (const QString& part : parts) {
        if (part == u"." || FileNameProblem(part))
            return std::nullopt;
    }
    return programFolder + parts.join(QLatin1Char('/'));
}

}  // namespace

void ChangeDataFolder(TFmain& window)
{
    if (window.singleFileMode() || !PermittedFor(window, Command::ReadDocuments))
        return;
    const QString root = window.programFolder();
    const QString chosen = window.dialogs().chooseFolder(QStringLiteral("Verzeichnis wählen"), root);
    if (chosen.isEmpty())
        return;
    if (!IsFolderWithin(chosen, root)) {
        ShowError(
            window.dialogs(),
            QStringLiteral("Das Datenverzeichnis muss in %1 liegen.").arg(QDir::toNativeSeparators(root)));
        return;
    }
    CheckKeyMark(chosen, window.keySequence(), window.keyFile());
    window.useDataFolder(chosen);
    window.LoadTree();
}

void CreateDataFolder(TFmain& window)
{
    if (window.singleFileMode() || !PermittedFor(window, Command::CreateDataDirectory))
        return;
    const std::optional<QString> name = window.dialogs().askText(
        QStringLiteral("Neues Verzeichnis"), QStringLiteral("Verzeichnisname"), QString());
    if (!name)
        return;
    // A folder that cannot be made, also for a name that would lead out of
    // the program folder, ends the command without a message. Only the last
    // folder is made: its parent must exist, in the program folder.
    const QString root = window.programFolder();
    const std::optional<QString> folder = NewFolderPath(root, *name);
    if (!folder || !IsFolderWithin(QFileInfo(*folder).path(), root) || !QDir().mkdir(*folder))
        return;
    window.useDataFolder(*folder);
    OpenCatalogueEditor(window);
}

}  // namespace zh
