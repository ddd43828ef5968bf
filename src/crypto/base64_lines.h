#pragma once
// Decoding the Base64 lines of a document file in one pass: the characters
// of all lines are decoded into one buffer and the line ends are recorded on
// the way, rather than a search for each break and a decoder call per line.
// Each line decodes to exactly the bytes DecodeBase64Bytes gives for it
// alone, damaged lines included.

#include <cstddef>
#include <string_view>

#include "crypto/document_text.h"

namespace zh {

// Decodes the lines of text from offset `at` on, one line of out for each,
// until at least `enough` bytes or `maxLines` lines were added or the text
// ends; returns the offset after the last line read (text.size() at the
// end). The text ends at its first zero byte: the offset of that byte is
// returned when it is reached. Breaks are as lines::ForEachLine reads them,
// and a final break adds no empty line.
std::size_t DecodeBase64Lines(std::string_view text, std::size_t at, DocumentText& out, std::size_t enough,
                              std::size_t maxLines = std::size_t(-1));

}  // namespace zh
