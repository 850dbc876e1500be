#include "platform/table/fileaccess.h"

#include "platform/table/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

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
    return QString::fromLocal8Bit(std::strerror(err));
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
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temp = target + ".tmp" + QByteArray::number(qint64(::getpid()));
    auto fail = [&](int err) {
        io.unlink(temp.constData());
        throw TableError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                             .arg(QDir::toNativeSeparators(path), sysError(err)));
    };
    const int fd = io.open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail(errno);
    try {
        pwriteAll(io, fd, bytes.constData(), size_t(bytes.size()), 0, path);
    } catch (const TableError&) {
        const int err = errno;
        io.close(fd);
        fail(err);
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
    QByteArray out;
    char chunk[1 << 16];
    off_t at = 0;
    for (;;) {
        const ssize_t r = io.pread(fd, chunk, sizeof chunk, at);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            io.close(fd);
            throw TableError(QStringLiteral("Die Indexdatei kann nicht gelesen werden."));
        }
        if (r == 0) break;
        out.append(chunk, qsizetype(r));
        at += r;
    }
    io.close(fd);
    return out;
}

} // namespace tbl
