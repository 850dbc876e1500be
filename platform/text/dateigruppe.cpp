#include "platform/text/dateigruppe.h"

#include "platform/text/systemfehler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace text {

// --- checksum ---------------------------------------------------------------------------------

namespace {

constexpr quint64 P1 = 0x9E3779B185EBCA87ull;
constexpr quint64 P2 = 0xC2B2AE3D27D4EB4Full;

// One step per 8 bytes; each step is a bijection of the state for a given word, so a file that
// differs from another in one word always gives another sum.
quint64 runde(quint64 h, quint64 wort) {
    h ^= wort * P2;
    h = (h << 31) | (h >> 33);
    return h * P1;
}

} // namespace

void Pruefsumme::hinzu(const char* daten, size_t n) {
    const auto* p = reinterpret_cast<const unsigned char*>(daten);
    m_laenge += n;
    if (m_restN > 0) {
        const size_t k = std::min(n, sizeof m_rest - m_restN);
        std::memcpy(m_rest + m_restN, p, k);
        m_restN += k;
        p += k;
        n -= k;
        if (m_restN < sizeof m_rest) return;
        m_h = runde(m_h, qFromLittleEndian<quint64>(m_rest));
        m_restN = 0;
    }
    for (; n >= 8; p += 8, n -= 8)
        m_h = runde(m_h, qFromLittleEndian<quint64>(p));
    std::memcpy(m_rest, p, n);
    m_restN = n;
}

quint64 Pruefsumme::wert() const {
    quint64 h = m_h;
    if (m_restN > 0) {
        unsigned char wort[8] = {};
        std::memcpy(wort, m_rest, m_restN);
        h = runde(h, qFromLittleEndian<quint64>(wort));
    }
    h ^= m_laenge;
    h ^= h >> 33;
    h *= P2;
    h ^= h >> 29;
    h *= P1;
    h ^= h >> 32;
    return h;
}

namespace {

QByteArray enc(const QString& path) {
    return QFile::encodeName(path);
}

bool vorhanden(const QString& pfad) {
    struct stat st;
    return ::lstat(enc(pfad).constData(), &st) == 0;
}

QString nativ(const QString& pfad) {
    return QDir::toNativeSeparators(pfad);
}

// "<file>: <reason>" for the messages, as every file message of the programs names its file.
QString dateiFehler(const QString& pfad, int err) {
    return nativ(pfad) + QStringLiteral(": ") + systemFehler(err);
}

// One file of a group, with absolute paths; alt is empty when the target did not exist.
struct Teil {
    QString neu, ziel, alt;
    quint64 groesse = 0;
    quint64 summe = 0;
};

struct Gruppe {
    QString was;
    std::vector<Teil> teile;
};

// Size and checksum of the file at pfad, read through io, and the file synced when `syncen`.
// False with errno when it cannot be read (or synced).
bool vermessen(const Dateizugriff& io, const QString& pfad, bool syncen, quint64* groesse, quint64* summe) {
    const int fd = io.open(enc(pfad).constData(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return false;
    Pruefsumme p;
    std::vector<char> puffer(1 << 16);
    quint64 off = 0;
    for (;;) {
        const ssize_t r = io.pread(fd, puffer.data(), puffer.size(), off_t(off));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            const int err = errno;
            io.close(fd);
            errno = err;
            return false;
        }
        if (r == 0) break;
        p.hinzu(puffer.data(), size_t(r));
        off += quint64(r);
    }
    if (syncen && io.fdatasync(fd) != 0) {
        const int err = errno;
        io.close(fd);
        errno = err;
        return false;
    }
    io.close(fd);
    *groesse = off;
    *summe = p.wert();
    return true;
}

// The new content of t is at pfad: the size first, so that an old file of another size is told
// without reading it.
bool istNeu(const Dateizugriff& io, const QString& pfad, const Teil& t) {
    struct stat st;
    if (::stat(enc(pfad).constData(), &st) != 0 || !S_ISREG(st.st_mode) || quint64(st.st_size) != t.groesse)
        return false;
    quint64 groesse = 0, summe = 0;
    return vermessen(io, pfad, false, &groesse, &summe) && groesse == t.groesse && summe == t.summe;
}

// --- the marker -------------------------------------------------------------------------------

const QByteArray Kopfzeile = QByteArrayLiteral("Quorvel-Dateigruppe 1");
const QByteArray Keine = QByteArrayLiteral("*"); // no old target; an encoded name is never "*"

QString markeVon(const QString& ersterZiel) {
    return nameDaneben(ersterZiel, QStringLiteral("gruppe"));
}

// Paths relative to the marker's directory, so that a medium mounted elsewhere is still settled.
QByteArray markeText(const Gruppe& g, const QDir& dir) {
    const auto name = [&dir](const QString& pfad) {
        return pfad.isEmpty() ? Keine : QUrl::toPercentEncoding(dir.relativeFilePath(pfad));
    };
    QByteArray s = Kopfzeile + '\n';
    s += "was " + QUrl::toPercentEncoding(g.was) + '\n';
    for (const Teil& t : g.teile)
        s += "datei " + name(t.neu) + ' ' + name(t.ziel) + ' ' + name(t.alt) + ' ' +
             QByteArray::number(t.groesse) + ' ' + QByteArray::number(t.summe, 16) + '\n';
    s += "ende\n";
    return s;
}

// A name the marker gives, as a path; empty for none, nullopt when it may not be followed. The
// marker is found in a data folder that may come from anywhere (a stick, an archive): what it
// names to rename or remove stays in that folder. A target and its spare are plain names there; a
// new file may also lie one real folder down (the repair's work folder), never through a link.
std::optional<QString> markePfad(const QByteArray& name, const QDir& dir, bool inOrdner) {
    if (name == Keine) return QString();
    const QString relativ = QUrl::fromPercentEncoding(name);
    const QStringList teile = relativ.split(QLatin1Char('/'));
    if (teile.size() > (inOrdner ? 2 : 1)) return std::nullopt;
    for (const QString& teil : teile)
        if (teil.isEmpty() || teil == QLatin1String(".") || teil == QLatin1String("..") ||
            teil.contains(QLatin1Char('\\')) || teil.contains(QChar(0)))
            return std::nullopt;
    if (teile.size() == 2) {
        struct stat st;
        if (::lstat(enc(dir.absoluteFilePath(teile.front())).constData(), &st) == 0 && !S_ISDIR(st.st_mode))
            return std::nullopt;
    }
    return QDir::cleanPath(dir.absoluteFilePath(relativ));
}

std::optional<Gruppe> markeLesen(const QByteArray& text, const QDir& dir) {
    const QList<QByteArray> zeilen = text.split('\n');
    // Head, "was", at least one file, "ende", and the empty rest after the last line end.
    if (zeilen.size() < 5 || zeilen.first() != Kopfzeile || zeilen.at(zeilen.size() - 2) != "ende" ||
        !zeilen.last().isEmpty())
        return std::nullopt;
    Gruppe g;
    if (!zeilen.at(1).startsWith("was ")) return std::nullopt;
    g.was = QUrl::fromPercentEncoding(zeilen.at(1).mid(4));
    for (qsizetype i = 2; i < zeilen.size() - 2; ++i) {
        const QList<QByteArray> f = zeilen.at(i).split(' ');
        if (f.size() != 6 || f.at(0) != "datei") return std::nullopt;
        Teil t;
        bool ok1 = false, ok2 = false;
        const std::optional<QString> neu = markePfad(f.at(1), dir, true);
        const std::optional<QString> ziel = markePfad(f.at(2), dir, false);
        const std::optional<QString> alt = markePfad(f.at(3), dir, false);
        if (!neu || !ziel || !alt) return std::nullopt;
        t.neu = *neu;
        t.ziel = *ziel;
        t.alt = *alt;
        t.groesse = f.at(4).toULongLong(&ok1);
        t.summe = f.at(5).toULongLong(&ok2, 16);
        if (!ok1 || !ok2 || t.neu.isEmpty() || t.ziel.isEmpty()) return std::nullopt;
        g.teile.push_back(t);
    }
    return g;
}

// A marker another process holds is at work right now, not left by a kill.
bool sperren(int fd) {
    int r;
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    // A medium without locks cannot tell; what is found there is taken as left behind.
    return r == 0 || errno != EWOULDBLOCK;
}

// Writes the marker as every file is replaced and keeps it open and locked; its descriptor, or -1
// with *error set.
int markeSchreiben(const QString& ersterZiel, const QByteArray& inhalt, const Dateizugriff& io,
                   QString* error) {
    const QString marke = markeVon(ersterZiel);
    QString temp;
    int fd = -1;
    for (int versuch = 0; versuch < 100 && fd < 0; ++versuch) {
        temp = nameDaneben(ersterZiel, QStringLiteral("gruppe.neu"), versuch);
        fd = io.open(enc(temp).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        if (error) *error = dateiFehler(marke, errno);
        return -1;
    }
    (void)sperren(fd); // a new file nobody else has open: the lock is ours
    int err = allesSchreiben(
        inhalt.constData(), size_t(inhalt.size()),
        [&](const char* p, size_t k, size_t bisher) { return io.pwrite(fd, p, k, off_t(bisher)); });
    if (err == 0 && io.fdatasync(fd) != 0) err = errno;
    if (err == 0 && io.rename(enc(temp).constData(), enc(marke).constData()) != 0) err = errno;
    if (err != 0) {
        io.close(fd);
        io.unlink(enc(temp).constData());
        if (error) *error = dateiFehler(marke, err);
        return -1;
    }
    syncDirectoryOf(marke, io);
    return fd;
}

// Every directory the group renames in, synced, so that the renames survive a power loss before
// the marker goes.
void verzeichnisseSyncen(const Gruppe& g, const Dateizugriff& io) {
    QStringList dirs;
    for (const Teil& t : g.teile)
        for (const QString* p : {&t.ziel, &t.neu}) {
            const QString dir = QFileInfo(*p).absolutePath();
            if (!dirs.contains(dir)) dirs << dir;
        }
    for (const QString& dir : dirs)
        syncDirectoryOf(QDir(dir).filePath(QStringLiteral(".")), io);
}

// Every new file is whole, under its own name or already on its target.
bool ganz(const Gruppe& g, const Dateizugriff& io) {
    return std::all_of(g.teile.begin(), g.teile.end(),
                       [&](const Teil& t) { return istNeu(io, t.neu, t) || istNeu(io, t.ziel, t); });
}

bool abschliessen(const Gruppe& g, const Dateizugriff& io, QString* grund) {
    for (const Teil& t : g.teile) {
        if (vorhanden(t.neu) && io.rename(enc(t.neu).constData(), enc(t.ziel).constData()) != 0) {
            *grund = dateiFehler(t.ziel, errno);
            return false;
        }
    }
    verzeichnisseSyncen(g, io);
    for (const Teil& t : g.teile)
        if (!t.alt.isEmpty() && vorhanden(t.alt) && io.unlink(enc(t.alt).constData()) != 0)
            plat::spur(dateiFehler(t.alt, errno)); // the group is whole; the old copy only takes room
    return true;
}

bool zuruecknehmen(const Gruppe& g, const Dateizugriff& io, QString* grund) {
    for (auto t = g.teile.rbegin(); t != g.teile.rend(); ++t) {
        if (!t->alt.isEmpty()) {
            // Not moved aside yet, the old target still stands on its name.
            if (vorhanden(t->alt) && io.rename(enc(t->alt).constData(), enc(t->ziel).constData()) != 0) {
                *grund = dateiFehler(t->ziel, errno);
                return false;
            }
        } else if (vorhanden(t->ziel) && istNeu(io, t->ziel, *t) &&
                   io.unlink(enc(t->ziel).constData()) != 0) {
            // A target that did not exist before the group goes again.
            *grund = dateiFehler(t->ziel, errno);
            return false;
        }
    }
    verzeichnisseSyncen(g, io);
    for (const Teil& t : g.teile)
        if (vorhanden(t.neu) && io.unlink(enc(t.neu).constData()) != 0) plat::spur(dateiFehler(t.neu, errno));
    return true;
}

void markeEntfernen(const QString& marke, const Dateizugriff& io) {
    if (io.unlink(enc(marke).constData()) != 0) plat::spur(dateiFehler(marke, errno));
    syncDirectoryOf(marke, io);
}

// The groups whose markers in verzeichnis are pending (those that cannot be read left out).
std::vector<Gruppe> offeneGruppen(const QString& verzeichnis) {
    const QDir dir(verzeichnis);
    std::vector<Gruppe> gruppen;
    for (const QString& e :
         dir.entryList({QStringLiteral(".*.gruppe~")}, QDir::Files | QDir::Hidden | QDir::System)) {
        const std::optional<QByteArray> text = dateiLesen(dir.filePath(e), nullptr);
        if (std::optional<Gruppe> g = text ? markeLesen(*text, dir) : std::nullopt)
            gruppen.push_back(*std::move(g));
    }
    return gruppen;
}

// Steps 2 to 4 of the header for new files that are whole and synced (groesse and summe set).
Gruppenausgang ersetzen(Gruppe& g, const Dateizugriff& io, QString* error) {
    const auto fehler = [error](const QString& text) {
        if (error) *error = text;
    };
    // A target of a group still pending is the settling's to decide.
    const QString marke = markeVon(g.teile.front().ziel);
    for (const Teil& t : g.teile) {
        bool offen = vorhanden(marke);
        for (const Gruppe& o : offeneGruppen(QFileInfo(t.ziel).absolutePath()))
            for (const Teil& ot : o.teile)
                offen = offen || ot.ziel == QDir::cleanPath(t.ziel);
        if (offen) {
            fehler(nativ(t.ziel) +
                   QStringLiteral(": Eine frühere Ersetzung dieser Datei wurde unterbrochen und "
                                  "ist noch nicht abgeschlossen."));
            return Gruppenausgang::Unveraendert;
        }
    }
    if (g.teile.size() == 1) {
        // One rename replaces it: a reader sees the old file or the new one, never none.
        const Teil& t = g.teile.front();
        if (io.rename(enc(t.neu).constData(), enc(t.ziel).constData()) != 0) {
            fehler(dateiFehler(t.ziel, errno));
            return Gruppenausgang::Unveraendert;
        }
        syncDirectoryOf(t.ziel, io);
        return Gruppenausgang::Ersetzt;
    }

    QStringList vergeben;
    for (Teil& t : g.teile) {
        if (!vorhanden(t.ziel)) continue;
        for (int versuch = 0; t.alt.isEmpty(); ++versuch) {
            const QString alt = nameDaneben(t.ziel, QStringLiteral("alt"), versuch);
            if (!vorhanden(alt) && !vergeben.contains(alt)) t.alt = alt;
        }
        vergeben << t.alt;
    }
    // The new files' names must last as long as the marker that names them.
    verzeichnisseSyncen(g, io);
    const int fd = markeSchreiben(g.teile.front().ziel, markeText(g, QFileInfo(marke).dir()), io, error);
    if (fd < 0) return Gruppenausgang::Unveraendert;

    for (const Teil& t : g.teile) {
        const bool beiseite =
            t.alt.isEmpty() || io.rename(enc(t.ziel).constData(), enc(t.alt).constData()) == 0;
        if (beiseite && io.rename(enc(t.neu).constData(), enc(t.ziel).constData()) == 0) continue;
        fehler(dateiFehler(t.ziel, errno));
        QString grund;
        const bool zurueck = zuruecknehmen(g, io, &grund);
        if (zurueck)
            markeEntfernen(marke, io);
        else if (error)
            *error += QStringLiteral("\rDie vorherigen Dateien können nicht zurückgestellt werden: ") +
                      grund + QStringLiteral("\rDer nächste Start stellt sie zurück.");
        io.close(fd);
        return zurueck ? Gruppenausgang::Unveraendert : Gruppenausgang::Offen;
    }
    verzeichnisseSyncen(g, io);
    for (const Teil& t : g.teile)
        if (!t.alt.isEmpty() && io.unlink(enc(t.alt).constData()) != 0) plat::spur(dateiFehler(t.alt, errno));
    markeEntfernen(marke, io);
    io.close(fd);
    return Gruppenausgang::Ersetzt;
}

} // namespace

Gruppenausgang gruppeErsetzen(const std::vector<Gruppendatei>& dateien, const QString& was, QString* error,
                              const Dateizugriff& io) {
    Gruppe g;
    g.was = was;
    for (const Gruppendatei& d : dateien) {
        Teil t;
        t.neu = QFileInfo(d.neu).absoluteFilePath();
        t.ziel = QFileInfo(d.ziel).absoluteFilePath();
        if (dateien.size() > 1 && !vermessen(io, t.neu, true, &t.groesse, &t.summe)) {
            if (error) *error = dateiFehler(t.neu, errno);
            return Gruppenausgang::Unveraendert;
        }
        g.teile.push_back(t);
    }
    if (g.teile.empty()) return Gruppenausgang::Ersetzt;
    return ersetzen(g, io, error);
}

plat::Meldungen gruppenAbschliessen(const QString& verzeichnis, const Dateizugriff& io) {
    const QDir dir(verzeichnis);
    const QDir::Filters art = QDir::Files | QDir::Hidden | QDir::System;
    // A marker's own temporary file: the kill came before the marker, so before any rename.
    for (const QString& e : dir.entryList({QStringLiteral(".*.gruppe.neu*~")}, art)) {
        const QString pfad = dir.filePath(e);
        const int fd = io.open(enc(pfad).constData(), O_RDONLY | O_CLOEXEC, 0);
        if (fd < 0) continue;
        if (sperren(fd)) io.unlink(enc(pfad).constData());
        io.close(fd);
    }
    plat::Meldungen meldungen;
    for (const QString& e : dir.entryList({QStringLiteral(".*.gruppe~")}, art)) {
        const QString pfad = dir.filePath(e);
        const int fd = io.open(enc(pfad).constData(), O_RDONLY | O_CLOEXEC, 0);
        if (fd < 0) continue;
        struct stat offen {};
        struct stat jetzt {};
        // Locked: its replacement is at work. Gone or replaced meanwhile: it has just ended.
        if (!sperren(fd) || ::fstat(fd, &offen) != 0 || ::stat(enc(pfad).constData(), &jetzt) != 0 ||
            offen.st_dev != jetzt.st_dev || offen.st_ino != jetzt.st_ino) {
            io.close(fd);
            continue;
        }
        QString grund;
        const std::optional<QByteArray> text = dateiLesen(io, pfad, &grund);
        const std::optional<Gruppe> g = text ? markeLesen(*text, dir) : std::nullopt;
        if (!g) {
            meldungen.push_back(
                {plat::Meldung::Art::Fehler,
                 QStringLiteral(
                     "Die Datei %1 beschreibt eine unterbrochene Ersetzung von Dateien, kann aber "
                     "nicht gelesen werden%2.\rBitte prüfen Sie die Dateien in diesem Verzeichnis.")
                     .arg(nativ(pfad), grund.isEmpty() ? QString() : QStringLiteral(": ") + grund)});
            io.close(fd);
            continue;
        }
        const bool vollstaendig = ganz(*g, io);
        if (vollstaendig ? abschliessen(*g, io, &grund) : zuruecknehmen(*g, io, &grund)) {
            markeEntfernen(pfad, io);
            meldungen.push_back(
                {plat::Meldung::Art::Information,
                 g->was + (vollstaendig ? QStringLiteral(" wurde abgeschlossen.")
                                        : QStringLiteral(" wurde zurückgenommen; die vorherigen "
                                                         "Dateien gelten wieder."))});
        } else {
            meldungen.push_back(
                {plat::Meldung::Art::Fehler,
                 g->was + QStringLiteral(" kann nicht bereinigt werden:\r") + grund +
                     QStringLiteral("\rDie Dateien bleiben so, bis ein späterer Start es wieder "
                                    "versucht.")});
        }
        io.close(fd);
    }
    return meldungen;
}

bool ersetzungOffen(const QString& ziel) {
    const QFileInfo info(ziel);
    const QString pfad = QDir::cleanPath(info.absoluteFilePath());
    for (const Gruppe& g : offeneGruppen(info.absolutePath()))
        for (const Teil& t : g.teile)
            if (t.ziel.compare(pfad, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QStringList offeneGruppendateien(const QString& verzeichnis) {
    QStringList dateien;
    for (const Gruppe& g : offeneGruppen(verzeichnis)) {
        for (const Teil& t : g.teile) {
            dateien << t.neu;
            if (!t.alt.isEmpty()) dateien << t.alt;
        }
    }
    return dateien;
}

// --- copying a group --------------------------------------------------------------------------

namespace {

// Copies source into a new temporary file beside target, in chunks, reckoning its checksum, and
// syncs it; on failure the temporary file is removed and *error names the file that failed.
bool copyToTemp(const Dateizugriff& io, const QString& source, const QString& target, Teil* teil,
                QString* error) {
    const auto fail = [error](const QString& path, int err) {
        if (error) *error = dateiFehler(path, err);
        return false;
    };
    const int in = io.open(enc(source).constData(), O_RDONLY | O_CLOEXEC, 0);
    if (in < 0) return fail(source, errno);
    const int fd = temporaereDateiAnlegen(target, &teil->neu, io);
    if (fd < 0) {
        const int err = errno;
        io.close(in);
        return fail(target, err);
    }
    const auto abort = [&](const QString& path, int err) {
        io.close(in);
        io.close(fd);
        io.unlink(enc(teil->neu).constData());
        return fail(path, err);
    };
    Pruefsumme summe;
    std::vector<char> buf(1 << 16);
    off_t off = 0;
    for (;;) {
        const ssize_t r = io.pread(in, buf.data(), buf.size(), off);
        if (r < 0) {
            if (errno == EINTR) continue;
            return abort(source, errno);
        }
        if (r == 0) break;
        // pwrite at the same offset: the temp holds exactly the source's bytes.
        const int err = allesSchreiben(buf.data(), size_t(r), [&](const char* p, size_t k, size_t bisher) {
            return io.pwrite(fd, p, k, off + off_t(bisher));
        });
        if (err != 0) return abort(target, err);
        summe.hinzu(buf.data(), size_t(r));
        off += r;
    }
    io.close(in);
    if (!temporaereDateiAbschliessen(io, fd, teil->neu)) return fail(target, errno);
    teil->ziel = QFileInfo(target).absoluteFilePath();
    teil->neu = QFileInfo(teil->neu).absoluteFilePath();
    teil->groesse = quint64(off);
    teil->summe = summe.wert();
    return true;
}

} // namespace

bool copyFileAtomically(const QString& source, const QString& target, QString* error) {
    return copyFilesAtomically({{source, target}}, error);
}

bool copyFilesAtomically(const std::vector<std::pair<QString, QString>>& files, QString* error,
                         const Dateizugriff& io, const QString& was, bool* offen) {
    if (offen) *offen = false;
    // 1. Targets that cannot simply be replaced are refused before anything is written.
    for (const auto& f : files) {
        const QString& target = f.second;
        struct stat st;
        if (::lstat(enc(target).constData(), &st) != 0) {
            if (errno != ENOENT) {
                if (error) *error = dateiFehler(target, errno);
                return false;
            }
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            if (error) *error = nativ(target) + QStringLiteral(" ist ein Verzeichnis.");
            return false;
        }
        if (S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            if (error) *error = nativ(target) + QStringLiteral(" ist schreibgeschützt.");
            return false;
        }
    }

    // 2. Every source to its temporary file beside its target, synced.
    Gruppe g;
    if (was.isEmpty()) {
        QStringList namen;
        for (const auto& f : files)
            namen << QFileInfo(f.second).fileName();
        g.was = QStringLiteral("Eine unterbrochene Kopie der Dateien ") + namen.join(QStringLiteral(", "));
    } else {
        g.was = was;
    }
    const auto dropTemps = [&] {
        for (const Teil& t : g.teile)
            if (vorhanden(t.neu)) io.unlink(enc(t.neu).constData());
    };
    for (const auto& [source, target] : files) {
        Teil t;
        if (!copyToTemp(io, source, target, &t, error)) {
            dropTemps();
            return false;
        }
        g.teile.push_back(t);
    }
    if (g.teile.empty()) return true;

    // 3. and 4. The group replaced all or none.
    const Gruppenausgang ausgang = ersetzen(g, io, error);
    if (ausgang == Gruppenausgang::Ersetzt) return true;
    if (ausgang == Gruppenausgang::Offen) {
        if (offen) *offen = true; // the marker still needs the new files
    } else {
        dropTemps();
    }
    return false;
}

// --- what an earlier version left -------------------------------------------------------------

namespace {

// A name as nameDaneben makes it, taken apart: ".<name>.<kind><n>~".
struct Beiname {
    QString name;
    bool alt = false; // kept old target; else a temporary file
    int versuch = 0;
};

std::optional<Beiname> beinameLesen(const QString& e) {
    if (e.size() < 4 || !e.startsWith(QLatin1Char('.')) || !e.endsWith(QLatin1Char('~'))) return std::nullopt;
    const QString innen = e.mid(1, e.size() - 2);
    const qsizetype punkt = innen.lastIndexOf(QLatin1Char('.'));
    if (punkt <= 0) return std::nullopt;
    const QString art = innen.mid(punkt + 1);
    Beiname b;
    b.name = innen.left(punkt);
    if (art.startsWith(QLatin1String("alt")))
        b.alt = true;
    else if (!art.startsWith(QLatin1String("neu")))
        return std::nullopt;
    const QString nummer = art.mid(3);
    if (!std::all_of(nummer.begin(), nummer.end(), [](QChar c) { return c.isDigit(); })) return std::nullopt;
    b.versuch = nummer.isEmpty() ? 0 : nummer.toInt();
    return b;
}

} // namespace

void unterbrocheneKopieAufraeumen(const QString& verzeichnis, const QStringList& namen) {
    // A refused step leaves its trace; the copy that follows reports its own failure to the user.
    const auto spur = [](const QString& pfad, int err) { plat::spur(dateiFehler(pfad, err)); };
    const QDir dir(verzeichnis);
    const QStringList offen = offeneGruppendateien(verzeichnis);
    std::vector<std::pair<Beiname, QString>> alte; // with the entry's path
    QStringList temps;
    for (const QString& e : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const std::optional<Beiname> b = beinameLesen(e);
        if (!b || !namen.contains(b->name, Qt::CaseInsensitive)) continue;
        const QString pfad = QDir::cleanPath(dir.absoluteFilePath(e));
        if (offen.contains(pfad)) continue; // a pending group's: its marker decides
        if (b->alt)
            alte.emplace_back(*b, pfad);
        else
            temps << pfad;
    }
    // Lower attempt numbers first: the highest is the most recent old content and ends on the name.
    std::sort(alte.begin(), alte.end(),
              [](const auto& a, const auto& b) { return a.first.versuch < b.first.versuch; });
    const bool unterbrochen = !temps.isEmpty();
    for (const auto& [b, pfad] : alte) {
        const QString ziel = dir.filePath(b.name);
        if (unterbrochen || !QFileInfo::exists(ziel)) {
            if (::rename(enc(pfad).constData(), enc(ziel).constData()) != 0) spur(pfad, errno);
        } else if (::unlink(enc(pfad).constData()) != 0) {
            spur(pfad, errno);
        }
    }
    for (const QString& t : temps)
        ::unlink(enc(t).constData());
    if (!alte.empty() || unterbrochen) syncDirectoryOf(dir.filePath(QStringLiteral(".")));
}

void temporaereDateienEntfernen(const QString& ziel) {
    const QFileInfo info(ziel);
    const QDir dir = info.dir();
    const QStringList offen = offeneGruppendateien(dir.path());
    bool entfernt = false;
    for (const QString& e :
         dir.entryList({QStringLiteral(".*~")}, QDir::Files | QDir::Hidden | QDir::System)) {
        const std::optional<Beiname> b = beinameLesen(e);
        if (!b || b->alt || b->name.compare(info.fileName(), Qt::CaseInsensitive) != 0) continue;
        const QString pfad = QDir::cleanPath(dir.absoluteFilePath(e));
        if (offen.contains(pfad)) continue;
        if (::unlink(enc(pfad).constData()) != 0)
            plat::spur(dateiFehler(pfad, errno));
        else
            entfernt = true;
    }
    if (entfernt) syncDirectoryOf(ziel);
}

} // namespace text
