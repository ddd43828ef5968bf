/*
 * Turns an errno value into a short German phrase for use in messages. One switch does the work,
 * and codes that mean much the same to a user share a text. Labels under #ifdef drop out where the
 * platform does not define the code.
 */
#include "platform/os_error_text.h"

#include <cerrno>

namespace zh {

QString OsErrorText(int osError)
{
    switch (osError) {
    case ENOSPC:
#ifdef EDQUOT
    // A used-up quota reads like a full disk.
    case EDQUOT:
#endif
        return QStringLiteral("zu wenig Speicherplatz");
    case EFBIG: return QStringLiteral("die Datei wird zu groß");
    case EACCES:
    case EPERM: return QStringLiteral("Zugriff verweigert");
#ifdef EROFS
    case EROFS: return QStringLiteral("der Datenträger ist schreibgeschützt");
#endif
    case ENOENT: return QStringLiteral("Verzeichnis nicht gefunden");
    case ENOTDIR: return QStringLiteral("ein Teil des Pfades ist kein Verzeichnis");
    case EISDIR: return QStringLiteral("das Ziel ist ein Verzeichnis");
    case EIO: return QStringLiteral("E/A-Fehler");
    case EEXIST: return QStringLiteral("die Datei existiert schon");
    case ENAMETOOLONG: return QStringLiteral("der Name ist zu lang");
    case EINVAL: return QStringLiteral("ungültiger Name");
    case ENOTEMPTY: return QStringLiteral("das Verzeichnis ist nicht leer");
    case EXDEV: return QStringLiteral("Quelle und Ziel liegen auf verschiedenen Datenträgern");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("die Datei ist in Benutzung");
    case EMFILE:
    case ENFILE: return QStringLiteral("zu viele offene Dateien");
    case ENOMEM: return QStringLiteral("zu wenig Arbeitsspeicher");
    // On Linux EWOULDBLOCK is the same number, so a lock refused without waiting gets this text
    // too.
    case EAGAIN: return QStringLiteral("die Datei ist vorübergehend gesperrt");
    case EINTR: return QStringLiteral("der Vorgang wurde unterbrochen");
    case EMLINK: return QStringLiteral("zu viele Verknüpfungen");
#ifdef ELOOP
    case ELOOP: return QStringLiteral("zu viele symbolische Verknüpfungen hintereinander");
#endif
#ifdef ENOTSUP
    // On Linux EOPNOTSUPP has the same value, so this label covers it, and a second label for it
    // would not compile there.
    case ENOTSUP: return QStringLiteral("vom Dateisystem nicht unterstützt");
#endif
    case ENXIO:
    case ENODEV: return QStringLiteral("das Gerät ist nicht verfügbar");
#ifdef ESTALE
    case ESTALE: return QStringLiteral("die Datei im Netzwerk ist nicht mehr gültig");
#endif
#ifdef ENOLCK
    case ENOLCK: return QStringLiteral("keine Sperren verfügbar (Sperrdienst des Netzlaufwerks fehlt)");
#endif
#ifdef ETIMEDOUT
    case ETIMEDOUT: return QStringLiteral("Zeitüberschreitung");
#endif
    // The number stays in the text so that the code can still be looked up. 0 also ends here and
    // gives "unbekannter Systemfehler 0".
    default: return QStringLiteral("unbekannter Systemfehler %1").arg(osError);
    }
}

}  // namespace zh
