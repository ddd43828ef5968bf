#include "catalogue/catalogue_edits.h"

#include "catalogue/catalogue_keys.h"
#include "platform/exclusive_lock.h"
#include "platform/ini_file.h"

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
// nothing.
template <typename Change>
bool ChangeLocked(const QString& cataloguePath, Change change)
{
    const ExclusiveLock lock(FolderLockPath(cataloguePath), kShortLockWait, cataloguePath);
    IniFile ini = IniFile::load(cataloguePath, kCatalogueReadLimit);
    if (!change(ini))
        return false;
    ini.save();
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

void RemoveEntry(IniFile& ini, char section, int number)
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
    });
    return added;
}

int NewEntryNumber(const QString& cataloguePath, char section)
{
    return FirstFreeNumber(IniFile::load(cataloguePath, kCatalogueReadLimit), section);
}

std::optional<int> AddEntry(const QString& cataloguePath, char section, QByteArrayView caption,
                            QByteArrayView file)
{
    if (caption.isEmpty())
        return std::nullopt;
    RequireSingleLine(caption);
    RequireSingleLine(file);
    int number = 0;
    ChangeLocked(cataloguePath, [&](IniFile& ini) {
        number = WriteNewEntry(ini, section, caption, file);
        return true;
    });
    return number;
}

EntrySave SaveEntry(const QString& cataloguePath, char section, int number, QByteArrayView caption,
                    QByteArrayView file)
{
    if (caption.isEmpty())
        return EntrySave::RefusedEmptyCaption;
    RequireSingleLine(caption);
    RequireSingleLine(file);
    ChangeLocked(cataloguePath, [&](IniFile& ini) {
        WriteEntry(ini, section, number, caption, file);
        return true;
    });
    return EntrySave::Saved;
}

void SaveHeading(const QString& cataloguePath, char section, QByteArrayView caption)
{
    RequireSingleLine(caption);
    ChangeLocked(cataloguePath, [&](IniFile& ini) {
        WriteHeading(ini, section, caption);
        return true;
    });
}

void DeleteHeading(const QString& cataloguePath, char section)
{
    ChangeLocked(cataloguePath, [&](IniFile& ini) {
        ini.eraseSection(SectionName(section));
        return true;
    });
}

void DeleteEntry(const QString& cataloguePath, char section, int number)
{
    ChangeLocked(cataloguePath, [&](IniFile& ini) {
        RemoveEntry(ini, section, number);
        return true;
    });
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
    }));
}

CheckedChange DeleteHeadingIfUnchanged(const QString& cataloguePath, char section, const RecordAsRead& read)
{
    return Checked(ChangeLocked(cataloguePath, [&](IniFile& ini) {
        if (!HeadingHolds(ini, section, read))
            return false;
        ini.eraseSection(SectionName(section));
        return true;
    }));
}

CheckedChange DeleteEntryIfUnchanged(const QString& cataloguePath, char section, int number,
                                     const RecordAsRead& read)
{
    return Checked(ChangeLocked(cataloguePath, [&](IniFile& ini) {
        if (!EntryHolds(ini, section, number, read))
            return false;
        RemoveEntry(ini, section, number);
        return true;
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
