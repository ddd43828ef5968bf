#pragma once
// The SHA-1 of a document's stored (encrypted) bytes as the command line shows
// and takes it: 40 hexadecimal digits. show --digest prints it; write
// --expect-digest writes only over the version that has it.

#include "documents/document_stamp.h"

#include <QString>

#include <array>
#include <optional>

namespace zh::cli {

using StoredDigest = std::array<unsigned char, 20>;

// Lower-case hexadecimal.
QString DigestText(const StoredDigest& digest);

// The digest that 40 hexadecimal digits (either case) name; nothing for any other text.
std::optional<StoredDigest> ParseDigest(const QString& text);

}  // namespace zh::cli
