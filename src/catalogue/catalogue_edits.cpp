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
// second save drops the first one's change.
ExclusiveLock LockCatalogue(const QString& cataloguePath)
{
    return ExclusiveLock(FolderLockPath(cataloguePath), kShortLockWait, cataloguePath);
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

void WriteEntry(IniFile& ini, char section, int number, QByteArrayView caption, QByteArrayView file)
{
    const QByteArray name = SectionName(section);
    ini.writeString(name, EntryKey(number, kDocumentKey), file);
    ini.writeString(name, EntryKey(number, kCaptionKey), caption);
}

bool IsFreeSection(const IniFile& ini, char letter)
{
    return ini.readString(SectionName(letter), kRootKey, kNoHeading) == kNoHeading;
}

}  // namespace

std::optional<char> AddHeading(const QString& cataloguePath, QByteArrayView caption)
{
    RequireSingleLine(caption);
    const ExclusiveLock lock = LockCatalogue(cataloguePath);
    IniFile ini = IniFile::load(cataloguePath, kCatalogueReadLimit);
    for (char letter = kFirstSection; letter <= kLastNewSection; ++letter) {
        if (IsFreeSection(ini, letter)) {
            ini.writeString(SectionName(letter), kRootKey, caption);
            ini.save();
            return letter;
        }
    }
    return std::nullopt;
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
    const ExclusiveLock lock = LockCatalogue(cataloguePath);
    IniFile ini = IniFile::load(cataloguePath, kCatalogueReadLimit);
    const int number = FirstFreeNumber(ini, section);
    WriteEntry(ini, section, number, caption, file);
    ini.save();
    return number;
}

EntrySave SaveEntry(const QString& cataloguePath, char section, int number, QByteArrayView caption,
                    QByteArrayView file)
{
    if (caption.isEmpty())
        return EntrySave::RefusedEmptyCaption;
    RequireSingleLine(caption);
    RequireSingleLine(file);
    const ExclusiveLock lock = LockCatalogue(cataloguePath);
    IniFile ini = IniFile::load(cataloguePath, kCatalogueReadLimit);
    WriteEntry(ini, section, number, caption, file);
    ini.save();
    return EntrySave::Saved;
}

void SaveHeading(const QString& cataloguePath, char section, QByteArrayView caption)
{
    RequireSingleLine(caption);
    const ExclusiveLock lock = LockCatalogue(cataloguePath);
    IniFile ini = IniFile::load(cataloguePath, kCatalogueReadLimit);
    ini.writeString(SectionName(section), kSavedRootKey, caption);
    ini.save();
}

void DeleteHeading(const QString& cataloguePath, char section)
{
    const ExclusiveLock lock = LockCatalogue(cataloguePath);
    IniFile ini = IniFile::load(cataloguePath, kCatalogueReadLimit);
    ini.eraseSection(SectionName(section));
    ini.save();
}

void DeleteEntry(const QString& cataloguePath, char section, int number)
{
    const ExclusiveLock lock = LockCatalogue(cataloguePath);
    IniFile ini = IniFile::load(cataloguePath, kCatalogueReadLimit);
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
    ini.save();
}

QString TooManyHeadingsMessage()
{
    return QStringLiteral("Es sind höchstens 26 Überschriften möglich!");
}

QString EmptyCaptionMessage()
{
    return QStringLiteral("Die Beschreibung darf nicht leer sein!");
}

}  // namespace zh
