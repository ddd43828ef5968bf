#pragma once
// The encrypted document format. A document file holds one line of Base64
// text per plain line; all lines of a file form one continuous AES CFB-8
// stream keyed from the key sequence through SHA-1. Lines are separated by
// CR LF, and the file ends with CR LF exactly where the plain text ended
// with a line break.

#include "crypto/document_text.h"

#include <string>
#include <string_view>

namespace zh {

// CR LF, a lone CR and a lone LF are line breaks; the text ends at a zero
// byte; a final line break adds no empty line.
DocumentText SplitLines(std::string_view text);

// Lines joined by CR LF, with a final CR LF only where endsWithLineBreak.
std::string JoinLines(const DocumentText& text);

// One entry per stored line. Decrypted lines keep every byte (zero bytes, CR
// and LF included): a wrong key sequence or a damaged line decrypts to such
// bytes, and the caller decides how to show them. Nothing detects a wrong key.
DocumentText DecryptDocument(std::string_view fileBytes, std::string_view keySequence);

// The bytes of a document file for the given lines.
std::string EncryptDocument(const DocumentText& plain, std::string_view keySequence);

// SplitLines + EncryptDocument.
std::string EncryptPlainText(std::string_view text, std::string_view keySequence);

// DecryptDocument + JoinLines.
std::string DecryptPlainText(std::string_view fileBytes, std::string_view keySequence);

}  // namespace zh
