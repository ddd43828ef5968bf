// The INI layer. Input: the file, then (after the last zero byte) a section
// name, a key and a value separated by zero bytes. The file is loaded, the
// key written and saved, and the file loaded again: the written key reads
// back as written, and every other key the file names reads as before.

#include "fuzz_support.h"
#include "platform/ini_file.h"

#include <QList>

#include <cstdint>
#include <stdexcept>

namespace {

using zh::IniFile;

// Names the file might hold: the text of every "[...]" line and every name
// before a "=". The layer's own rules decide what they really name.
void CollectNames(const QByteArray& file, QList<QByteArray>& sections, QList<QByteArray>& keys)
{
    sections.append(QByteArray());  // the lines before the first section
    for (const QByteArray& raw : file.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[') && line.contains(']'))
            sections.append(line.mid(1, line.indexOf(']') - 1));
        else if (line.indexOf('=') > 0)
            keys.append(line.left(line.indexOf('=')));
        if (sections.size() > 40 || keys.size() > 60)
            break;
    }
}

QByteArray Cut(QByteArray value)
{
    value = value.trimmed();
    value.truncate(IniFile::kMaxValueLength);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zh;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    // The write's arguments come from the end of the input, the file from the rest.
    QList<QByteArray> parts = input.split('\0');
    QByteArray value = parts.size() > 1 ? parts.takeLast() : QByteArray("v");
    QByteArray key = parts.size() > 1 ? parts.takeLast() : QByteArray("k");
    QByteArray section = parts.size() > 1 ? parts.takeLast() : QByteArray("s");
    const QByteArray file = parts.join('\0');
    value.replace('\r', ' ').replace('\n', ' ');
    if (key.trimmed().isEmpty())
        key = "k";

    const QString path = QString::fromStdString(fuzz::ScratchFile(
        "fuzz.ini", reinterpret_cast<const uint8_t*>(file.constData()), size_t(file.size())));
    IniFile before = IniFile::load(path, kCatalogueReadLimit);
    IniFile edited = IniFile::load(path, kCatalogueReadLimit);
    try {
        edited.writeString(section, key, value);
    } catch (const std::invalid_argument&) {
        return 0;  // a name that would break the file's structure is refused
    }
    edited.save();
    const IniFile after = IniFile::load(path, kCatalogueReadLimit);

    fuzz::Check(after.readString(section, key, "\x01") == Cut(value), "the written key reads back");
    fuzz::Check(edited.readString(section, key, "\x01") == Cut(value),
                "the written key reads back before saving");

    // Which names are the written key, by the layer's own matching of names.
    IniFile probe =
        IniFile::load(QString::fromStdString(fuzz::ScratchFolder() + "absent.ini"), kCatalogueReadLimit);
    probe.writeString(section, key, "x");

    QList<QByteArray> sections, keys;
    CollectNames(file, sections, keys);
    sections.append(section);
    keys.append(key);
    for (const QByteArray& s : sections) {
        fuzz::Check(after.hasSection(s) == (before.hasSection(s) || probe.hasSection(s)), "sections stay");
        for (const QByteArray& k : keys) {
            if (probe.hasKey(s, k))
                continue;
            fuzz::Check(after.readString(s, k, "\x01") == before.readString(s, k, "\x01"),
                        "every other key unchanged");
            fuzz::Check(after.readInteger(s, k, -7) == before.readInteger(s, k, -7),
                        "every other integer unchanged");
        }
    }
    return 0;
}
