#include "platform/text/systemfehler.h"

#include <QFileDevice>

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
    case EAGAIN:
        return QStringLiteral("Die Datei wird von einem anderen Programm verwendet.");
    default:
        return QStringLiteral("Fehler des Betriebssystems: %1")
            .arg(QString::fromLocal8Bit(std::strerror(err)));
    }
}

QString dateiFehler(const QFileDevice& datei) {
    const QString grund = datei.errorString();
    for (const int err : {ENOSPC, EDQUOT, EACCES, EPERM, EROFS, ENOENT, ESTALE, EBUSY, ETXTBSY, EAGAIN}) {
        // Qt's text may be translated (with the German Qt translation installed) or the C library's.
        if (grund == qt_error_string(err) || grund == QString::fromLocal8Bit(std::strerror(err)))
            return systemFehler(err);
    }
    return QStringLiteral("Fehler des Betriebssystems: %1").arg(grund);
}

} // namespace text
