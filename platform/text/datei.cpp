#include "platform/text/datei.h"

#include "platform/text/fehler.h"
#include "platform/text/systemfehler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace text {

namespace {

QByteArray enc(const QString& path) {
    return QFile::encodeName(path);
}

void removeTemp(const Dateizugriff& io, const QString& path) {
    io.unlink(enc(path).constData());
}

// A failed write of a piece, carried out of the caller's fill to writeFileAtomically.
struct Schreibabbruch {
    int err;
};

} // namespace

const Dateizugriff& Dateizugriff::system() {
    static const Dateizugriff io{
        [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
        [](int fd) { return ::close(fd); },
        [](int fd, void* buf, size_t n, off_t off) { return ::pread(fd, buf, n, off); },
        [](int fd, const void* buf, size_t n, off_t off) { return ::pwrite(fd, buf, n, off); },
        [](int fd) { return ::fdatasync(fd); },
        [](int fd) { return ::fsync(fd); },
        [](int fd, off_t length) { return ::ftruncate(fd, length); },
        [](const char* from, const char* to) { return ::rename(from, to); },
        [](const char* path) { return ::unlink(path); },
        [](int fd) -> qint64 {
            struct statfs fs;
            if (::fstatfs(fd, &fs) != 0) return 1;
            switch (static_cast<unsigned long>(fs.f_type)) {
            case 0x4d44:     // FAT (msdos, vfat)
            case 0x2011BAB0: // exFAT
            case 0x65735546: // FUSE: exFAT or NTFS of a USB stick, maybe
                return 2'000'000'000;
            default:
                return 1;
            }
        },
    };
    return io;
}

// --- reading ----------------------------------------------------------------------------------

namespace {

// The file's content; on failure std::nullopt, *grund the reason and *geoeffnet whether the open
// had worked (so the message can say which step failed).
std::optional<QByteArray> lesen(const Dateizugriff& io, const QString& pfad, QString* grund,
                                bool* geoeffnet) {
    const auto fail = [grund](int err) -> std::optional<QByteArray> {
        if (grund) *grund = systemFehler(err);
        return std::nullopt;
    };
    *geoeffnet = false;
    const int fd = io.open(enc(pfad).constData(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return fail(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        io.close(fd);
        return fail(err);
    }
    *geoeffnet = true;
    // Sized once from fstat (an index of a large table has megabytes), then read to the end, which
    // may lie further: files of the system report no size, and a file may grow meanwhile.
    QByteArray out(st.st_size > 0 ? qsizetype(st.st_size) : 0, Qt::Uninitialized);
    qsizetype have = 0;
    char more[1 << 16];
    for (;;) {
        // Into the buffer while it has room, then in pieces until the end.
        const bool room = have < out.size();
        char* to = room ? out.data() + have : more;
        const size_t n = room ? size_t(out.size() - have) : sizeof more;
        const ssize_t r = io.pread(fd, to, n, off_t(have));
        if (r < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            io.close(fd);
            return fail(err);
        }
        if (r == 0) break;
        if (!room) out.append(more, qsizetype(r));
        have += r;
    }
    io.close(fd);
    out.truncate(have);
    return out;
}

} // namespace

std::optional<QByteArray> dateiLesen(const QString& pfad, QString* grund) {
    return dateiLesen(Dateizugriff::system(), pfad, grund);
}

std::optional<QByteArray> dateiLesen(const Dateizugriff& io, const QString& pfad, QString* grund) {
    bool geoeffnet;
    return lesen(io, pfad, grund, &geoeffnet);
}

QByteArray dateiLesen(const QString& pfad) {
    QString grund;
    bool geoeffnet;
    std::optional<QByteArray> inhalt = lesen(Dateizugriff::system(), pfad, &grund, &geoeffnet);
    if (!inhalt)
        throw plat::Fehler(QStringLiteral("Die Datei ") + QDir::toNativeSeparators(pfad) +
                           (geoeffnet ? QStringLiteral(" kann nicht gelesen werden:\r")
                                      : QStringLiteral(" kann nicht geöffnet werden:\r")) +
                           grund);
    return *std::move(inhalt);
}

// --- replacing --------------------------------------------------------------------------------

QString nameDaneben(const QString& ziel, const QString& art, int versuch) {
    const QFileInfo info(ziel);
    return info.dir().filePath(QLatin1Char('.') + info.fileName() + QLatin1Char('.') + art +
                               (versuch == 0 ? QString() : QString::number(versuch)) + QLatin1Char('~'));
}

QString temporaerName(const QString& ziel, int versuch) {
    return nameDaneben(ziel, QStringLiteral("neu"), versuch);
}

QString temporaerMuster(const QString& ziel) {
    return QStringLiteral(".") + QFileInfo(ziel).fileName() + QStringLiteral(".neu*~");
}

int temporaereDateiAnlegen(const QString& ziel, QString* pfad, const Dateizugriff& io) {
    struct stat st {};
    const bool haveOld = ::stat(enc(ziel).constData(), &st) == 0 && S_ISREG(st.st_mode);
    for (int versuch = 0; versuch < 100; ++versuch) {
        const QString path = temporaerName(ziel, versuch);
        const int fd = io.open(enc(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // The replaced file's mode goes over (a file others may only read stays so); a file
            // system that refuses costs the mode, not the content.
            if (haveOld) (void)::fchmod(fd, st.st_mode & 07777);
            *pfad = path;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

bool temporaereDateiAbschliessen(const Dateizugriff& io, int fd, const QString& pfad) {
    const bool synced = io.fdatasync(fd) == 0;
    int err = errno;
    const bool closed = io.close(fd) == 0;
    if (synced && !closed) err = errno;
    if (synced && closed) return true;
    removeTemp(io, pfad);
    errno = err;
    return false;
}

void syncDirectoryOf(const QString& path, const Dateizugriff& io) {
    const QByteArray dir = enc(QFileInfo(path).absolutePath());
    const int fd = io.open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return;
    (void)io.fsync(fd);
    io.close(fd);
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    return writeFileAtomically(Dateizugriff::system(), path, bytes, error);
}

bool writeFileAtomically(const Dateizugriff& io, const QString& path, const QByteArray& bytes,
                         QString* error) {
    return writeFileAtomically(
        io, path, [&](const Stueckschreiber& write) { write(0, bytes.constData(), size_t(bytes.size())); },
        error);
}

bool writeFileAtomically(const Dateizugriff& io, const QString& path,
                         const std::function<void(const Stueckschreiber&)>& fill, QString* error) {
    const auto fail = [error](int err) {
        if (error) *error = systemFehler(err);
        return false;
    };
    QString temp;
    const int fd = temporaereDateiAnlegen(path, &temp, io);
    if (fd < 0) return fail(errno);

    // Sequential pieces (the blocks of an index) are gathered into writes of about a megabyte.
    constexpr size_t Gesammelt = size_t(1) << 20;
    std::vector<char> pending;
    quint64 pendingAt = 0;
    const auto writeOut = [&](const char* data, size_t n, quint64 at) {
        const int err = allesSchreiben(data, n, [&](const char* p, size_t k, size_t bisher) {
            return io.pwrite(fd, p, k, off_t(at + bisher));
        });
        if (err != 0) throw Schreibabbruch{err};
    };
    const auto flush = [&] {
        if (pending.empty()) return;
        writeOut(pending.data(), pending.size(), pendingAt);
        pending.clear();
    };
    const Stueckschreiber write = [&](quint64 at, const char* data, size_t n) {
        if (!pending.empty() && at == pendingAt + pending.size() && pending.size() + n <= Gesammelt) {
            pending.insert(pending.end(), data, data + n);
            return;
        }
        flush();
        if (n >= Gesammelt) {
            writeOut(data, n, at);
            return;
        }
        pending.reserve(Gesammelt);
        pending.assign(data, data + n);
        pendingAt = at;
    };
    try {
        fill(write);
        flush();
    } catch (const Schreibabbruch& abbruch) {
        io.close(fd);
        removeTemp(io, temp);
        return fail(abbruch.err);
    } catch (...) {
        io.close(fd);
        removeTemp(io, temp);
        throw;
    }
    if (!temporaereDateiAbschliessen(io, fd, temp)) return fail(errno);
    if (io.rename(enc(temp).constData(), enc(path).constData()) != 0) {
        const int err = errno;
        removeTemp(io, temp);
        return fail(err);
    }
    // The new content is in place; a directory that cannot be synced (some file systems refuse)
    // only weakens durability across a power loss, so it is no failure of the write.
    syncDirectoryOf(path, io);
    return true;
}

bool sameDirectory(const QString& a, const QString& b) {
    std::error_code ec;
    const bool same = std::filesystem::equivalent(std::filesystem::path(enc(a).toStdString()),
                                                  std::filesystem::path(enc(b).toStdString()), ec);
    return !ec && same;
}

} // namespace text
