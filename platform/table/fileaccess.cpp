/*
 * Reads and writes bytes for the table engine through a replaceable FileAccess and turns failures
 * into TableError. Positioned reads loop here until the requested range is complete, while
 * positioned writes, atomic replacement and whole-file reads rely on the shared text helpers and
 * only add the message.
 */
#include "platform/table/fileaccess.h"

#include "platform/table/table_types.h"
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
        const int err = errno; // before anything else can change it
        // An interrupted call transferred nothing, so the same range is asked for again.
        if (r < 0 && err == EINTR) continue;
        if (r < 0) throw TableError(QStringLiteral("Lesefehler: %1").arg(sysError(err)));
        // Zero means end of file; without this exit the loop would never finish.
        if (r == 0) throw TableError(QStringLiteral("Lesefehler: unerwartetes Dateiende."));
        // A short read continues behind what arrived: with 60 of 100 bytes read, 40 remain at off
        // + 60.
        p += r;
        n -= size_t(r);
        off += r;
    }
}

void pwriteAll(const FileAccess& io, int fd, const void* buf, size_t n, off_t off, const QString& file) {
    const int err = text::allesSchreiben(buf, n, [&](const char* p, size_t k, size_t bisher) {
        // bisher counts the bytes already written, so a continued write lands behind them.
        return io.pwrite(fd, p, k, off + off_t(bisher));
    });
    if (err != 0)
        throw TableError(QStringLiteral("In die Datei %1 kann nicht geschrieben werden: %2")
                             .arg(QDir::toNativeSeparators(file), sysError(err)));
}

void writeAtomically(const FileAccess& io, const QString& path, const QByteArray& bytes) {
    // The whole array is handed over as a single piece at position 0.
    writeAtomically(io, path,
                    [&](const PieceWriter& write) { write(0, bytes.constData(), size_t(bytes.size())); });
}

void writeAtomically(const FileAccess& io, const QString& path,
                     const std::function<void(const PieceWriter&)>& fill) {
    QString grund;
    if (!text::writeFileAtomically(io, path, fill, &grund))
        throw TableError(QStringLiteral("Die Datei ") + QDir::toNativeSeparators(path) +
                         QStringLiteral(" kann nicht geschrieben werden: ") + grund);
}

QByteArray readWholeFile(const FileAccess& io, const QString& path) {
    std::optional<QByteArray> bytes = text::dateiLesen(io, path, nullptr);
    if (!bytes) throw TableError(QStringLiteral("Die Indexdatei kann nicht gelesen werden."));
    return *std::move(bytes);
}

} // namespace tbl
