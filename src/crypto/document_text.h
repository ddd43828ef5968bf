#pragma once
// The line model of a plain text: the bytes of all lines back to back in one
// buffer, and where each line ends. A text of many short lines costs one
// offset per line rather than one allocation each. The buffer holds plain
// text, so it is overwritten before it goes back to the heap, also when it
// grows.

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

namespace zh {

class DocumentText {
public:
    DocumentText() = default;
    // For fixed texts: DocumentText{{"erste", "zweite"}, true}.
    DocumentText(std::initializer_list<std::string_view> lines, bool endsWithLineBreak = false);
    DocumentText(const DocumentText& other);
    DocumentText(DocumentText&& other) noexcept;
    DocumentText& operator=(const DocumentText& other);
    DocumentText& operator=(DocumentText&& other) noexcept;
    ~DocumentText();

    std::size_t lineCount() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    std::string_view line(std::size_t index) const
    {
        const std::size_t start = lineStart(index);
        return std::string_view(bytes_.get() + start, ends_[index] - start);
    }
    // Where line(index) starts and ends in bytes().
    std::size_t lineStart(std::size_t index) const { return index == 0 ? 0 : ends_[index - 1]; }
    std::size_t lineEnd(std::size_t index) const { return ends_[index]; }
    // The bytes of all lines, back to back, without line breaks.
    std::string_view bytes() const { return std::string_view(bytes_.get(), size_); }
    // The index of the line that holds bytes()[offset] (offset < bytes().size()).
    std::size_t lineAt(std::size_t offset) const
    {
        return std::size_t(std::upper_bound(ends_.begin(), ends_.end(), offset) - ends_.begin());
    }

    // Room for this many lines and bytes, so that appending does not move them.
    void reserve(std::size_t lines, std::size_t bytes);
    // How many lines fit before the line ends must move.
    std::size_t lineCapacity() const { return ends_.capacity(); }
    void appendLine(std::string_view line);
    // Appends a line written in place: fill(char* at) writes at most `most`
    // bytes and returns how many it wrote.
    template <class Fill>
    void appendLine(std::size_t most, Fill&& fill)
    {
        addWrittenLine(fill(roomFor(most)));
    }
    // For a reader that writes many lines in one go: room for `most` more
    // bytes, to be written from the returned place on; addWrittenLine(n) then
    // takes the next n of them as a line. The place stays valid until the
    // room is used up.
    char* roomFor(std::size_t most)
    {
        growBytes(most);
        return bytes_.get() + size_;
    }
    void addWrittenLine(std::size_t length)
    {
        size_ += length;
        ends_.push_back(size_);
    }
    // The buffer for changing bytes in place (a decryption); lineCount() and
    // the lengths stay.
    char* data() { return bytes_.get(); }

    // Wipes the bytes and forgets every line.
    void clear();
    // Wipes the bytes before `offset`, for a reader that is done with them
    // (a text shown piece by piece), and gives the whole pages among them
    // back to the system now rather than when the text is freed. The lines
    // keep their lengths and read as zero bytes.
    void wipeBytesBefore(std::size_t offset);

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        const_iterator() = default;
        const_iterator(const DocumentText* text, std::size_t index) : text_(text), index_(index) {}
        std::string_view operator*() const { return text_->line(index_); }
        const_iterator& operator++()
        {
            ++index_;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++index_;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b)
        {
            return a.index_ == b.index_;
        }

    private:
        const DocumentText* text_ = nullptr;
        std::size_t index_ = 0;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, lineCount()); }

    friend bool operator==(const DocumentText& a, const DocumentText& b)
    {
        return a.endsWithLineBreak == b.endsWithLineBreak && a.ends_ == b.ends_ && a.bytes() == b.bytes();
    }

    bool endsWithLineBreak = false;

private:
    // Makes room for `more` bytes after the used ones.
    void growBytes(std::size_t more);
    void release();

    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::size_t wiped_ = 0;          // the bytes before it are wiped already
    std::vector<std::size_t> ends_;  // the end of each line in bytes_
};

}  // namespace zh
