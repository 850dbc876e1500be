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

// Writes exactly size bytes at off; false with errno on failure.
bool writeAll(const Dateizugriff& io, int fd, const char* data, qsizetype size, off_t off) {
    while (size > 0) {
        const ssize_t w = io.pwrite(fd, data, static_cast<size_t>(size), off);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (w == 0) { // no progress and no reason: the medium takes nothing more
            errno = ENOSPC;
            return false;
        }
        data += w;
        size -= w;
        off += w;
    }
    return true;
}

// A name beside target: ".<name>.<kind>~", a number after kind from the second attempt on.
QString nameBeside(const QString& target, const char* kind, int attempt) {
    const QFileInfo info(target);
    return info.dir().filePath(QStringLiteral(".") + info.fileName() + QLatin1Char('.') +
                               QLatin1String(kind) + (attempt == 0 ? QString() : QString::number(attempt)) +
                               QLatin1Char('~'));
}

// A name beside target that no entry has yet.
QString freeNameBeside(const QString& target, const char* kind) {
    for (int attempt = 0;; ++attempt) {
        const QString path = nameBeside(target, kind, attempt);
        struct stat st;
        if (::lstat(enc(path).constData(), &st) != 0) return path;
    }
}

void removeTemp(const Dateizugriff& io, const QString& path) {
    io.unlink(enc(path).constData());
}

// Syncs and closes a new temp file; on failure the temp is removed and errno says why.
bool finishTemp(const Dateizugriff& io, int fd, const QString& tempPath) {
    const bool synced = io.fdatasync(fd) == 0;
    int err = errno;
    const bool closed = io.close(fd) == 0;
    if (synced && !closed) err = errno;
    if (synced && closed) return true;
    removeTemp(io, tempPath);
    errno = err;
    return false;
}

// A failed write of a piece, carried out of the caller's fill to writeFileAtomically.
struct Schreibabbruch {
    int err;
};

// Copies source into a new temp file beside target, in chunks, and syncs it; on failure the temp
// is removed and *error names the file that failed.
bool copyToTemp(const QString& source, const QString& target, QString* tempPath, QString* error) {
    const Dateizugriff& io = Dateizugriff::system();
    const auto fail = [error](const QString& path, int err) {
        if (error) *error = QDir::toNativeSeparators(path) + QStringLiteral(": ") + systemFehler(err);
        return false;
    };
    const int in = io.open(enc(source).constData(), O_RDONLY | O_CLOEXEC, 0);
    if (in < 0) return fail(source, errno);
    const int fd = temporaereDateiAnlegen(target, tempPath, io);
    if (fd < 0) {
        const int err = errno;
        io.close(in);
        return fail(target, err);
    }
    const auto abort = [&](const QString& path, int err) {
        io.close(in);
        io.close(fd);
        removeTemp(io, *tempPath);
        return fail(path, err);
    };
    std::vector<char> buf(1 << 16);
    for (off_t off = 0;;) {
        const ssize_t r = io.pread(in, buf.data(), buf.size(), off);
        if (r < 0) {
            if (errno == EINTR) continue;
            return abort(source, errno);
        }
        if (r == 0) break;
        // pwrite at the same offset: the temp holds exactly the source's bytes.
        const char* p = buf.data();
        for (ssize_t rest = r; rest > 0;) {
            const ssize_t w = io.pwrite(fd, p, size_t(rest), off);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return abort(target, w < 0 ? errno : ENOSPC);
            p += w;
            rest -= w;
            off += w;
        }
    }
    io.close(in);
    if (!finishTemp(io, fd, *tempPath)) return fail(target, errno);
    return true;
}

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

QString temporaerName(const QString& ziel, int versuch) {
    return nameBeside(ziel, "neu", versuch);
}

QString temporaerMuster(const QString& ziel) {
    return QStringLiteral(".") + QFileInfo(ziel).fileName() + QStringLiteral(".neu*~");
}

namespace {

// A name as nameBeside makes it, taken apart: ".<name>.<kind><n>~".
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
    const auto spur = [](const QString& pfad, int err) {
        plat::spur(QDir::toNativeSeparators(pfad) + QStringLiteral(": ") + systemFehler(err));
    };
    const QDir dir(verzeichnis);
    std::vector<std::pair<Beiname, QString>> alte; // with the entry's path
    QStringList temps;
    for (const QString& e : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const std::optional<Beiname> b = beinameLesen(e);
        if (!b || !namen.contains(b->name, Qt::CaseInsensitive)) continue;
        if (b->alt)
            alte.emplace_back(*b, dir.filePath(e));
        else
            temps << dir.filePath(e);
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
        if (!writeAll(io, fd, data, qsizetype(n), off_t(at))) throw Schreibabbruch{errno};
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
    if (!finishTemp(io, fd, temp)) return fail(errno);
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

bool copyFileAtomically(const QString& source, const QString& target, QString* error) {
    return copyFilesAtomically({{source, target}}, error);
}

bool copyFilesAtomically(const std::vector<std::pair<QString, QString>>& files, QString* error,
                         const Rename& renameArg) {
    const Dateizugriff& io = Dateizugriff::system();
    const Rename rename = renameArg ? renameArg : Rename([&io](const QString& from, const QString& to) {
        return io.rename(enc(from).constData(), enc(to).constData()) == 0;
    });
    const auto fail = [error](const QString& path, int err) {
        if (error) *error = QDir::toNativeSeparators(path) + QStringLiteral(": ") + systemFehler(err);
        return false;
    };

    // 1. Targets that cannot simply be replaced are refused before anything is written.
    std::vector<bool> exists;
    for (const auto& f : files) {
        const QString& target = f.second;
        struct stat st;
        if (::lstat(enc(target).constData(), &st) != 0) {
            if (errno != ENOENT) return fail(target, errno);
            exists.push_back(false);
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            if (error) *error = QDir::toNativeSeparators(target) + QStringLiteral(" ist ein Verzeichnis.");
            return false;
        }
        if (S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            if (error) *error = QDir::toNativeSeparators(target) + QStringLiteral(" ist schreibgeschützt.");
            return false;
        }
        exists.push_back(true);
    }

    // 2. Every source to its temporary file beside its target, synced.
    std::vector<QString> temps;
    const auto dropTemps = [&temps, &io] {
        for (const QString& t : temps)
            if (!t.isEmpty()) removeTemp(io, t);
    };
    for (const auto& [source, target] : files) {
        QString temp;
        if (!copyToTemp(source, target, &temp, error)) {
            dropTemps();
            return false;
        }
        temps.push_back(temp);
    }

    // 3. Old targets aside, new ones in; on any failure everything goes back as it was.
    std::vector<QString> old(files.size());
    std::size_t done = 0;
    const auto rollBack = [&] {
        for (std::size_t k = done; k-- > 0;) {
            if (!old[k].isEmpty())
                rename(old[k], files[k].second);
            else
                removeTemp(io, files[k].second);
        }
        if (done < files.size() && !old[done].isEmpty()) rename(old[done], files[done].second);
        dropTemps();
    };
    for (; done < files.size(); ++done) {
        const QString& target = files[done].second;
        if (exists[done]) {
            old[done] = freeNameBeside(target, "alt");
            if (!rename(target, old[done])) {
                const int err = errno;
                old[done].clear();
                rollBack();
                return fail(target, err);
            }
        }
        if (!rename(temps[done], target)) {
            const int err = errno;
            rollBack();
            return fail(target, err);
        }
        temps[done].clear();
    }

    // 4. The group is in place: the old files go.
    for (const QString& o : old)
        if (!o.isEmpty()) removeTemp(io, o);
    for (const auto& f : files)
        syncDirectoryOf(f.second, io);
    return true;
}

bool sameDirectory(const QString& a, const QString& b) {
    std::error_code ec;
    const bool same = std::filesystem::equivalent(std::filesystem::path(enc(a).toStdString()),
                                                  std::filesystem::path(enc(b).toStdString()), ec);
    return !ec && same;
}

} // namespace text
