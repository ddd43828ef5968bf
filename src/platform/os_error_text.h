#pragma once
// German wording for the operating system's error numbers, for error boxes.

#include <QString>

namespace zh {

// The cause in a few words, e.g. "zu wenig Speicherplatz" for ENOSPC.
QString OsErrorText(int osError);

}  // namespace zh
