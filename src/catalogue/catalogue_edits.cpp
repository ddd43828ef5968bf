#include "catalogue/catalogue_edits.h"

#include "catalogue/catalogue_keys.h"
#include "platform/exclusive_lock.h"
#include "platform/file_error.h"
#include "platform/ini_file.h"
#include "platform/read_back.h"

#include <stdexcept>

namespace zh {

using namespace catalogue;

namespace {

// A line break would start a new line of the file. The editor refuses it
// with its message before it calls in here, so reaching this is a fault of
// the caller: it is raised before the file is even read.
void RequireSingleLine(QByteArrayView text)
{
    if (text.contains('\n') || text.contains('\r'))
        throw std::invalid_argument("catalogue caption or file name holds a line break");
}

// Every change loads, changes and saves the catalogue under the folder's
// short lock, so that two editors never change one version each and the
// second save drops the first one's change. `change` returns false to save
// nothing. After the save the catalogue is read back as another client sees
// it (platform/read_back.h), and the change counts as saved only when
// `present(changed, readBack)` finds it there: the keys this change wrote,
// compared as read, not the whole file, so that only a lost change is an error.
template <typename Change, typename Present>
bool ChangeLocked(const QString& cataloguePath, Change change, Present present)
{
    const ExclusiveLock lock(FolderLockPath(cataloguePath), kShortLockWait, cataloguePath);
    IniFile ini = IniFile::load(cataloguePath, kCatalogueReadLimit);
    if (!change(ini))
        return false;
    lock.verifyHeld(cataloguePath);
    ini.save();
    lock.verifyHeld(cataloguePath);
    const IniFile written = [&] {
        try {
            return IniFile::readBack(cataloguePath, kCatalogueReadLimit);
        } catch (const FileError& error) {
            throw FileError(NotSavedMessage(cataloguePath, error.text()), error.osError());
        }
    }();
    if (!present(ini, written))
        throw FileError(NotSavedMessage(cataloguePath, OtherContentText()), 0);
    return true;
}

int FirstFreeNumber(const IniFile& ini, char section)
{
    const QByteArray name = SectionName(section);
    int n = 0;
    // A caption alone is an entry too (the readers show it): never reuse its number.
    while (ini.hasKey(name, EntryKey(n, kDocumentKey)) || ini.hasKey(name, EntryKey(n, kCaptionKey)))
        ++n;
    return n;
}

bool IsFreeSection(const IniFile& ini, char letter)
{
    return ini.readString(SectionName(letter), kRootKey, kNoHeading) == kNoHeading;
}

bool HeadingHolds(const IniFile& ini, char section, const RecordAsRead& read)
{
    return !IsFreeSection(ini, section) && ini.readString(SectionName(section), kRootKey) == read.caption;
}

bool EntryHolds(const IniFile& ini, char section, int number, const RecordAsRead& read)
{
    const QByteArray name = SectionName(section);
    return ini.hasKey(name, EntryKey(number, kCaptionKey)) &&
        ini.readString(name, EntryKey(number, kCaptionKey)) == read.caption &&
        ini.readString(name, EntryKey(number, kDocumentKey)) == read.file;
}

// Whether entry `number` holds the same keys and values in both.
// Whether entry `number` reads the same in both.
bool SameEntry(const IniFile& a, const IniFile& b, char section, int number)
{
    const QByteArray name = SectionName(section);
    for (char kind : {kCaptionKey, kDocumentKey}) {
        const QByteArray key = EntryKey(number, kind);
        if (a.hasKey(name, key) != b.hasKey(name, key) || a.readString(name, key) != b.readString(name, key))
            return false;
    }
    return true;
}

// Whether the heading reads the same in both.
bool SameHeading(const IniFile& a, const IniFile& b, char section)
{
    return a.readString(SectionName(section), kRootKey, kNoHeading) ==
        b.readString(SectionName(section), kRootKey, kNoHeading);
}

void WriteEntry(IniFile& ini, char section, int number, QByteArrayView caption, QByteArrayView file)
{
    const QByteArray name = SectionName(section);
    ini.writeString(name, EntryKey(number, kDocumentKey), file);
    ini.writeString(name, EntryKey(number, kCaptionKey), caption);
}

// Writes a new entry under the first free number, and returns that number.
int WriteNewEntry(IniFile& ini, char section, QByteArrayView caption, QByteArrayView file)
{
    const int number = FirstFreeNumber(ini, section);
    WriteEntry(ini, section, number, caption, file);
    return number;
}

void WriteHeading(IniFile& ini, char section, QByteArrayView caption)
{
    ini.writeString(SectionName(section), kSavedRootKey, caption);
}

// Returns the number of the entry moved into the gap (`number` when none).
int RemoveEntry(IniFile& ini, char section, int number)
{
    const QByteArray name = SectionName(section);

    // The last entry: an absent caption ends the run, and so does a caption
    // of exactly "*"; an empty one does not.
    constexpr QByteArrayView kEndOfRun = "*";
    int last = number;
    while (ini.readString(name, EntryKey(last + 1, kCaptionKey), kEndOfRun) != kEndOfRun)
        ++last;

    if (last != number) {
        for (char kind : {kCaptionKey, kDocumentKey})
            ini.writeString(name, EntryKey(number, kind), ini.readString(name, EntryKey(last, kind)));
    }
    ini.deleteKey(name, EntryKey(last, kCaptionKey));
    ini.deleteKey(name, EntryKey(last, kDocumentKey));
    return last;
}

CheckedChange Checked(bool done)
{
    return done ? CheckedChange::Done : CheckedChange::ChangedMeanwhile;
}

}  // namespace

std::optional<char> AddHeading(const QString& cataloguePath, QByteArrayView caption)
{
    RequireSingleLine(caption);
    std::optional<char> added;
    ChangeLocked(cataloguePath, [&](IniFile& ini) {
        for (char letter = kFirstSection; letter <= kLastNewSection; ++letter) {
            if (IsFreeSection(ini, letter)) {
                ini.writeString(SectionName(letter), kRootKey, caption);
                added = letter;
                return true;
            }
        }
        return false;
    }, [&](const IniFile& changed, const IniFile& written) { return SameHeading(changed, written, *added); });
    return added;
}

int NewEntryNumber(const QString& cataloguePath, char section)
{
    return FirstFreeNumber(IniFile::load(cataloguePath, kCatalogueReadLimit), section);
}

CheckedChange SaveEntryIfUnchanged(const QString& cataloguePath, char section, int number,
                                   const RecordAsRead& read, QByteArrayView caption, QByteArrayView file)
{
    if (caption.isEmpty())
        return CheckedChange::RefusedEmptyCaption;
    RequireSingleLine(caption);
    RequireSingleLine(file);
    return Checked(ChangeLocked(cataloguePath, [&](IniFile& ini) {
        if (!EntryHolds(ini, section, number, read))
            return false;
        WriteEntry(ini, section, number, caption, file);
        return true;
    }, [&](const IniFile& changed, const IniFile& written) {
        return SameEntry(changed, written, section, number);
    }));
}

CheckedChange AddEntryIfHeadingUnchanged(const QString& cataloguePath, char section,
                                         const RecordAsRead& heading, QByteArrayView caption,
                                         QByteArrayView file, int& number)
{
    if (caption.isEmpty())
        return CheckedChange::RefusedEmptyCaption;
    RequireSingleLine(caption);
    RequireSingleLine(file);
    return Checked(ChangeLocked(cataloguePath, [&](IniFile& ini) {
        if (!HeadingHolds(ini, section, heading))
            return false;
        number = WriteNewEntry(ini, section, caption, file);
        return true;
    }, [&](const IniFile& changed, const IniFile& written) {
        return SameEntry(changed, written, section, number);
    }));
}

CheckedChange SaveHeadingIfUnchanged(const QString& cataloguePath, char section, const RecordAsRead& read,
                                     QByteArrayView caption)
{
    RequireSingleLine(caption);
    return Checked(ChangeLocked(cataloguePath, [&](IniFile& ini) {
        if (!HeadingHolds(ini, section, read))
            return false;
        WriteHeading(ini, section, caption);
        return true;
    }, [&](const IniFile& changed, const IniFile& written) { return SameHeading(changed, written, section); }));
}

CheckedChange DeleteHeadingIfUnchanged(const QString& cataloguePath, char section, const RecordAsRead& read)
{
    return Checked(ChangeLocked(cataloguePath, [&](IniFile& ini) {
        if (!HeadingHolds(ini, section, read))
            return false;
        ini.eraseSection(SectionName(section));
        return true;
    }, [&](const IniFile& changed, const IniFile& written) { return SameHeading(changed, written, section); }));
}

CheckedChange DeleteEntryIfUnchanged(const QString& cataloguePath, char section, int number,
                                     const RecordAsRead& read)
{
    int moved = 0;
    return Checked(ChangeLocked(cataloguePath, [&](IniFile& ini) {
        if (!EntryHolds(ini, section, number, read))
            return false;
        moved = RemoveEntry(ini, section, number);
        return true;
    }, [&](const IniFile& changed, const IniFile& written) {
        return SameEntry(changed, written, section, number) && SameEntry(changed, written, section, moved);
    }));
}

bool StillAsRead(const QString& cataloguePath, char section, std::optional<int> number,
                 const RecordAsRead& read)
{
    const IniFile ini = IniFile::load(cataloguePath, kCatalogueReadLimit);
    if (ini.readError())
        throw *ini.readError();
    return number ? EntryHolds(ini, section, *number, read) : HeadingHolds(ini, section, read);
}

QString TooManyHeadingsMessage()
{
    return QStringLiteral("Es sind höchstens 26 Überschriften möglich!");
}

QString ChangedMeanwhileMessage()
{
    return QStringLiteral("Der Katalog wurde inzwischen anderswo geändert: an dieser Stelle steht nicht "
                          "mehr, was Sie ausgewählt hatten. Die Anzeige wird neu gelesen; bitte wählen Sie "
                          "den Eintrag erneut aus!");
}

QString EmptyCaptionMessage()
{
    return QStringLiteral("Die Beschreibung darf nicht leer sein!");
}

}  // namespace zh
