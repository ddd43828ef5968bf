#include "platform/ini_file.h"

#include "platform/atomic_file.h"
#include "platform/file_error.h"
#include "platform/read_file.h"

#include <array>
#include <limits>
#include <stdexcept>

namespace zh {
namespace {

// Upper-case to lower-case for Windows-1252, so that names with umlauts match
// without regard to case as they do on Windows.
constexpr std::array<unsigned char, 256> MakeFoldTable()
{
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = static_cast<unsigned char>(c);
    for (int c = 'A'; c <= 'Z'; ++c)
        table[c] = static_cast<unsigned char>(c + 32);
    for (int c = 0xC0; c <= 0xDE; ++c)
        if (c != 0xD7)  // the multiplication sign has no lower case
            table[c] = static_cast<unsigned char>(c + 32);
    table[0x8A] = 0x9A;  // S caron
    table[0x8C] = 0x9C;  // OE
    table[0x8E] = 0x9E;  // Z caron
    table[0x9F] = 0xFF;  // Y diaeresis
    return table;
}
constexpr auto kFold = MakeFoldTable();

QByteArray Folded(QByteArrayView name)
{
    name = name.trimmed();
    QByteArray result(name.size(), Qt::Uninitialized);
    char* out = result.data();
    for (qsizetype i = 0; i < name.size(); ++i)
        out[i] = static_cast<char>(kFold[static_cast<unsigned char>(name[i])]);
    return result;
}

// A folded name to look up with: short names are folded into the object's own
// buffer, so a lookup allocates nothing.
class LookupName {
public:
    explicit LookupName(QByteArrayView name)
    {
        name = name.trimmed();
        if (name.size() > qsizetype(sizeof buffer_)) {
            owned_ = Folded(name);
            return;
        }
        for (qsizetype i = 0; i < name.size(); ++i)
            buffer_[i] = static_cast<char>(kFold[static_cast<unsigned char>(name[i])]);
        owned_ = QByteArray::fromRawData(buffer_, name.size());
    }
    LookupName(const LookupName&) = delete;
    LookupName& operator=(const LookupName&) = delete;

    const QByteArray& bytes() const { return owned_; }

private:
    char buffer_[64];
    QByteArray owned_;
};

// The name in a "[name]" line, or a null view when the line is no section line.
QByteArrayView SectionName(QByteArrayView line)
{
    line = line.trimmed();
    if (!line.startsWith('['))
        return {};
    const qsizetype close = line.indexOf(']');
    if (close < 0)
        return {};
    return line.sliced(1, close - 1).trimmed();
}

// The key of a "key=value" line, or an empty view for comments and other lines.
QByteArrayView KeyName(QByteArrayView line)
{
    const qsizetype eq = line.indexOf('=');
    if (eq <= 0)
        return {};
    const QByteArrayView key = line.first(eq).trimmed();
    if (key.startsWith(';'))
        return {};
    return key;
}

QByteArrayView ValueOf(QByteArrayView line)
{
    return line.sliced(line.indexOf('=') + 1).trimmed();
}

bool IsBlank(QByteArrayView line)
{
    return line.trimmed().isEmpty();
}

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

// Decimal must fit into int; hexadecimal may use all 32 bits and wraps into
// the negative numbers, so $FFFFFFFF reads as -1.
bool ParseInteger(QByteArrayView text, int& result)
{
    bool negative = false;
    if (!text.isEmpty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text = text.sliced(1);
    }
    int base = 10;
    if (text.startsWith('$')) {
        base = 16;
        text = text.sliced(1);
    } else if (text.startsWith("0x") || text.startsWith("0X")) {
        base = 16;
        text = text.sliced(2);
    }
    if (text.isEmpty())
        return false;
    const unsigned long long limit =
        base == 16 ? 0xFFFFFFFFull
                   : static_cast<unsigned long long>(std::numeric_limits<int>::max()) + (negative ? 1 : 0);
    unsigned long long value = 0;
    for (char c : text) {
        const int digit = DigitValue(c);
        if (digit >= base)
            return false;
        value = value * base + digit;
        if (value > limit)
            return false;
    }
    const auto bits = static_cast<std::uint32_t>(value);
    const auto magnitude = static_cast<std::int64_t>(static_cast<std::int32_t>(bits));
    const std::int64_t signedValue = base == 16 ? magnitude : static_cast<std::int64_t>(value);
    result = static_cast<int>(negative ? -signedValue : signedValue);
    return true;
}

// The first occurrence of a name is the one that is read.
template <typename Value>
void InsertIfAbsent(QHash<QByteArray, Value>& hash, const QByteArray& key, Value value)
{
    if (!hash.contains(key))
        hash.insert(key, value);
}

void CheckName(QByteArrayView text, const char* what, char forbidden)
{
    if (text.contains('\n') || text.contains('\r') || (forbidden && text.contains(forbidden)))
        throw std::invalid_argument(std::string("INI ") + what + " holds a character that would break the file");
}

}  // namespace

IniFile IniFile::load(const QString& path, qint64 sizeLimit)
{
    IniFile ini;
    ini.path_ = path;
    ini.sections_.emplace_back();  // the lines before the first section

    QByteArray bytes;
    try {
        bytes = ReadWholeFile(path, sizeLimit);
    } catch (const FileReadError& error) {
        if (error.failure() != ReadFailure::Missing)
            ini.readError_ = error;
    }

    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QByteArrayView line(bytes.constData() + start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        start = end + 1;

        const QByteArrayView name = SectionName(line);
        if (!name.isNull()) {
            Section section;
            section.foldedName = Folded(name);
            InsertIfAbsent(ini.sectionIndex_, section.foldedName, ini.sections_.size());
            ini.sections_.push_back(std::move(section));
        }
        Section& current = ini.sections_.back();
        const QByteArrayView key = name.isNull() ? KeyName(line) : QByteArrayView();
        if (!key.isEmpty())
            InsertIfAbsent(current.keys, Folded(key), qsizetype(current.lines.size()));
        current.lines.emplace_back(line.toByteArray());
    }
    return ini;
}

const IniFile::Section* IniFile::findSection(QByteArrayView section) const
{
    const auto it = sectionIndex_.constFind(LookupName(section).bytes());
    return it == sectionIndex_.cend() ? nullptr : &sections_[*it];
}

const QByteArray* IniFile::findLine(QByteArrayView section, QByteArrayView key) const
{
    const Section* found = findSection(section);
    if (!found)
        return nullptr;
    const auto it = found->keys.constFind(LookupName(key).bytes());
    return it == found->keys.cend() ? nullptr : &found->lines[*it];
}

QByteArray IniFile::readString(QByteArrayView section, QByteArrayView key,
                               QByteArrayView defaultValue) const
{
    const QByteArray* line = findLine(section, key);
    const QByteArrayView value = line ? ValueOf(*line) : defaultValue;
    return value.first(std::min<qsizetype>(value.size(), kMaxValueLength)).toByteArray();
}

int IniFile::readInteger(QByteArrayView section, QByteArrayView key, int defaultValue) const
{
    const QByteArray* line = findLine(section, key);
    if (!line)
        return defaultValue;
    QByteArrayView value = ValueOf(*line);
    value = value.first(std::min<qsizetype>(value.size(), kMaxValueLength));
    int result = 0;
    return ParseInteger(value, result) ? result : defaultValue;
}

bool IniFile::hasKey(QByteArrayView section, QByteArrayView key) const
{
    return findLine(section, key) != nullptr;
}

bool IniFile::hasSection(QByteArrayView section) const
{
    return findSection(section) != nullptr;
}

void IniFile::writeString(QByteArrayView section, QByteArrayView key, QByteArrayView value)
{
    CheckName(section, "section name", ']');
    CheckName(key, "key name", '=');
    CheckName(value, "value", 0);
    if (key.trimmed().isEmpty())
        throw std::invalid_argument("INI key name is empty");
    // Such a line would read back as a comment or as a section, not as this key.
    if (key.trimmed().startsWith(';') || key.trimmed().startsWith('['))
        throw std::invalid_argument("INI key name would read as a comment or a section");

    QByteArray line = key.trimmed().toByteArray();
    line += '=';
    line += value;

    const QByteArray foldedSection = Folded(section);
    const auto found = sectionIndex_.constFind(foldedSection);
    if (found == sectionIndex_.cend()) {
        Section added;
        added.foldedName = foldedSection;
        added.lines.push_back('[' + section.trimmed().toByteArray() + ']');
        added.keys.insert(Folded(key), 1);
        added.lines.push_back(std::move(line));
        sectionIndex_.insert(foldedSection, sections_.size());
        sections_.push_back(std::move(added));
        return;
    }

    Section& target = sections_[*found];
    const QByteArray foldedKey = Folded(key);
    const auto existing = target.keys.constFind(foldedKey);
    if (existing != target.keys.cend()) {
        target.lines[*existing] = std::move(line);
        return;
    }
    // After the last non-blank line, so that blank lines between sections stay
    // where they are. Only blank lines follow, so no indexed line moves.
    qsizetype at = qsizetype(target.lines.size());
    while (at > 0 && IsBlank(target.lines[at - 1]))
        --at;
    target.lines.insert(target.lines.begin() + at, std::move(line));
    target.keys.insert(foldedKey, at);
}

void IniFile::eraseSection(QByteArrayView section)
{
    const QByteArray folded = Folded(section);
    if (sectionIndex_.remove(folded) == 0)
        return;
    for (std::size_t i = 1; i < sections_.size(); ++i) {
        Section& s = sections_[i];
        if (!s.erased && s.foldedName == folded) {
            s.erased = true;
            s.lines.clear();
            s.keys.clear();
        }
    }
}

void IniFile::deleteKey(QByteArrayView section, QByteArrayView key)
{
    const auto found = sectionIndex_.constFind(Folded(section));
    if (found == sectionIndex_.cend())
        return;
    Section& target = sections_[*found];
    const auto existing = target.keys.constFind(Folded(key));
    if (existing == target.keys.cend())
        return;
    target.lines.erase(target.lines.begin() + *existing);
    indexKeys(target);
}

void IniFile::indexKeys(Section& section)
{
    section.keys.clear();
    for (qsizetype i = 1; i < qsizetype(section.lines.size()); ++i) {  // 0 is the bracket line
        const QByteArrayView key = KeyName(section.lines[i]);
        if (!key.isEmpty())
            InsertIfAbsent(section.keys, Folded(key), i);
    }
}

void IniFile::save() const
{
    if (readError_)
        throw *readError_;
    qsizetype size = 0;
    for (const Section& section : sections_)
        for (const QByteArray& line : section.lines)
            size += line.size() + 2;
    QByteArray bytes;
    bytes.reserve(size);
    for (const Section& section : sections_)
        for (const QByteArray& line : section.lines) {
            bytes += line;
            bytes += "\r\n";
        }
    WriteFileAtomically(path_, bytes);
}

}  // namespace zh
