#pragma once
// A document's stored lines tested against a key sequence and carried over
// to another key sequence without going through the memo: each stored line
// is Base64-decoded, decrypted under the old key, encrypted under the new key
// and encoded again, and every line break stays byte for byte.
//
// A document file does not say which key sequence wrote it, so "readable"
// is a guess from what the decryption looks like: the file holds no zero
// byte, every stored line is canonical Base64 (as the program writes it), and
// every decrypted line is Windows-1252 text: no zero byte, no CR or LF, no
// control character but the tab, none of the five bytes Windows-1252 leaves
// undefined. Under a wrong key each decrypted byte passes with a chance of
// 219/256, so a text of n bytes passes by chance with about 0.855^n: one in
// five at 10 bytes, one in six million at 100. An empty document, or one of
// a few bytes, cannot be told apart.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zh {

struct DocumentCheck {
    bool readable = false;
    // The file has the form of a document (no zero byte, canonical Base64
    // lines), whatever key wrote it; one that is not readable then belongs
    // to another key sequence.
    bool wellFormed = false;
    std::size_t plainBytes = 0;    // how many bytes the decision rests on
    std::size_t nonTextBytes = 0;  // of them, how many are no text

    // Whether a well-formed document looks written under another key: its
    // bytes decrypt to no text in the share that random bytes have (about
    // one in seven), not in the few places where a real text holds an odd
    // byte. A text of fewer than 16 bytes tells too little either way.
    bool looksLikeAnotherKey() const { return wellFormed && plainBytes >= 16 && nonTextBytes * 16 >= plainBytes; }
};

// Whether the stored document decrypts to text under the key sequence.
DocumentCheck CheckDocumentReadable(std::string_view fileBytes, std::string_view keySequence);

// The document's bytes under newKey, or nothing when it is not readable under
// oldKey (CheckDocumentReadable): such a document must stay as it is.
std::optional<std::string> ReencryptDocument(std::string_view fileBytes, std::string_view oldKey,
                                             std::string_view newKey);

}  // namespace zh
