#include "capture/zeitdatei.h"

#include "platform/text/cp1252.h"
#include "platform/text/datei.h"
#include "platform/text/systemfehler.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace erfassung {

namespace {

// Reads `n` bytes from `offset` of the file at `name`; false when they cannot all be read.
bool lesenAb(const QByteArray& name, off_t offset, qsizetype n, QByteArray* aus) {
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    QByteArray b(n, '\0');
    qsizetype gelesen = 0;
    while (gelesen < n) {
        const ssize_t r = ::pread(fd, b.data() + gelesen, static_cast<size_t>(n - gelesen), offset + gelesen);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        gelesen += r;
    }
    ::close(fd);
    if (gelesen != n) return false;
    *aus = std::move(b);
    return true;
}

// Lines of a file's content; a last line without its end counts too.
int zeilenIn(const QByteArray& inhalt) {
    qsizetype zeilen = inhalt.count('\n');
    if (!inhalt.isEmpty() && !inhalt.endsWith('\n')) ++zeilen;
    return static_cast<int>(zeilen);
}

} // namespace

DateiZugriff DateiZugriff::system() {
    return {[](int fd, const void* data, size_t n) { return ::write(fd, data, n); },
            [](int fd) { return ::fdatasync(fd); }};
}

ZeitDatei::ZeitDatei(QString pfad, QString seitWann)
    : m_pfad(std::move(pfad)), m_seitWann(std::move(seitWann)), m_zugriff(DateiZugriff::system()) {}

ZeitDatei::~ZeitDatei() {
    schliessen();
}

bool ZeitDatei::existiert() const {
    return QFileInfo::exists(m_pfad);
}

void ZeitDatei::fehlerMerken(const char* was, int err) {
    m_fehler = QStringLiteral("%1 %2: %3")
                   .arg(QFileInfo(m_pfad).fileName(), QString::fromUtf8(was), text::systemFehler(err));
}

bool ZeitDatei::identitaetMerken(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    m_dev = st.st_dev;
    m_ino = st.st_ino;
    return true;
}

ZeitDatei::Aenderung ZeitDatei::aenderung() const {
    if (!m_bekannt) return Aenderung::Keine;
    struct stat st {};
    if (::stat(QFile::encodeName(m_pfad).constData(), &st) != 0)
        // Only a missing name is a deletion; a medium that cannot be read now fails the write itself.
        return errno == ENOENT ? Aenderung::Geloescht : Aenderung::Keine;
    if (st.st_dev != m_dev || st.st_ino != m_ino) return Aenderung::Ersetzt;
    if (st.st_size < static_cast<off_t>(m_inhalt.size())) return Aenderung::Gekuerzt;
    return Aenderung::Keine;
}

bool ZeitDatei::oeffnen() {
    schliessen();
    if (m_bekannt) {
        // A reopening: the file under the name must still be the one the station wrote.
        const Aenderung a = aenderung();
        if (a != Aenderung::Keine || m_offen != Aenderung::Keine)
            return wiederherstellen(a != Aenderung::Keine ? a : m_offen);
    }
    const QByteArray name = QFile::encodeName(m_pfad);
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        fehlerMerken("kann nicht geöffnet werden", errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        fehlerMerken("kann nicht geöffnet werden", errno);
        ::close(fd);
        return false;
    }
    const off_t bekannt = static_cast<off_t>(m_inhalt.size());
    if (!m_bekannt || (!m_teilweise && st.st_size > bekannt)) {
        // The first opening takes over what the file holds; a later one what was added from outside.
        const off_t ab = m_bekannt ? bekannt : 0;
        QByteArray dazu;
        if (st.st_size > ab && !lesenAb(name, ab, static_cast<qsizetype>(st.st_size - ab), &dazu)) {
            fehlerMerken("kann nicht gelesen werden", errno ? errno : EIO);
            ::close(fd);
            return false;
        }
        if (!m_bekannt) m_inhalt.clear();
        m_inhalt.append(dazu);
        m_bekannt = true;
    } else if (m_teilweise && st.st_size > bekannt) {
        // After a failed write: bytes past the last line known on disk are a fragment of it.
        if (::ftruncate(fd, bekannt) != 0) {
            fehlerMerken("kann nicht gekürzt werden", errno);
            ::close(fd);
            return false;
        }
    }
    m_dev = st.st_dev;
    m_ino = st.st_ino;
    m_teilweise = false;
    m_fd = fd;
    m_fehler.clear();
    return true;
}

void ZeitDatei::schliessen() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool ZeitDatei::pruefen() {
    if (!m_bekannt) return true;
    if (m_offen != Aenderung::Keine) return oeffnen();
    const Aenderung a = aenderung();
    return a == Aenderung::Keine || wiederherstellen(a);
}

void ZeitDatei::vorfallBeschreiben(bool zurueck) {
    const QString datei = QFileInfo(m_pfad).fileName();
    QString text;
    switch (m_offen) {
    case Aenderung::Geloescht:
        text = QStringLiteral("%1 wurde während des Laufs gelöscht.").arg(datei);
        break;
    case Aenderung::Ersetzt:
        text = QStringLiteral("%1 wurde während des Laufs durch eine andere Datei ersetzt.").arg(datei);
        break;
    case Aenderung::Gekuerzt:
    case Aenderung::Keine:
        text = QStringLiteral("%1 wurde während des Laufs von aussen gekürzt.").arg(datei);
        break;
    }
    const int zeilen = zeilenIn(m_inhalt);
    const QString seit = m_seitWann.isEmpty() ? QString() : QLatin1Char(' ') + m_seitWann;
    if (zurueck)
        text += zeilen == 0 ? QStringLiteral(" Sie wurde leer neu angelegt; sie hielt noch keine Zeile.")
                            : QStringLiteral(" Alle %1 Zeile(n)%2 wurden wieder hineingeschrieben.")
                                  .arg(zeilen)
                                  .arg(seit);
    else
        text += QStringLiteral(" Die %1 Zeile(n)%2 sind im Speicher und werden jede Sekunde wieder "
                               "geschrieben: %3")
                    .arg(zeilen)
                    .arg(seit, m_fehler);
    if (!m_beiseite.isEmpty())
        text += QStringLiteral(" Die Datei, die an ihrer Stelle lag, heisst jetzt %1.")
                    .arg(QFileInfo(m_beiseite).fileName());
    m_vorfall = text;
}

bool ZeitDatei::wiederherstellen(Aenderung was) {
    if (m_offen == Aenderung::Keine) m_offen = was;
    schliessen();
    const QByteArray name = QFile::encodeName(m_pfad);

    // Whatever now stands under the name is kept, unless it is only a part of what the station
    // wrote: it goes aside under a name of its own, by rename, so nothing of it is read or lost.
    struct stat st {};
    if (::stat(name.constData(), &st) == 0 && st.st_size > 0) {
        QByteArray fremd;
        const bool teil =
            lesenAb(name, 0, static_cast<qsizetype>(st.st_size), &fremd) && m_inhalt.startsWith(fremd);
        if (!teil) {
            const QFileInfo fi(m_pfad);
            const QString stamm = fi.completeBaseName() + QStringLiteral("_ersetzt_") +
                                  QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"));
            QString beiseite = fi.dir().filePath(stamm + QStringLiteral(".txt"));
            for (int i = 2; QFileInfo::exists(beiseite); ++i)
                beiseite = fi.dir().filePath(stamm + QStringLiteral("_%1.txt").arg(i));
            if (::rename(name.constData(), QFile::encodeName(beiseite).constData()) != 0) {
                fehlerMerken("kann nicht beiseite gelegt werden", errno);
                vorfallBeschreiben(false);
                return false;
            }
            m_beiseite = beiseite;
        }
    }

    QString grund;
    if (!text::writeFileAtomically(m_pfad, m_inhalt, &grund)) {
        m_fehler = QStringLiteral("%1 kann nicht neu geschrieben werden (%2)")
                       .arg(QFileInfo(m_pfad).fileName(), grund);
        vorfallBeschreiben(false);
        return false;
    }
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0 || !identitaetMerken(fd)) {
        fehlerMerken("kann nicht geöffnet werden", errno);
        if (fd >= 0) ::close(fd);
        vorfallBeschreiben(false);
        return false;
    }
    m_fd = fd;
    m_teilweise = false;
    m_fehler.clear();
    vorfallBeschreiben(true);
    m_offen = Aenderung::Keine;
    m_beiseite.clear();
    return true;
}

bool ZeitDatei::schreibeEine(const QByteArray& zeile) {
    if (m_fd < 0 || m_offen != Aenderung::Keine) {
        if (!oeffnen()) return false;
    } else if (!pruefen()) {
        return false;
    }
    if (m_teilweise) {
        if (::ftruncate(m_fd, static_cast<off_t>(m_inhalt.size())) != 0) {
            fehlerMerken("kann nicht gekürzt werden", errno);
            schliessen();
            return false;
        }
        m_teilweise = false;
    }
    QByteArray bytes;
    const QByteArray* daten = &zeile;
    if (!m_inhalt.isEmpty() && !m_inhalt.endsWith('\n')) {
        // A power cut can leave the last line without its end; the next line must not run into it.
        bytes = QByteArrayLiteral("\r\n") + zeile;
        daten = &bytes;
    }
    // One write() per line: a line is never interleaved with another writer's, and a process killed
    // in the middle leaves the whole line or nothing.
    if (const int err = text::allesSchreiben(
            daten->constData(), static_cast<size_t>(daten->size()),
            [this](const char* p, size_t k, size_t) { return m_zugriff.write(m_fd, p, k); })) {
        fehlerMerken("kann nicht geschrieben werden", err);
        m_teilweise = true;
        // The handle may be stale (a medium pulled and put back): the retry opens the file anew.
        schliessen();
        return false;
    }
    if (m_zugriff.fdatasync(m_fd) != 0) {
        // After a failed sync the page cache may have dropped the data: write the line again.
        fehlerMerken("kann nicht auf die Festplatte geschrieben werden", errno);
        m_teilweise = true;
        schliessen();
        return false;
    }
    m_inhalt.append(*daten);
    // Deleted or replaced while the line was written: it went where nobody reads it, so the whole
    // content, this line included, goes back under the name.
    const Aenderung a = aenderung();
    if (a != Aenderung::Keine && !wiederherstellen(a)) {
        m_inhalt.chop(daten->size());
        return false;
    }
    m_fehler.clear();
    return true;
}

bool ZeitDatei::nachholen() {
    while (!m_wartend.empty()) {
        if (!schreibeEine(m_wartend.front())) return false;
        m_wartend.pop_front();
    }
    return true;
}

bool ZeitDatei::schreiben(const QString& zeile) {
    QByteArray bytes = text::toCp1252(zeile);
    bytes.append("\r\n", 2);
    m_wartend.push_back(std::move(bytes));
    return nachholen();
}

int ZeitDatei::ungesichert() const {
    return wartend() + (m_offen != Aenderung::Keine ? zeilenIn(m_inhalt) : 0);
}

QByteArray ZeitDatei::wartendeBytes() const {
    QByteArray all;
    for (const QByteArray& z : m_wartend)
        all.append(z);
    return all;
}

bool ZeitDatei::leeren() {
    // Emptied is what stands under the name: a file put there from outside is set aside first.
    if (m_fd < 0 || m_offen != Aenderung::Keine) {
        if (!oeffnen()) return false;
    } else if (!pruefen()) {
        return false;
    }
    if (::ftruncate(m_fd, 0) != 0 || m_zugriff.fdatasync(m_fd) != 0) {
        fehlerMerken("kann nicht geleert werden", errno);
        return false;
    }
    m_inhalt.clear();
    m_teilweise = false;
    m_wartend.clear();
    m_fehler.clear();
    return true;
}

} // namespace erfassung
