/*
 * Reads, appends and discards memo texts in the dBase III and dBase IV layouts. open comes first:
 * it takes the layout, the block size and the file length from the disk, and read and append work
 * out their offsets from these. memoRef turns the bytes of a record's field into the block number
 * that read expects, and append returns the number to be stored there. append and empty change the
 * file and then bring size and nextFree into line with it, so one open MemoFile can go on being
 * used.
 */
#include "platform/table/memo.h"

#include "platform/table/dbf.h"
#include "platform/table/table_types.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace tbl {

namespace {
QString fileNameOf(const QString& path) {
    return QFileInfo(path).fileName();
}
} // namespace

void MemoFile::open(const QString& memoPath, bool readOnly, quint8 dbfVersion, const QString& tableName) {
    path = memoPath;
    fd = io->open(QFile::encodeName(path).constData(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC, 0);
    if (fd < 0) {
        // Saved at once, because building the message could change errno.
        const int err = errno;
        if (err == ENOENT)
            throw TableError(
                QStringLiteral("Die Memodatei %1 der Tabelle %2 fehlt.").arg(fileNameOf(path), tableName));
        throw TableError(QStringLiteral("Die Memodatei %1 kann nicht geöffnet werden: %2")
                             .arg(fileNameOf(path), sysError(err)));
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size < 512)
        throw TableError(
            QStringLiteral("Die Memodatei %1 ist beschädigt: die Datei ist zu kurz.").arg(fileNameOf(path)));
    size = quint64(st.st_size);
    uchar h[512];
    preadAll(*io, fd, h, sizeof h, 0);
    // Either sign is enough, the table's version or the memo file's own byte 16, which dbtHeader
    // sets for this layout.
    dBase3 = dbfVersion == 0x83 || h[16] == 0x03;
    blockSize = dBase3 ? 512 : get16(h + 20);
    // An implausible size falls back to 512: 1000 is no multiple of 64 and is replaced, 1024
    // stays. This also rules out a block size of 0, by which append would divide.
    if (blockSize < 64 || blockSize > 32768 || blockSize % 64 != 0) blockSize = 512;
    nextFree = get32(h);
}

void MemoFile::close() {
    if (fd >= 0) io->close(fd);
    // Makes a second close do nothing and isOpen report false.
    fd = -1;
}

quint32 memoRef(const char* field, int length, bool* damaged) {
    double v = 0;
    const Num n = parseNumber(field, length, v);
    // The upper limit lies below 2^32, so the cast at the end cannot overflow. 12 gives block 12,
    // -3 or 1.5 is damage, and a blank field or 0 gives 0 without damage.
    const bool bad = n == Num::Bad || (n == Num::Ok && (v < 0 || v > 4.0e9 || v != std::floor(v)));
    if (damaged) *damaged = bad;
    if (bad || n != Num::Ok || v < 1) return 0;
    return quint32(v);
}

QByteArray MemoFile::read(quint32 block) const {
    auto bad = [&](const QString& why) {
        throw TableError(QStringLiteral("Die Memodatei %1 ist beschädigt: %2").arg(fileNameOf(path), why));
    };
    if (fd < 0) bad(QStringLiteral("sie ist nicht geöffnet."));
    // Multiplied in 64 bits, as a large block number times the block size exceeds 32.
    const quint64 at = quint64(block) * blockSize;
    if (at >= size) bad(QStringLiteral("der Block %1 liegt ausserhalb der Datei.").arg(block));
    QByteArray out;
    if (!dBase3) {
        // Every dBase IV memo begins with its block mark; a block without one holds no memo of
        // this file (overwritten, or the reference is wrong), and reading it as text would hand
        // junk to the user as if it were the speaker's note.
        uchar h[8];
        if (at + 8 > size) bad(QStringLiteral("der Block %1 ist unvollständig.").arg(block));
        preadAll(*io, fd, h, 8, off_t(at));
        if (!(h[0] == 0xFF && h[1] == 0xFF && h[2] == 0x08 && h[3] == 0x00))
            bad(QStringLiteral("der Block %1 ist kein Memoblock.").arg(block));
        const quint32 len = get32(h + 4);
        // The length includes the 8 bytes of the block's head: a text of 5 bytes is stored with
        // 13. Checking it against the file first keeps a damaged length from claiming a huge
        // buffer.
        if (len < 8 || at + len > size) bad(QStringLiteral("die Länge im Block %1 ist ungültig.").arg(block));
        out.resize(qsizetype(len - 8));
        if (len > 8) preadAll(*io, fd, out.data(), len - 8, off_t(at + 8));
        while (!out.isEmpty() && (out.endsWith('\x1A') || out.endsWith('\0')))
            out.chop(1);
        return out;
    }
    // dBase III: text up to 0x1A 0x1A (a single 0x1A is taken as the end too), bounded by the file.
    quint64 p = at;
    char chunk[512];
    while (p < size) {
        const size_t n = size_t(std::min<quint64>(sizeof chunk, size - p));
        preadAll(*io, fd, chunk, n, off_t(p));
        // As a single 0x1A ends the text, a pair split between two chunks needs no special care.
        // Without any mark the text runs to the end of the file.
        const void* end = std::memchr(chunk, 0x1A, n);
        if (end) {
            out.append(chunk, qsizetype(static_cast<const char*>(end) - chunk));
            return out;
        }
        out.append(chunk, qsizetype(n));
        p += n;
    }
    return out;
}

quint32 MemoFile::append(const QByteArray& text) {
    // The end is rounded up to a whole block: at a size of 1300 and blocks of 512 the memo starts
    // in block 3, byte 1536. Block 0 is the header and means "no memo" in a record, hence at least
    // 1.
    const quint32 bs = blockSize;
    // A new memo goes at the end of the file. The header's next free block is not trusted beyond
    // it: a damaged header would make the file grow by gigabytes of nothing.
    const quint32 block = std::max<quint32>(1, quint32((size + bs - 1) / bs));
    QByteArray data;
    if (dBase3) {
        data = text + QByteArray("\x1A\x1A", 2);
    } else {
        data.resize(8);
        auto* h = reinterpret_cast<uchar*>(data.data());
        h[0] = 0xFF;
        h[1] = 0xFF;
        h[2] = 0x08;
        h[3] = 0x00;
        put32(h + 4, quint32(text.size()) + 8);
        data += text;
    }
    const quint32 blocks = quint32((quint64(data.size()) + bs - 1) / bs);
    // Filled up with zeros to whole blocks, so 600 bytes take 1024 at a block size of 512 and the
    // file ends on a block boundary.
    data.resize(qsizetype(blocks) * bs, '\0');
    pwriteAll(*io, fd, data.constData(), size_t(data.size()), off_t(quint64(block) * bs), path);
    size = std::max<quint64>(size, quint64(block + blocks) * bs);
    uchar nf[4];
    put32(nf, block + blocks);
    pwriteAll(*io, fd, nf, 4, 0, path);
    nextFree = block + blocks;
    return block;
}

void MemoFile::empty() {
    if (io->ftruncate(fd, 512) != 0) {
        const int err = errno;
        throw TableError(QStringLiteral("Die Memodatei %1 kann nicht geleert werden: %2")
                             .arg(fileNameOf(path), sysError(err)));
    }
    uchar nf[4];
    put32(nf, 1);
    // Only the first 4 bytes are rewritten; layout mark and block size in the rest of the header
    // stay valid.
    pwriteAll(*io, fd, nf, 4, 0, path);
    size = 512;
    nextFree = 1;
}

QByteArray dbtHeader(const QString& dbfPath, bool dBase3) {
    QByteArray h(512, '\0');
    auto* p = reinterpret_cast<uchar*>(h.data());
    put32(p, 1);
    if (dBase3) {
        p[16] = 0x03;
    } else {
        // At most 8 characters of the name fit the field; a shorter one is followed by the zeros h
        // was filled with.
        const QByteArray base = QFileInfo(dbfPath).completeBaseName().toUpper().toLatin1().left(8);
        std::memcpy(p + 8, base.constData(), size_t(base.size()));
        // open reads the block size back from here; for dBase III it uses 512 without looking.
        put16(p + 20, 512);
    }
    return h;
}

} // namespace tbl
