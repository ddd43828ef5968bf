/*
 * Turns the ini file beside the program into a Settings value, with a default for each number and
 * with folders resolved against the program folder. It also creates an empty catalogue where there
 * is none, and writes a single display option back. Reading hands a recorded read error on as
 * text, while a failed write is thrown as a FileError with new wording.
 */
#include "platform/settings.h"

#include "platform/atomic_file.h"
#include "platform/cp1252.h"
#include "platform/file_error.h"
#include "platform/ini_file.h"
#include "platform/os_error_text.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace zh {

Settings ReadSettings(const ProgramPaths& paths)
{
    const IniFile ini = IniFile::load(paths.settingsFile(), kSettingsReadLimit);
    const QString programFolder = paths.programFolder();

    Settings settings;
    settings.dataDir = DecodeCp1252(ini.readString("System", "Data"));
    settings.importDir = DecodeCp1252(ini.readString("System", "Import"));
    // Any number but 0 switches the option on.
    settings.fileNamesAtBottom = ini.readInteger("Optionen", "DateiAnzeige", 0) != 0;
    // A negative time means as little as 0: off.
    settings.clipboardKeep =
        std::chrono::seconds(std::max(0, ini.readInteger("Optionen", "Zwischenablage", 30)));
    // Held between 0 and the longest lock time, so a negative or huge entry cannot yield a time
    // out of range.
    settings.lockAfter = std::chrono::minutes(
        std::clamp(ini.readInteger("Optionen", "Sperrzeit", 0), 0, int(kLongestLockTime.count())));
    settings.lockWithSession = ini.readInteger("Optionen", "SperreMitSitzung", 1) != 0;
    settings.backupsKept = std::max(0, ini.readInteger("Optionen", "Sicherungen", kDefaultBackupsKept));
    settings.editLocks = ini.readInteger("Optionen", "Sperren", 1) != 0;
    settings.liveView = ini.readInteger("Optionen", "Beobachten", 1) != 0;
    if (ini.readError())
        settings.unreadable = ini.readError()->text();

    // Only a configured folder gets the separator: an empty one would turn into "/", the root, and
    // miss the fallback below. "*Data" under "/opt/zh/" becomes "/opt/zh/Data/".
    if (!settings.dataDir.isEmpty())
        settings.dataDir = WithTrailingSeparator(ResolveStarRule(settings.dataDir, programFolder));
    if (!settings.importDir.isEmpty())
        settings.importDir = ResolveStarRule(settings.importDir, programFolder);
    // Falls back to the program's own folder, which already ends with a separator.
    if (settings.dataDir.isEmpty())
        settings.dataDir = programFolder;
    // Plain joining works because dataDir ends with a separator by now.
    settings.catalogueFile = settings.dataDir + QStringLiteral("content.txt");
    return settings;
}

void CreateCatalogueIfMissing(const QString& catalogueFile)
{
    // A catalogue that is there (or a link to one) is only read: a reader's
    // folder on a read-only share must not fail here.
    const QFileInfo existing(catalogueFile);
    // exists() is false for a link to nothing, so the link is asked for separately and left alone.
    if (existing.exists() || existing.isSymLink())
        return;
    // If another process creates the file after the check above, that is as good as having made it
    // here. Other errors reach the caller.
    try {
        // Never over anything that is there, or that appears meanwhile.
        CreateFileAtomically(catalogueFile, QByteArray());
    } catch (const FileExistsError&) {
    }
}

void WriteFileNamesAtBottom(const QString& settingsFile, bool atBottom)
{
    try {
        // The file is loaded afresh before the one entry is changed, so the save starts from its
        // present contents.
        IniFile ini = IniFile::load(settingsFile, kSettingsReadLimit);
        ini.writeString("Optionen", "DateiAnzeige", atBottom ? "1" : "0");
        ini.save();
    } catch (const FileError& error) {
        QString text =
            QStringLiteral("In %1 kann nicht geschrieben werden").arg(QDir::toNativeSeparators(settingsFile));
        // Without a system error number there is no cause to add, and the sentence ends after the
        // path.
        if (error.osError() != 0)
            text += QStringLiteral(": ") + OsErrorText(error.osError());
        throw FileError(text, error.osError());
    }
}

}  // namespace zh
