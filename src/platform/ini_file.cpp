/*
 * Splits an INI file into line records that point into one byte buffer, answers lookups from them
 * and writes the lines back in order. Both load and readBack go through fromText, which notes
 * where each section starts and fills the hash table of section names. Readers and writers first
 * call findSection, then findKeyLine. A change appends its text to the buffer and redirects, adds
 * or removes line records, and the disk is untouched until save. An edit must keep line indices,
 * section starts and key tables in step.
 */
#include "platform/ini_file.h"

#include "platform/atomic_file.h"
#include "platform/file_error.h"
#include "platform/read_file.h"

#include <algorithm>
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
    // The range stops at 0xDE because 0xDF, the sharp s, has no capital in this code page. As an
    // example, 0xC4 (A umlaut) becomes 0xE4.
    for (int c = 0xC0; c <= 0xDE; ++c)
        if (c != 0xD7)  // the multiplication sign has no lower case
            table[c] = static_cast<unsigned char>(c + 32);
    // These four do not follow the distance of 32: the first three lie 16 below their lower case,
    // the last one 96.
    table[0x8A] = 0x9A;  // S caron
    table[0x8C] = 0x9C;  // OE
    table[0x8E] = 0x9E;  // Z caron
    table[0x9F] = 0xFF;  // Y diaeresis
    return table;
}
constexpr auto kFold = MakeFoldTable();

// The name in a "[name]" line, or a null view when the line is no section line.
QByteArrayView SectionName(QByteArrayView line)
{
    line = line.trimmed();
    if (!line.startsWith('['))
        return {};
    const qsizetype close = line.indexOf(']');
    if (close < 0)
        return {};
    // "[]" gives an empty view that is not null, so fromText still starts a section there. Text
    // after the first "]" is ignored: "[ Ab ] x" gives "Ab".
    return line.sliced(1, close - 1).trimmed();
}

// The key of a "key=value" line, or an empty view for comments and other lines.
QByteArrayView KeyName(QByteArrayView line)
{
    // The first "=" separates, so "a=b=c" has the key "a", and ValueOf gives "b=c".
    const qsizetype eq = line.indexOf('=');
    if (eq <= 0)
        return {};
    const QByteArrayView key = line.first(eq).trimmed();
    if (key.startsWith(';'))
        return {};
    return key;
}

// Expects a line in which KeyName found a key; without an "=", indexOf gives -1 and the whole line
// would come back.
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
    // Larger than either base, so the test in ParseInteger refuses the character. In base 10 the
    // same test refuses the letters a to f.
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
    // A sign or prefix alone, such as "-" or "0x", is no number.
    if (text.isEmpty())
        return false;
    // The negative side reaches one further: decimal -2147483648 is accepted, 2147483648 is not.
    const unsigned long long limit = base == 16
        ? 0xFFFFFFFFull
        : static_cast<unsigned long long>(std::numeric_limits<int>::max()) + (negative ? 1 : 0);
    unsigned long long value = 0;
    for (char c : text) {
        const int digit = DigitValue(c);
        if (digit >= base)
            return false;
        value = value * base + digit;
        // Tested after each digit, so value is at most 0xFFFFFFFF before the next multiplication
        // and cannot overflow 64 bits, however many digits follow.
        if (value > limit)
            return false;
    }
    // Hexadecimal digits are first taken as a 32-bit pattern and negated afterwards: $FFFFFFFF is
    // -1, so -$FFFFFFFF gives 1. The negation needs 64 bits because 2147483648, the magnitude of
    // the lowest int, does not fit into int.
    const auto bits = static_cast<std::uint32_t>(value);
    const auto magnitude = static_cast<std::int64_t>(static_cast<std::int32_t>(bits));
    const std::int64_t signedValue = base == 16 ? magnitude : static_cast<std::int64_t>(value);
    result = static_cast<int>(negative ? -signedValue : signedValue);
    return true;
}

bool SameFolded(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (kFold[static_cast<unsigned char>(a[i])] != kFold[static_cast<unsigned char>(b[i])])
            return false;
    return true;
}

// Hashes the folded bytes, so names that SameFolded takes as equal start probing at the same cell.
// The last shift mixes high bits into the low ones, which are all that the table's mask keeps.
std::size_t FoldedHash(QByteArrayView name)
{
    std::uint64_t hash = 14695981039346656037u;  // FNV-1a
    for (const char c : name)
        hash = (hash ^ kFold[static_cast<unsigned char>(c)]) * 1099511628211u;
    return std::size_t(hash ^ (hash >> 29));
}

// Cells for up to `count` names, at most half of them used.
std::vector<std::uint32_t> EmptyCells(std::size_t count)
{
    std::size_t size = 16;
    // The size stays a power of two because InsertName and FindName use size - 1 as a bit mask.
    // The unused half guarantees the empty cell that ends a probe. Nine names need 18 cells and
    // get 32.
    while (size < 2 * count)
        size *= 2;
    return std::vector<std::uint32_t>(size, 0);
}

// Neither grows the table nor looks for duplicates: the caller must have left room, and a second
// entry of the same name lands further along the probe.
void InsertName(std::vector<std::uint32_t>& cells, QByteArrayView name, std::size_t index)
{
    const std::size_t mask = cells.size() - 1;
    std::size_t i = FoldedHash(name) & mask;
    while (cells[i] != 0)
        i = (i + 1) & mask;
    cells[i] = std::uint32_t(index + 1);
}

// The first index whose name nameOf(index) matches and that accept(index)
// takes; with linear probing, a name added earlier is met first.
template <typename NameOf, typename Accept>
std::optional<std::size_t> FindName(const std::vector<std::uint32_t>& cells, QByteArrayView name,
                                    NameOf&& nameOf, Accept&& accept)
{
    // Without cells, size() - 1 would wrap round and the loop would read outside the vector.
    if (cells.empty())
        return std::nullopt;
    const std::size_t mask = cells.size() - 1;
    for (std::size_t i = FoldedHash(name) & mask; cells[i] != 0; i = (i + 1) & mask) {
        const std::size_t index = cells[i] - 1;
        // A refused index does not end the search: when a section is erased and then written
        // again, the new one lies behind the erased one in the probe.
        if (SameFolded(nameOf(index), name) && accept(index))
            return index;
    }
    return std::nullopt;
}

// A section of at most this many lines is searched line by line, without a
// table of its keys.
constexpr std::size_t kScannedSectionLines = 16;

// With forbidden at 0, line breaks are the only characters refused.
void CheckName(QByteArrayView text, const char* what, char forbidden)
{
    if (text.contains('\n') || text.contains('\r') || (forbidden && text.contains(forbidden)))
        throw std::invalid_argument(std::string("INI ") + what +
                                    " holds a character that would break the file");
}

}  // namespace

IniFile IniFile::load(const QString& path, qint64 sizeLimit)
{
    // Lines are found by offsets of 32 bits: a larger file is refused by the
    // reader and so reads as unreadable, which is never written over either.
    sizeLimit = std::min(sizeLimit, qint64(std::numeric_limits<std::uint32_t>::max()));
    QByteArray bytes;
    std::optional<FileReadError> readError;
    try {
        bytes = ReadWholeFile(path, sizeLimit);
    } catch (const FileReadError& error) {
        // A missing file leaves readError_ empty, so that save may create it.
        if (error.failure() != ReadFailure::Missing)
            readError = error;
    }
    IniFile ini = fromText(path, std::move(bytes));
    ini.readError_ = std::move(readError);
    return ini;
}

// Unlike load, lets a read error through to the caller, so the object it returns never carries a
// readError_.
IniFile IniFile::readBack(const QString& path, qint64 sizeLimit)
{
    sizeLimit = std::min(sizeLimit, qint64(std::numeric_limits<std::uint32_t>::max()));
    return fromText(path, ReadBackFromFileSystem(path, sizeLimit));
}

IniFile IniFile::fromText(const QString& path, QByteArray bytes)
{
    IniFile ini;
    ini.path_ = path;
    ini.sections_.push_back({});  // the lines before the first section
    ini.text_ = std::move(bytes);
    const QByteArrayView text(ini.text_);
    ini.lines_.reserve(std::size_t(text.count('\n')) + 1);
    qsizetype start = 0;
    // A break at the very end starts no further line: "a\n" is one line, "a\n\n" are two.
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        qsizetype length = end - start;
        if (length > 0 && text[end - 1] == '\r')
            --length;
        // The size of lines_ is the index this line is about to get, so the section must be noted
        // before the line is added.
        if (!SectionName(text.sliced(start, length)).isNull())
            ini.sections_.push_back({std::uint32_t(ini.lines_.size()), false});
        ini.lines_.push_back({std::uint32_t(start), std::uint32_t(length)});
        start = end + 1;
    }
    ini.indexSections();
    return ini;
}

// The view points into text_ and holds only until the next appendText, which may move the buffer.
QByteArrayView IniFile::lineText(std::size_t line) const
{
    return QByteArrayView(text_.constData() + lines_[line].offset, lines_[line].length);
}

// An erased section still bounds the one before it, since its record and lines stay in place.
std::size_t IniFile::endOfSection(std::size_t section) const
{
    return section + 1 < sections_.size() ? sections_[section + 1].firstLine : lines_.size();
}

QByteArrayView IniFile::sectionName(std::size_t section) const
{
    return SectionName(lineText(sections_[section].firstLine));
}

// Erased sections are entered too; findSection filters them out.
void IniFile::indexSections()
{
    sectionTable_.cells = EmptyCells(sections_.size());
    for (std::size_t i = 1; i < sections_.size(); ++i)  // 0 is the preamble, which has no name
        InsertName(sectionTable_.cells, sectionName(i), i);
}

// Of several sections with one name, the first that is not erased answers. With [A], [B] and [a]
// in a file, reads and writes of "a" go to [A], and the keys under [a] are not reached.
std::optional<std::size_t> IniFile::findSection(QByteArrayView section) const
{
    return FindName(
        sectionTable_.cells, section.trimmed(), [this](std::size_t i) { return sectionName(i); },
        [this](std::size_t i) { return !sections_[i].erased; });
}

// Filled on first use, so even a const read may change keyTables_. The returned reference survives
// the making of other tables, as unordered_map does not move its elements.
const IniFile::NameTable& IniFile::keyTable(std::size_t section) const
{
    const auto made = keyTables_.find(section);
    if (made != keyTables_.end())
        return made->second;
    NameTable& table = keyTables_[section];
    const std::size_t first = sections_[section].firstLine;
    const std::size_t end = endOfSection(section);
    table.cells = EmptyCells(end - first);
    // Lines are counted from the section's start, so that lines added to or
    // removed from other sections leave this table valid.
    for (std::size_t line = first + 1; line < end; ++line)  // first is the bracket line
        if (const QByteArrayView key = KeyName(lineText(line)); !key.isEmpty())
            InsertName(table.cells, key, line - first);
    return table;
}

std::optional<std::size_t> IniFile::findKeyLine(std::size_t section, QByteArrayView key) const
{
    key = key.trimmed();
    if (key.isEmpty())
        return std::nullopt;
    const std::size_t first = sections_[section].firstLine;
    const std::size_t end = endOfSection(section);
    // The count includes the bracket line. Both ways find the first line of a repeated key: the
    // scan by its order, the table because keyTable enters the lines from top to bottom.
    if (end - first <= kScannedSectionLines) {
        for (std::size_t line = first + 1; line < end; ++line)
            if (SameFolded(KeyName(lineText(line)), key))
                return line;
        return std::nullopt;
    }
    const std::optional<std::size_t> found = FindName(
        keyTable(section).cells, key, [&](std::size_t i) { return KeyName(lineText(first + i)); },
        [](std::size_t) { return true; });
    return found ? std::optional<std::size_t>(first + *found) : std::nullopt;
}

// The length limit cuts the default as well as a stored value. The result is a copy, so later
// writes do not touch it.
QByteArray IniFile::readString(QByteArrayView section, QByteArrayView key, QByteArrayView defaultValue) const
{
    const std::optional<std::size_t> found = findSection(section);
    const std::optional<std::size_t> line = found ? findKeyLine(*found, key) : std::nullopt;
    const QByteArrayView value = line ? ValueOf(lineText(*line)) : defaultValue;
    return value.first(std::min<qsizetype>(value.size(), kMaxValueLength)).toByteArray();
}

// A key with an empty value gives the default here, because ParseInteger refuses empty text,
// whereas readString gives the empty value.
int IniFile::readInteger(QByteArrayView section, QByteArrayView key, int defaultValue) const
{
    const std::optional<std::size_t> found = findSection(section);
    const std::optional<std::size_t> line = found ? findKeyLine(*found, key) : std::nullopt;
    if (!line)
        return defaultValue;
    QByteArrayView value = ValueOf(lineText(*line));
    value = value.first(std::min<qsizetype>(value.size(), kMaxValueLength));
    int result = 0;
    return ParseInteger(value, result) ? result : defaultValue;
}

bool IniFile::hasKey(QByteArrayView section, QByteArrayView key) const
{
    const std::optional<std::size_t> found = findSection(section);
    return found && findKeyLine(*found, key);
}

bool IniFile::hasSection(QByteArrayView section) const
{
    return findSection(section).has_value();
}

// text_ only grows: the bytes of a replaced or deleted line stay in it with no line record
// pointing at them, so save leaves them out. The limit keeps offset and length within 32 bits.
std::uint32_t IniFile::appendText(QByteArrayView bytes)
{
    if (text_.size() + bytes.size() > qsizetype(std::numeric_limits<std::uint32_t>::max()))
        throw std::length_error("INI file too large");
    const auto offset = std::uint32_t(text_.size());
    text_.append(bytes);
    return offset;
}

void IniFile::insertLine(std::size_t section, std::size_t at, QByteArrayView text)
{
    const std::uint32_t offset = appendText(text);
    lines_.insert(lines_.begin() + std::ptrdiff_t(at), Line{offset, std::uint32_t(text.size())});
    for (std::size_t later = section + 1; later < sections_.size(); ++later)
        ++sections_[later].firstLine;
    keyTables_.erase(section);
}

// The line must lie below the section's bracket line, as this section's own firstLine is not
// adjusted; findKeyLine gives only such lines.
void IniFile::eraseLine(std::size_t section, std::size_t at)
{
    lines_.erase(lines_.begin() + std::ptrdiff_t(at));
    for (std::size_t later = section + 1; later < sections_.size(); ++later)
        --sections_[later].firstLine;
    keyTables_.erase(section);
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
    // Blanks around the value go into the file as given; ValueOf strips them on reading.
    line += value;

    const std::optional<std::size_t> found = findSection(section);
    if (!found) {
        const QByteArray bracket = '[' + section.trimmed().toByteArray() + ']';
        // Both texts are appended before any record is added, so a length_error leaves no
        // half-made section.
        const std::uint32_t bracketOffset = appendText(bracket);
        const std::uint32_t lineOffset = appendText(line);
        sections_.push_back({std::uint32_t(lines_.size()), false});
        lines_.push_back({bracketOffset, std::uint32_t(bracket.size())});
        lines_.push_back({lineOffset, std::uint32_t(line.size())});
        // The new section is already counted here. With 16 cells, eight records including the
        // preamble still fit; a ninth gives 18 > 16, and the table is rebuilt with 32.
        if (2 * sections_.size() > sectionTable_.cells.size())
            indexSections();
        else
            InsertName(sectionTable_.cells, sectionName(sections_.size() - 1), sections_.size() - 1);
        return;
    }

    if (const std::optional<std::size_t> existing = findKeyLine(*found, key)) {
        // The same key folded: the section's table of keys stays valid.
        lines_[*existing] = {appendText(line), std::uint32_t(line.size())};
        return;
    }
    // After the last non-blank line, so that blank lines between sections stay
    // where they are.
    std::size_t at = endOfSection(*found);
    while (at > sections_[*found].firstLine + 1 && IsBlank(lineText(at - 1)))
        --at;
    insertLine(*found, at, line);
}

// Only marks the sections, so line indices and the name table stay valid. It walks the whole list
// because findSection would stop at the first match. A later writeString to the name starts a new
// section at the end.
void IniFile::eraseSection(QByteArrayView section)
{
    section = section.trimmed();
    for (std::size_t i = 1; i < sections_.size(); ++i) {
        if (!sections_[i].erased && SameFolded(sectionName(i), section)) {
            sections_[i].erased = true;
            keyTables_.erase(i);
        }
    }
}

// Does nothing when the section or key is absent. A repeated key comes to light again: with a=1
// and A=2, reading "a" gives 2 afterwards.
void IniFile::deleteKey(QByteArrayView section, QByteArrayView key)
{
    const std::optional<std::size_t> found = findSection(section);
    if (!found)
        return;
    if (const std::optional<std::size_t> existing = findKeyLine(*found, key))
        eraseLine(*found, *existing);
}

void IniFile::save() const
{
    if (readError_)
        throw *readError_;
    QByteArray bytes;
    // An upper bound, since text_ may also hold bytes no longer used, so the loop does not have to
    // reallocate.
    bytes.reserve(text_.size() + 2 * qsizetype(lines_.size()));
    for (std::size_t section = 0; section < sections_.size(); ++section) {
        if (sections_[section].erased)
            continue;
        // A last line that had no break in the file gets one too.
        for (std::size_t line = sections_[section].firstLine; line < endOfSection(section); ++line) {
            bytes += lineText(line);
            bytes += "\r\n";
        }
    }
    WriteFileAtomically(path_, bytes);
}

}  // namespace zh
