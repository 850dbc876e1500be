/*
 * Maps an errno value to a German sentence through one switch; it works on the number passed in,
 * not on errno itself, so callers must take errno before another call overwrites it.
 */
#include "platform/text/systemfehler.h"

#include <cerrno>
#include <cstring>

namespace text {

QString systemFehler(int err) {
    switch (err) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Der Datenträger ist voll.");
    case EACCES:
    case EPERM:
        return QStringLiteral("Keine Berechtigung für diese Datei oder dieses Verzeichnis.");
    case EROFS:
        return QStringLiteral("Der Datenträger ist schreibgeschützt.");
    case ENOENT:
    case ESTALE:
        return QStringLiteral("Die Datei ist nicht vorhanden oder wurde gelöscht.");
    case EBUSY:
    case ETXTBSY:
    // A refused nonblocking flock gives EWOULDBLOCK, which on Linux is this same value.
    case EAGAIN:
        return QStringLiteral("Die Datei wird von einem anderen Programm verwendet.");
    default:
        return QStringLiteral("Fehler des Betriebssystems: %1")
            .arg(QString::fromLocal8Bit(std::strerror(err)));
    }
}

} // namespace text
