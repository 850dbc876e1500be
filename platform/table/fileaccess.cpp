#include "platform/table/fileaccess.h"

#include "platform/table/table.h"
#include "platform/text/systemfehler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace tbl {

const FileAccess& FileAccess::system() {
    static const FileAccess io{
        [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
        [](int fd) { return ::close(fd); },
        [](int fd, void* buf, size_t n, off_t off) { return ::pread(fd, buf, n, off); },
        [](int fd, const void* buf, size_t n, off_t off) { return ::pwrite(fd, buf, n, off); },
        [](int fd) { return ::fdatasync(fd); },
        [](int fd) { return ::fsync(fd); },
        [](int fd, off_t length) { return ::ftruncate(fd, length); },
        [](const char* from, const char* to) { return ::rename(from, to); },
        [](const char* path) { return ::unlink(path); },
    };
    return io;
}

QString sysError(int err) {
    return text::systemFehler(err);
}

void preadAll(const FileAccess& io, int fd, void* buf, size_t n, off_t off) {
    auto* p = static_cast<char*>(buf);
    while (n > 0) {
        const ssize_t r = io.pread(fd, p, n, off);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) throw TableError(QStringLiteral("Lesefehler: %1").arg(sysError(errno)));
        if (r == 0) throw TableError(QStringLiteral("Lesefehler: unerwartetes Dateiende."));
        p += r;
        n -= size_t(r);
        off += r;
    }
}

void pwriteAll(const FileAccess& io, int fd, const void* buf, size_t n, off_t off, const QString& file) {
    const auto* p = static_cast<const char*>(buf);
    while (n > 0) {
        const ssize_t r = io.pwrite(fd, p, n, off);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0)
            throw TableError(QStringLiteral("In die Datei %1 kann nicht geschrieben werden: %2")
                                 .arg(QDir::toNativeSeparators(file), sysError(errno)));
        p += r;
        n -= size_t(r);
        off += r;
    }
}

void writeAtomically(const FileAccess& io, const QString& path, const QByteArray& bytes) {
    writeAtomically(io, path,
                    [&](const PieceWriter& write) { write(0, bytes.constData(), size_t(bytes.size())); });
}

void writeAtomically(const FileAccess& io, const QString& path,
                     const std::function<void(const PieceWriter&)>& fill) {
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temp = target + ".tmp" + QByteArray::number(qint64(::getpid()));
    auto fail = [&](int err) {
        io.unlink(temp.constData());
        throw TableError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                             .arg(QDir::toNativeSeparators(path), sysError(err)));
    };
    const int fd = io.open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail(errno);
    // Sequential pieces (the blocks of an index) are gathered into writes of about a megabyte.
    constexpr size_t Gathered = size_t(1) << 20;
    std::vector<char> pending;
    quint64 pendingAt = 0;
    int writeErr = 0;
    auto writeOut = [&](const char* data, size_t n, quint64 at) {
        try {
            pwriteAll(io, fd, data, n, off_t(at), path);
        } catch (const TableError&) {
            writeErr = errno;
            throw;
        }
    };
    auto flush = [&] {
        if (pending.empty()) return;
        writeOut(pending.data(), pending.size(), pendingAt);
        pending.clear();
    };
    const PieceWriter write = [&](quint64 at, const char* data, size_t n) {
        if (!pending.empty() && at == pendingAt + pending.size() && pending.size() + n <= Gathered) {
            pending.insert(pending.end(), data, data + n);
            return;
        }
        flush();
        if (n >= Gathered) {
            writeOut(data, n, at);
            return;
        }
        pending.reserve(Gathered);
        pending.assign(data, data + n);
        pendingAt = at;
    };
    try {
        fill(write);
        flush();
    } catch (const TableError&) {
        io.close(fd);
        if (writeErr != 0) fail(writeErr);
        io.unlink(temp.constData());
        throw;
    }
    if (io.fdatasync(fd) != 0) {
        const int err = errno;
        io.close(fd);
        fail(err);
    }
    io.close(fd);
    if (io.rename(temp.constData(), target.constData()) != 0) fail(errno);
    const int dfd =
        io.open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_CLOEXEC, 0);
    if (dfd >= 0) {
        io.fsync(dfd);
        io.close(dfd);
    }
}

QByteArray readWholeFile(const FileAccess& io, const QString& path) {
    const int fd = io.open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) throw TableError(QStringLiteral("Die Indexdatei kann nicht gelesen werden."));
    // Sized once from fstat (an index of a large table has megabytes), then read to the end, which
    // may lie further when the file grew meanwhile.
    struct stat st;
    QByteArray out(::fstat(fd, &st) == 0 && st.st_size > 0 ? qsizetype(st.st_size) : 0, Qt::Uninitialized);
    qsizetype have = 0;
    char more[1 << 16];
    for (;;) {
        // Into the buffer while it has room, then in pieces until the end.
        const bool room = have < out.size();
        char* to = room ? out.data() + have : more;
        const size_t n = room ? size_t(out.size() - have) : sizeof more;
        const ssize_t r = io.pread(fd, to, n, off_t(have));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            io.close(fd);
            throw TableError(QStringLiteral("Die Indexdatei kann nicht gelesen werden."));
        }
        if (r == 0) break;
        if (!room) out.append(more, qsizetype(r));
        have += r;
    }
    io.close(fd);
    out.truncate(have);
    return out;
}

} // namespace tbl
