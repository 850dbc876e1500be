/*
 * Holds a data directory for one station through an exclusive flock, and clears up what earlier
 * runs left there. The open descriptor is the lock: sperren keeps it in the object only on
 * success, and the destructor closes it. A failed attempt leaves a German message and keeps a lock
 * the object already had. startAufraeumen does not check the lock, so it must be taken first.
 */
#include "capture/stationssperre.h"

#include "capture/zeitspeicher.h"
#include "database/datenbankkopie.h"

#include "platform/text/systemfehler.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace erfassung {

Stationssperre::~Stationssperre() {
    if (m_fd >= 0) ::close(m_fd); // closing the only descriptor releases the lock
}

Stationssperre::Ergebnis Stationssperre::sperren(const QString& verzeichnis) {
    // Stays empty on Gesperrt, so a text from an earlier attempt cannot linger.
    m_meldung.clear();
    const QString ort = QDir::toNativeSeparators(QDir(verzeichnis).absolutePath());
    const QByteArray name = QFile::encodeName(QDir(verzeichnis).filePath(Dateiname));
    // Without O_CLOEXEC a program started from here would inherit the descriptor and could keep
    // the lock after the station has ended.
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // On a medium that is read-only now, a lock file left from an earlier run can still be locked.
    if (fd < 0 && (errno == EROFS || errno == EACCES)) fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        m_meldung = QStringLiteral("Die Sperre gegen eine zweite Zeiterfassung im Verzeichnis %1 kann nicht "
                                   "angelegt werden: %2\rAchten Sie darauf, dass dort keine zweite "
                                   "Zeiterfassung läuft.")
                        .arg(ort, text::systemFehler(errno));
        return Ergebnis::NichtMoeglich;
    }
    int r;
    do {
        // flock belongs to the open file, not the process: a second sperren on a directory this
        // object already holds also yields Belegt.
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        // Saved first, because close may overwrite errno.
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            m_meldung = QStringLiteral("Im Verzeichnis %1 läuft bereits eine Zeiterfassung.\rZwei "
                                       "Zeiterfassungen auf denselben Zeitdateien würden einander Zeiten "
                                       "löschen. Dieses Programm wird beendet, ohne etwas zu verändern.")
                            .arg(ort);
            return Ergebnis::Belegt;
        }
        m_meldung = QStringLiteral("Die Sperre gegen eine zweite Zeiterfassung im Verzeichnis %1 kann nicht "
                                   "gesetzt werden: %2\rAchten Sie darauf, dass dort keine zweite "
                                   "Zeiterfassung läuft.")
                        .arg(ort, text::systemFehler(err));
        return Ergebnis::NichtMoeglich;
    }
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
    return Ergebnis::Gesperrt;
}

plat::Meldungen startAufraeumen(const QString& verzeichnis) {
    // Only these messages reach the caller; the export clean-up returns none here.
    plat::Meldungen meldungen = datenbankkopie::resteAufraeumen(verzeichnis);
    Zeitspeicher::exportResteAufraeumen(verzeichnis);
    return meldungen;
}

} // namespace erfassung
