// The .MDX on disk: its header and fingerprint read from an open file, a tag's order read a leaf at
// a time, and the fingerprint voided or written in place. Every access goes through the table's
// FileAccess. Reading is defensive (see mdx.cpp): damage is a TableError, never a loop.
#include "platform/table/mdx.h"

#include "platform/table/fileaccess.h"
#include "platform/table/mdx_format.h"
#include "platform/text/systemfehler.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>

namespace tbl::mdx {

namespace format {

namespace {
// FNV-1a: enough to tell a damaged header from a good one.
struct Fnv {
    // h carries over from one add to the next, so several pieces hash like one joined run and
    // their order counts.
    quint64 h = 0xcbf29ce484222325ULL;
    void add(const char* p, qsizetype n) {
        for (qsizetype i = 0; i < n; ++i) {
            // char may be signed: without the cast a byte such as 0xE4 would be sign-extended and
            // flip the upper bits of h as well.
            h ^= quint8(p[i]);
            h *= 0x100000001b3ULL;
        }
    }
};
} // namespace

// The checksum of a stamped file: the file header with the fingerprint (its checksum field left
// out), the tag table and the first page of every tag header.
quint64 headerChecksum(const QByteArray& head, int tagCount, const std::vector<QByteArray>& tagHeaders) {
    Fnv f;
    // Starts at byte 0, so the header fields in front of the fingerprint are covered too, and
    // stops before the checksum, which cannot cover itself.
    f.add(head.constData(), FpOffset + FpChecksum);
    f.add(head.constData() + FpOffset + FpTagHashes, 8 * qsizetype(tagCount));
    f.add(head.constData() + TagTableOffset, TagEntryLength * qsizetype(tagCount));
    // The pages count in the order given. readHeaderWith and writeFingerprint both pass the list
    // filled in tag table order; another order would give another checksum.
    for (const QByteArray& h : tagHeaders)
        f.add(h.constData(), h.size());
    return f.h;
}

// Fills in the fingerprint except its checksum, which covers these bytes and so has to be computed
// after this call. head must already reach past the last tag hash, since nothing here enlarges it
// for the magic's memcpy.
void putStamp(QByteArray& head, const Stamp& stamp, const std::vector<quint64>& hashes, quint64 fileSize) {
    const Fingerprint& fp = stamp.fingerprint;
    const qsizetype o = FpOffset;
    std::memcpy(head.data() + o, FpMagic, 4);
    head[o + 4] = char(FpVersion);
    head[o + FpValid] = 1;
    put16(head, o + FpTagCount, quint32(hashes.size()));
    put64(head, o + FpDbfSize, fp.dbfSize);
    put32(head, o + FpRecordCount, fp.recordCount);
    put16(head, o + FpHeaderLength, fp.headerLength);
    put16(head, o + FpRecordLength, fp.recordLength);
    for (int i = 0; i < 3; ++i)
        head[o + FpUpdated + i] = char(fp.updated[std::size_t(i)]);
    // Signed seconds are stored as their bit pattern; the cast back in readHeaderWith restores a
    // time before 1970, so -1 stays -1.
    put64(head, o + FpMtime, quint64(fp.mtimeSec));
    put32(head, o + FpMtimeNsec, fp.mtimeNsec);
    put64(head, o + FpCtime, quint64(fp.ctimeSec));
    put32(head, o + FpCtimeNsec, fp.ctimeNsec);
    put64(head, o + FpInode, fp.inode);
    put32(head, o + FpDeleted, stamp.deletedRecords);
    // The index file's own length belongs to the stamp: readHeaderWith ignores the stamp once the
    // file has grown or shrunk.
    put64(head, o + FpMdxSize, fileSize);
    put64(head, o + FpKeyHash, stamp.keyHash);
    for (std::size_t i = 0; i < hashes.size(); ++i)
        put64(head, o + FpTagHashes + 8 * qsizetype(i), hashes[i]);
}

// Checks the file header, then each tag, then the fingerprint. tagHeader delivers one page by
// number, and a result of any other length than PageSize counts as unreadable. Damage in header or
// tags throws, while a fingerprint that does not match merely leaves the stamp unset, so the
// orders can still be read.
RawHeader readHeaderWith(const QByteArray& head, quint64 fileSize,
                         const std::function<QByteArray(quint32)>& tagHeader) {
    RawHeader raw;
    raw.head = head;
    Header& out = raw.header;
    // The fixed offsets read below all rely on head having this length.
    if (head.size() < HeaderPages * PageSize) damaged(QStringLiteral("die Datei ist zu kurz."));
    if (get8(head, 0) != 0x02) damaged(QStringLiteral("keine dBase-IV-Indexdatei."));
    const quint32 pagesPerBlock = get16(head, 20);
    const quint32 blockSize = get16(head, 22);
    // The two sizes must agree: 2 pages per block require a block size of 2 * PageSize. The entry
    // length is compared because the tag loop steps by TagEntryLength, not by the value in the
    // file.
    if (pagesPerBlock < 1 || pagesPerBlock > 64 || blockSize != pagesPerBlock * PageSize ||
        get8(head, 26) != quint32(TagEntryLength))
        damaged(QStringLiteral("der Dateikopf ist ungültig."));
    out.pagesPerBlock = pagesPerBlock;
    const quint32 tagsUsed = get16(head, 28);
    if (tagsUsed > quint32(MaxTags)) damaged(QStringLiteral("der Dateikopf nennt %1 Tags.").arg(tagsUsed));
    // Only a file shorter than its header states is refused; extra pages at the end pass.
    if (get32(head, 32) > fileSize / PageSize)
        damaged(QStringLiteral("die Datei ist kürzer als ihr Kopf angibt."));

    // Names are compared in upper case, so "Name" and "NAME" count as the same tag.
    std::set<QString> names;
    for (quint32 i = 0; i < tagsUsed; ++i) {
        const qsizetype e = TagTableOffset + qsizetype(i) * TagEntryLength;
        TagHeader tag;
        // The name field holds 11 bytes and needs no NUL when full. Anything behind the first NUL
        // is leftover and cut off: "ABC", NUL, "XY" gives ABC.
        QByteArray rawName = head.mid(e + 4, 11);
        rawName.truncate(rawName.indexOf('\0') < 0 ? rawName.size() : rawName.indexOf('\0'));
        tag.name = QString::fromLatin1(rawName.trimmed());
        if (tag.name.isEmpty() || !names.insert(tag.name.toUpper()).second)
            damaged(QStringLiteral("der Tag Nr. %1 hat keinen oder einen doppelten Namen.").arg(i + 1));
        tag.headerPage = get32(head, e);
        // The whole block must lie inside the file, not just its first page. The 64-bit product
        // keeps a huge page number from wrapping round to a small offset.
        if (tag.headerPage < quint32(HeaderPages) ||
            quint64(tag.headerPage) * PageSize + blockSize > fileSize)
            damaged(QStringLiteral("beim Tag %1 liegt die Seite %2 ausserhalb der Datei.")
                        .arg(tag.name, QString::number(tag.headerPage)));
        const QByteArray h = tagHeader(tag.headerPage);
        if (h.size() != PageSize)
            damaged(QStringLiteral("der Kopf des Tags %1 kann nicht gelesen werden.").arg(tag.name));
        tag.root = get32(h, 0);
        tag.keyType = char(get8(h, 9));
        tag.keyLength = int(get16(h, 12));
        tag.keysPerBlock = get16(h, 14);
        tag.itemLength = get16(h, 18);
        const bool typeKnown = tag.keyType == 'C' || tag.keyType == 'N' || tag.keyType == 'D';
        // An item is 4 bytes of record or page number and then the key, so a key of 10 bytes needs
        // at least 14. A block holds 8 bytes, the items and a last 4-byte page number, hence the
        // 12: 36 items of 28 bytes take 1020 and fit a block of 1024, 37 do not.
        // OrderReader::enter relies on this to stay inside the block.
        if (!typeKnown || tag.keyLength < 1 || tag.itemLength < quint32(tag.keyLength) + 4 ||
            tag.keysPerBlock < 1 || tag.keysPerBlock * tag.itemLength + 12 > blockSize)
            damaged(QStringLiteral("der Kopf des Tags %1 ist ungültig.").arg(tag.name));
        QByteArray expression = h.mid(24, MaxExpressionLength);
        expression.truncate(expression.indexOf('\0') < 0 ? expression.size() : expression.indexOf('\0'));
        tag.expression = expression.trimmed();
        if (tag.expression.isEmpty())
            damaged(QStringLiteral("der Tag %1 hat keinen Schlüsselausdruck.").arg(tag.name));
        out.tags.push_back(std::move(tag));
        raw.tagHeaderPages.push_back(h);
    }

    const qsizetype o = FpOffset;
    // The magic alone decides ours, so a file whose fingerprint was voided keeps it and
    // writeFingerprint can stamp it again.
    out.ours = std::memcmp(head.constData() + o, FpMagic, 4) == 0;
    // All conditions must hold before a field of the stamp is used. The checksum comes last, once
    // the cheap comparisons have passed; a single changed byte in the pages it covers leaves the
    // file without a stamp.
    if (out.ours && get8(head, o + 4) == quint32(FpVersion) && get8(head, o + FpValid) == 1 &&
        get16(head, o + FpTagCount) == tagsUsed && get64(head, o + FpMdxSize) == fileSize &&
        get64(head, o + FpChecksum) == headerChecksum(head, int(tagsUsed), raw.tagHeaderPages)) {
        Stamp stamp;
        Fingerprint& fp = stamp.fingerprint;
        fp.dbfSize = get64(head, o + FpDbfSize);
        fp.recordCount = get32(head, o + FpRecordCount);
        fp.headerLength = quint16(get16(head, o + FpHeaderLength));
        fp.recordLength = quint16(get16(head, o + FpRecordLength));
        for (int i = 0; i < 3; ++i)
            fp.updated[std::size_t(i)] = quint8(get8(head, o + FpUpdated + i));
        fp.mtimeSec = qint64(get64(head, o + FpMtime));
        fp.mtimeNsec = get32(head, o + FpMtimeNsec);
        fp.ctimeSec = qint64(get64(head, o + FpCtime));
        fp.ctimeNsec = get32(head, o + FpCtimeNsec);
        fp.inode = get64(head, o + FpInode);
        stamp.deletedRecords = get32(head, o + FpDeleted);
        stamp.keyHash = get64(head, o + FpKeyHash);
        out.stamp = stamp;
        // Filled only together with the stamp: without a valid one tagHashes stays empty, whatever
        // tags lists.
        for (quint32 i = 0; i < tagsUsed; ++i)
            out.tagHashes.push_back(get64(head, o + FpTagHashes + 8 * qsizetype(i)));
    }
    return raw;
}

} // namespace format

using namespace format;

namespace {

// The caller hands over the error code, because closing the file or building the message could
// change errno first.
[[noreturn]] void ioError(const QString& path, int err) {
    throw TableError(QStringLiteral("Die Indexdatei %1 kann nicht geschrieben werden: %2")
                         .arg(QDir::toNativeSeparators(path), text::systemFehler(err)));
}

// Reads exactly n bytes or returns false, at the end of the file as well as on an error. A short
// read goes on where it stopped: 200 of 512 bytes leave 312 to read at off + 200. buf may be
// partly filled on failure.
bool preadFull(const FileAccess& io, int fd, char* buf, std::size_t n, quint64 off) {
    while (n > 0) {
        const ssize_t r = io.pread(fd, buf, n, off_t(off));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        buf += r;
        n -= std::size_t(r);
        off += quint64(r);
    }
    return true;
}

RawHeader readRawHeader(const FileAccess& io, int fd, quint64 fileSize) {
    QByteArray head(HeaderPages * PageSize, '\0');
    if (fileSize < quint64(head.size()) || !preadFull(io, fd, head.data(), std::size_t(head.size()), 0))
        damaged(QStringLiteral("die Datei ist zu kurz."));
    return readHeaderWith(head, fileSize, [&](quint32 page) {
        QByteArray h(PageSize, '\0');
        // The empty array fails the length check in readHeaderWith, which then names the tag in
        // its error.
        if (!preadFull(io, fd, h.data(), PageSize, quint64(page) * PageSize)) return QByteArray();
        return h;
    });
}

} // namespace

Header readHeader(int fd, quint64 fileSize, const FileAccess& io) {
    return readRawHeader(io, fd, fileSize).header;
}

// --- reading an order a leaf at a time ------------------------------------------------------

OrderReader::OrderReader(int fd, quint64 fileSize, quint32 pagesPerBlock, const TagHeader& tag,
                         const FileAccess* io)
    : m_io(io ? io : &FileAccess::system()), m_fd(fd), m_fileSize(fileSize), m_pagesPerBlock(pagesPerBlock),
      m_blockSize(pagesPerBlock * PageSize), m_tag(tag), m_used(std::size_t(fileSize / PageSize), false) {
    // The file header and this tag's own header block start out as used, so a page number in the
    // tree that leads back to them is reported as damage.
    for (quint32 p = 0; p < quint32(HeaderPages) && p < m_used.size(); ++p)
        m_used[p] = true;
    for (quint32 p = tag.headerPage; p < tag.headerPage + pagesPerBlock && p < m_used.size(); ++p)
        m_used[p] = true;
}

// Returns the block at page, from the window if it lies there completely. The pointer holds only
// until the next call that refills the window. The caller must have checked that the block lies
// inside the file, as enter does.
const char* OrderReader::block(quint32 page) {
    if (page >= m_windowPage && quint64(page) + m_pagesPerBlock <= quint64(m_windowPage) + m_windowPages)
        return m_window.data() + qsizetype(page - m_windowPage) * PageSize;
    // Sequential reads double the window, a jump starts again with one block.
    quint32 blocks = 1;
    // With 2 pages per block and a window on pages 10 and 11, asking for page 12 reads 2 blocks,
    // then page 16 reads 4, up to MaxWindowBlocks.
    if (m_windowPages > 0 && page == m_windowPage + m_windowPages)
        blocks =
            std::min<quint32>(MaxWindowBlocks, std::max<quint32>(1, m_windowPages / m_pagesPerBlock) * 2);
    const quint64 at = quint64(page) * PageSize;
    // Near the end of the file the window gets shorter, but the block asked for still fits after
    // the check in enter.
    const quint64 bytes = std::min<quint64>(quint64(blocks) * m_blockSize, m_fileSize - at);
    m_window.resize(std::size_t(bytes));
    if (!preadFull(*m_io, m_fd, m_window.data(), std::size_t(bytes), at))
        damaged(QStringLiteral("beim Tag %1 kann die Seite %2 nicht gelesen werden.")
                    .arg(m_tag.name, QString::number(page)));
    m_windowPage = page;
    m_windowPages = quint32(bytes / PageSize);
    return m_window.data();
}

// Visits one node: a leaf adds its records to out, an inner node goes on the stack for read to
// work through. The page is checked against the file before m_used is indexed with it.
void OrderReader::enter(quint32 page, std::vector<quint32>& out, std::vector<char>* keys) {
    if (m_stack.size() >= std::size_t(MaxDepth))
        damaged(QStringLiteral("der Baum des Tags %1 ist zu tief.").arg(m_tag.name));
    if (page < quint32(HeaderPages) || quint64(page) * PageSize + m_blockSize > m_fileSize)
        damaged(QStringLiteral("beim Tag %1 liegt die Seite %2 ausserhalb der Datei.")
                    .arg(m_tag.name, QString::number(page)));
    // Each page may be visited once in the life of the reader. That ends a tree that loops back on
    // itself, and blocks that overlap by a single page are caught as well.
    for (quint32 p = page; p < page + m_pagesPerBlock; ++p) {
        if (m_used[p])
            damaged(QStringLiteral("beim Tag %1 wird die Seite %2 mehrfach verwendet.")
                        .arg(m_tag.name, QString::number(page)));
        m_used[p] = true;
    }
    const char* n = block(page);
    // Assembles the number byte by byte, low byte first, since items need not start at an aligned
    // address.
    auto at = [&](quint64 off) {
        const auto* u = reinterpret_cast<const uchar*>(n + off);
        return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
    };
    const quint32 count = at(0);
    // With the limits checked in the tag's header, this keeps the reads below inside the block.
    if (count > m_tag.keysPerBlock)
        damaged(QStringLiteral("beim Tag %1 hat die Seite %2 zu viele Schlüssel.")
                    .arg(m_tag.name, QString::number(page)));
    // The 4 bytes behind the last item tell the kinds apart: 0 marks a leaf, anything else is the
    // page of one more child. An inner node with 3 keys therefore has 4 children.
    const quint32 after = at(8 + quint64(count) * m_tag.itemLength);
    if (after == 0) {
        for (quint32 k = 0; k < count; ++k) {
            const quint32 record = at(8 + quint64(k) * m_tag.itemLength);
            if (record == 0) damaged(QStringLiteral("beim Tag %1 fehlt eine Satznummer.").arg(m_tag.name));
            out.push_back(record);
            // Keys are appended without separators, keyLength bytes each, in step with out: if
            // both began empty, key i starts at i * keyLength.
            if (keys) {
                const char* key = n + 8 + quint64(k) * m_tag.itemLength + 4;
                keys->insert(keys->end(), key, key + m_tag.keyLength);
            }
        }
    } else {
        // The node is copied because reading its children refills the window that n points into.
        m_stack.push_back({std::vector<char>(n, n + m_blockSize), count + 1, 0});
    }
}

// Appends whole leaves until out holds at least want records, counting those already in it, and
// returns true at the end of the order. Under an inner root, leaves of 30 records and a want of
// 100 give 120. The position stays in m_stack, so the next call goes on with the following leaf;
// after the end a call adds nothing and returns true again.
bool OrderReader::read(std::vector<quint32>& out, std::size_t want, std::vector<char>* keys) {
    if (!m_started) {
        m_started = true;
        enter(m_tag.root, out, keys);
    }
    while (out.size() < want && !m_stack.empty()) {
        Frame& top = m_stack.back();
        if (top.next == top.count) {
            m_stack.pop_back();
            continue;
        }
        // The extra last child needs no case of its own: its page number stands where the next
        // item would begin.
        const auto* u =
            reinterpret_cast<const uchar*>(top.node.data() + 8 + qsizetype(top.next) * m_tag.itemLength);
        const quint32 child =
            quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
        // Has to come before enter, while top is still valid.
        ++top.next;
        if (child == 0) damaged(QStringLiteral("beim Tag %1 fehlt ein Seitenverweis.").arg(m_tag.name));
        enter(child, out, keys); // may reallocate the stack: top is not used afterwards
    }
    // Frames whose children are all read are done: the end is known without another call.
    while (!m_stack.empty() && m_stack.back().next == m_stack.back().count)
        m_stack.pop_back();
    return m_stack.empty();
}

// --- the fingerprint ------------------------------------------------------------------------

void invalidateFingerprint(const QString& path, const FileAccess& io) {
    const QByteArray native = QFile::encodeName(path);
    // Read first: a file without a valid fingerprint may be read-only, and is left alone.
    const int rfd = io.open(native.constData(), O_RDONLY | O_CLOEXEC, 0);
    // Without an index file there is no fingerprint to void, so this is no error.
    if (rfd < 0) {
        if (errno == ENOENT) return;
        ioError(path, errno);
    }
    char mark[FpValid + 1];
    // A file too short to hold the mark counts as having no fingerprint. Any nonzero mark is
    // cleared, although readHeaderWith accepts just 1.
    const bool valid = preadFull(io, rfd, mark, sizeof mark, FpOffset) &&
                       std::memcmp(mark, FpMagic, 4) == 0 && mark[FpValid] != 0;
    io.close(rfd);
    if (!valid) return;
    const int fd = io.open(native.constData(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) ioError(path, errno);
    // Clearing this one byte is enough to void the stamp; the magic and the tree stay as they are.
    const char off = 0;
    int err = text::allesSchreiben(
        &off, 1, [&](const char* p, size_t k, size_t) { return io.pwrite(fd, p, k, FpOffset + FpValid); });
    // Waits until the cleared mark is on disk, so that success means it will survive a crash.
    // errno is taken here, before close can change it.
    if (err == 0 && io.fdatasync(fd) != 0) err = errno;
    if (err != 0) {
        io.close(fd);
        ioError(path, err);
    }
    io.close(fd);
}

// Renews the stamp of an existing index without touching its tree or its length. tagHashes must
// follow the order of the tag table, as only their number can be compared here.
void writeFingerprint(const QString& path, const Stamp& stamp, const std::vector<quint64>& tagHashes,
                      const FileAccess& io) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = io.open(native.constData(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) ioError(path, errno);
    // Everything that throws from here on, ioError included, passes through the catch below, which
    // closes fd.
    try {
        struct stat st;
        if (::fstat(fd, &st) != 0) ioError(path, errno);
        RawHeader raw = readRawHeader(io, fd, quint64(st.st_size));
        if (!raw.header.ours || raw.header.tags.size() != tagHashes.size())
            throw TableError(QStringLiteral("Die Indexdatei %1 passt nicht zur Tabelle.")
                                 .arg(QDir::toNativeSeparators(path)));
        // The stamp first, then the checksum over it; the other way round readHeaderWith would
        // reject the result.
        putStamp(raw.head, stamp, tagHashes, quint64(st.st_size));
        put64(raw.head, FpOffset + FpChecksum,
              headerChecksum(raw.head, int(tagHashes.size()), raw.tagHeaderPages));
        // Only the fingerprint is written back, from its magic to the last tag hash; the rest of
        // raw.head served the checksum.
        const qsizetype len = FpTagHashes + 8 * qsizetype(tagHashes.size());
        int err = text::allesSchreiben(raw.head.constData() + FpOffset, std::size_t(len),
                                       [&](const char* p, size_t k, size_t bisher) {
                                           // bisher is what earlier rounds have written, so a
                                           // short write continues at the right place.
                                           return io.pwrite(fd, p, k, FpOffset + off_t(bisher));
                                       });
        if (err == 0 && io.fdatasync(fd) != 0) err = errno;
        if (err != 0) ioError(path, err);
    } catch (...) {
        io.close(fd);
        throw;
    }
    io.close(fd);
}

} // namespace tbl::mdx
