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

namespace tbl {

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
    QString grund;
    if (!text::writeFileAtomically(io, path, bytes, &grund))
        throw TableError(QStringLiteral("Die Datei ") + QDir::toNativeSeparators(path) +
                         QStringLiteral(" kann nicht geschrieben werden: ") + grund);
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
