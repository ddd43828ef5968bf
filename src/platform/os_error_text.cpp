#include "platform/os_error_text.h"

#include <cerrno>

namespace zh {

QString OsErrorText(int osError)
{
    switch (osError) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return QStringLiteral("zu wenig Speicherplatz");
    case EFBIG:
        return QStringLiteral("die Datei wird zu groß");
    case EACCES:
    case EPERM:
        return QStringLiteral("Zugriff verweigert");
#ifdef EROFS
    case EROFS:
        return QStringLiteral("der Datenträger ist schreibgeschützt");
#endif
    case ENOENT:
        return QStringLiteral("Verzeichnis nicht gefunden");
    case ENOTDIR:
        return QStringLiteral("ein Teil des Pfades ist kein Verzeichnis");
    case EISDIR:
        return QStringLiteral("das Ziel ist ein Verzeichnis");
    case EIO:
        return QStringLiteral("E/A-Fehler");
    default:
        return QStringLiteral("Systemfehler %1").arg(osError);
    }
}

}  // namespace zh
