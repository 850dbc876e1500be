// Whether the .MDX on disk may be trusted without reading the records, and the fingerprint an
// exclusive close leaves in it (the promise is stated in table.h).
//
// At open, an .MDX whose fingerprint matches the table as it is on disk gives its tags with their
// orders read on demand (loadTrusted). The first write of a session voids the fingerprint on disk,
// synced, before any record changes (aboutToWrite). At an exclusive close the orders are checked
// against the records as they are then, cheaply through the key hash that a trusted session kept up
// to date, else with a pass over the records, and only then is a new fingerprint written.
//
// File times are only as fine as the file system keeps them (2 s on FAT, 1 s on ext2 with small
// inodes): another program's in-place change in the same tick as the fingerprint's own write
// leaves size, count and times as they were. Such a fingerprint is "racy" and vouches for nothing;
// the open checks the orders against the records once, and the next exclusive close writes a
// fingerprint that a later change can no longer hide from.
#include "platform/table/table_impl.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace tbl {

namespace {

// A file time rounded down to the file system's step (seconds, nanoseconds).
std::pair<qint64, quint32> stepDown(const struct timespec& t, qint64 step) {
    if (step <= 1) return {qint64(t.tv_sec), quint32(t.tv_nsec)};
    qint64 ns = qint64(t.tv_sec) * 1'000'000'000 + qint64(t.tv_nsec);
    ns -= ((ns % step) + step) % step;
    const qint64 sec = ns >= 0 ? ns / 1'000'000'000 : -((-ns + 999'999'999) / 1'000'000'000);
    return {sec, quint32(ns - sec * 1'000'000'000)};
}

// A file system with fine times still stamps files from a clock that ticks every few milliseconds:
// a fingerprint written in the tick of the table's last change would be racy and cost the next open
// a check of the orders. Waiting for the next tick (a few milliseconds at most, once per close)
// spares that. Not where the file system's own step is seconds: the next open checks then.
void waitPastTick(const mdx::Fingerprint& fp, qint64 step) {
    if (step > 1 || (fp.mtimeNsec == 0 && fp.ctimeNsec == 0)) return;
    const auto ns = [](qint64 sec, qint64 nsec) { return sec * 1'000'000'000 + nsec; };
    const qint64 last = std::max(ns(fp.mtimeSec, fp.mtimeNsec), ns(fp.ctimeSec, fp.ctimeNsec));
    for (int i = 0; i < 100; ++i) {
        struct timespec now;
        if (::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0 || ns(now.tv_sec, now.tv_nsec) > last) return;
        const struct timespec pause = {0, 200'000};
        ::nanosleep(&pause, nullptr);
    }
}

} // namespace

mdx::Fingerprint Table::Impl::currentPrint() const {
    mdx::Fingerprint fp;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        fp.dbfSize = ~quint64(0); // matches no fingerprint
        return fp;
    }
    fp.dbfSize = quint64(st.st_size);
    fp.recordCount = count;
    fp.headerLength = quint16(layout.headerLen);
    fp.recordLength = quint16(layout.recLen);
    // From the file, not the mapping: a table read into memory (no mapping) keeps its header as
    // it was at open.
    uchar date[3];
    try {
        preadAll(io, fd, date, 3, 1);
    } catch (const TableError&) {
        fp.dbfSize = ~quint64(0);
        return fp;
    }
    for (int i = 0; i < 3; ++i)
        fp.updated[size_t(i)] = date[i];
    // The times as the file system keeps them: a no-op where it keeps what the system reports.
    const auto [mSec, mNsec] = stepDown(st.st_mtim, trust.timeStep);
    const auto [cSec, cNsec] = stepDown(st.st_ctim, trust.timeStep);
    fp.mtimeSec = mSec;
    fp.mtimeNsec = mNsec;
    fp.ctimeSec = cSec;
    fp.ctimeNsec = cNsec;
    fp.inode = quint64(st.st_ino);
    return fp;
}

// Whether the fingerprint fp, written at `written` (the .MDX's time), describes a table whose last
// change fell into the same tick of the file system's clock or a later one: a change after the
// write could then leave the table's times as fp holds them.
bool Table::Impl::racy(const mdx::Fingerprint& fp, const struct timespec& written) const {
    qint64 step = trust.timeStep;
    // A file system that keeps whole seconds tells by its times (a nanosecond part of 0 by chance
    // is one in a billion); 2 s covers the coarsest of them.
    if (fp.mtimeNsec == 0 && fp.ctimeNsec == 0 && written.tv_nsec == 0)
        step = std::max<qint64>(step, 2'000'000'000);
    const auto tick = [step](qint64 sec, qint64 nsec) {
        const qint64 ns = sec * 1'000'000'000 + nsec;
        return ns >= 0 ? ns / step : -((-ns + step - 1) / step);
    };
    const qint64 fingerprintTick = tick(qint64(written.tv_sec), qint64(written.tv_nsec));
    return tick(fp.mtimeSec, fp.mtimeNsec) >= fingerprintTick ||
           tick(fp.ctimeSec, fp.ctimeNsec) >= fingerprintTick;
}

// The bytes of every field some tag is made of, in record order.
std::vector<KeyPart> Table::Impl::keyFieldParts() const {
    std::vector<int> fields;
    for (const Tag& t : tags)
        fields.insert(fields.end(), t.fields.begin(), t.fields.end());
    std::sort(fields.begin(), fields.end());
    fields.erase(std::unique(fields.begin(), fields.end()), fields.end());
    std::vector<KeyPart> parts;
    for (int f : fields)
        parts.push_back({layout.infos[size_t(f)].offset, layout.infos[size_t(f)].length});
    return parts;
}

quint64 Table::Impl::recordKeyHash(quint32 r, const char* data) const {
    // Each 8-byte word is mixed on its own with its place and the record number and the results
    // added up: no chain of dependent multiplications, so a pass over 100k records takes
    // milliseconds. Enough to notice what another program changed, not meant against forgery.
    auto mix = [](quint64 x) {
        x *= 0x9E3779B97F4A7C15ULL;
        x ^= x >> 32;
        return x * 0xD6E8FEB86659FD93ULL;
    };
    const quint64 salt = quint64(r) * 0xA0761D6478BD642FULL;
    quint64 h = mix(salt ^ quint8(data[0]));
    quint64 place = 0;
    for (const KeyPart& p : trust.hashParts) {
        const char* b = data + p.offset;
        int n = p.length;
        for (; n >= 8; n -= 8, b += 8) {
            quint64 w;
            std::memcpy(&w, b, 8);
            h += mix(w ^ (salt + ++place * 0xE7037ED1A0B428DBULL));
        }
        if (n > 0) {
            quint64 w = 0;
            for (int i = 0; i < n; ++i)
                w |= quint64(quint8(b[i])) << (8 * i);
            h += mix(w ^ (salt + ++place * 0xE7037ED1A0B428DBULL));
        }
    }
    return h;
}

quint64 Table::Impl::sumKeyHashes() const {
    quint64 sum = 0;
    if (useHeap) {
        for (quint32 r = 1; r <= count; ++r)
            sum += recordKeyHash(r, rec(r));
        return sum;
    }
    // Read in large pieces rather than through the mapping: a fresh session has mapped no page yet,
    // and mapping them one fault at a time costs more than copying.
    const quint32 perChunk = std::max<quint32>(1, quint32((1u << 20) / layout.recLen));
    std::vector<char> chunk(size_t(perChunk) * layout.recLen);
    for (quint32 first = 1; first <= count; first += perChunk) {
        const quint32 n = std::min(perChunk, count - first + 1);
        const off_t at = off_t(layout.headerLen) + off_t(first - 1) * off_t(layout.recLen);
        try {
            preadAll(io, fd, chunk.data(), size_t(n) * layout.recLen, at);
        } catch (const TableError&) {
            return ~trust.keyHash; // the file is shorter than its count: it cannot match
        }
        for (quint32 k = 0; k < n; ++k)
            sum += recordKeyHash(first + k, chunk.data() + size_t(k) * layout.recLen);
    }
    return sum;
}

bool Table::Impl::loadTrusted() {
    const int f = io.open(QFile::encodeName(mdxPath).constData(), O_RDONLY | O_CLOEXEC, 0);
    if (f < 0) return false;
    std::vector<Tag> list;
    quint64 stampKeyHash = 0;
    try {
        struct stat st;
        if (::fstat(f, &st) != 0) throw TableError(QString());
        const mdx::Header h = mdx::readHeader(f, quint64(st.st_size), io);
        trust.mdxOurs = h.ours;
        // Only before this session's first write: the fingerprint describes the table as others
        // left it, and only the table as it is on disk right now can match it.
        if (!h.stamp || wroteSomething || h.stamp->fingerprint != currentPrint() ||
            racy(h.stamp->fingerprint, st.st_mtim))
            throw TableError(QString());
        for (size_t i = 0; i < h.tags.size(); ++i) {
            const mdx::TagHeader& th = h.tags[i];
            Tag t;
            t.owner = this;
            t.name = th.name.toUpper();
            QString why;
            if (list.size() >= size_t(MaxTags) ||
                std::any_of(list.begin(), list.end(), [&](const Tag& o) { return o.name == t.name; }) ||
                !parseKeyExpression(QString::fromLatin1(th.expression), layout, t, &why) ||
                th.keyType != t.type || th.keyLength != t.keyLen)
                throw TableError(QString()); // not one of ours after all: checked the long way
            t.built = true;
            t.total = count;
            t.expectedHash = h.tagHashes[i];
            t.readHash = mdx::OrderHash(count);
            t.diskHashKnown = true;
            t.seen.assign(size_t(count) + 1, false);
            t.reader = std::make_unique<mdx::OrderReader>(f, quint64(st.st_size), h.pagesPerBlock, th, &io);
            list.push_back(std::move(t));
        }
        if (deletedCount < 0 && h.stamp->deletedRecords <= count) deletedCount = h.stamp->deletedRecords;
        stampKeyHash = h.stamp->keyHash;
    } catch (const TableError&) {
        io.close(f);
        return false;
    }
    if (trust.mdxFd >= 0) io.close(trust.mdxFd);
    trust.mdxFd = f;
    tags = std::move(list);
    trust.trusted = true;
    trust.fpValidOnDisk = true;
    trust.hashParts = keyFieldParts();
    trust.keyHash = stampKeyHash;
    trust.keyHashKnown = true;
    return true;
}

// Before the first write of a session: the trust in the .MDX is settled on the table as it was,
// and a fingerprint on disk is voided (and synced) before any record changes, so that neither a
// killed process nor a power loss leaves a fingerprint that matches changed records.
void Table::Impl::aboutToWrite() {
    if (trust.invalidated) return;
    // A trusted .MDX is taken now, as it will not match the table after this write; any other
    // .MDX is left unread, a write does not need it.
    if (!indexesLoaded && QFileInfo::exists(mdxPath) && loadTrusted()) indexesLoaded = true;
    mdx::invalidateFingerprint(mdxPath, io);
    trust.invalidated = true;
    trust.fpValidOnDisk = false;
    wroteSomething = true;
}

// Someone who ignores the lock may have written while the table was open: the orders are checked
// against the records as they are now, and a tag that does not match is sorted again. False when
// the file holds other records than this table knows of.
bool Table::Impl::checkOrdersAgainstRecords() {
    uchar c[4];
    try {
        preadAll(io, fd, c, 4, 4);
    } catch (const TableError&) {
        return false;
    }
    if (get32(c) != count) return false;
    std::vector<Tag*> list;
    for (Tag& t : tags) {
        mergePending(t);
        completeOrder(t);
        list.push_back(&t);
    }
    extractKeys(list);
    for (Tag& t : tags) {
        t.folded.reset(); // made from the records as this table wrote them
        if (!orderMatches(t, t.order)) {
            sortTag(t);
            mdxDirty = true;
        }
    }
    return true;
}

// A trusted session that kept its key hash: one pass over the records tells whether they hold the
// keys, deletion flags and count that this session's orders were kept for.
bool Table::Impl::keysUnchangedByOthers() {
    if (!trust.keyHashKnown) return false;
    uchar c[4];
    try {
        preadAll(io, fd, c, 4, 4);
    } catch (const TableError&) {
        return false;
    }
    return get32(c) == count && sumKeyHashes() == trust.keyHash;
}

// What the .MDX may vouch for at an exclusive close: the table as it is now on disk, with every
// order checked against it. Nothing when the table changed behind this session's back.
std::optional<mdx::Stamp> Table::Impl::prepareStamp() {
    ensureIndexes();
    if (tags.empty()) return {};
    bool quick = false;
    if (!wroteSomething) {
        if (currentPrint() != trust.openPrint) return {};
        buildTags(-1); // checks the tags that nothing has checked yet
        for (Tag& t : tags)
            completeOrder(t);
    } else if (keysUnchangedByOthers()) {
        quick = true;
    } else if (!checkOrdersAgainstRecords()) {
        return {};
    }
    updateTagFlags(); // before the stamp, which describes the file after every write
    // The records are on disk before a fingerprint says that the orders match them.
    // A failed sync leaves no fingerprint, and the close reports it: a later sync that succeeds
    // does not prove that the records of the failed one reached the disk.
    // The reason is taken before the file's name is made, which may change errno.
    if (io.fdatasync(fd) != 0) {
        const int err = errno;
        syncFailure = {tableName(), err};
        return {};
    }
    if (memo.fd >= 0 && io.fdatasync(memo.fd) != 0) {
        const int err = errno;
        syncFailure = {displayName(memo.path), err};
        return {};
    }
    mdx::Stamp stamp;
    stamp.fingerprint = currentPrint();
    if (deletedCount >= 0) stamp.deletedRecords = quint32(deletedCount);
    if (quick) {
        stamp.keyHash = trust.keyHash;
    } else {
        trust.hashParts = keyFieldParts();
        stamp.keyHash = sumKeyHashes();
    }
    waitPastTick(stamp.fingerprint, trust.timeStep);
    return stamp;
}

void Table::Impl::finishIndexes() {
    if (mode == OpenMode::Exclusive && (mdxDirty || wroteSomething || !trust.fpValidOnDisk)) {
        const bool loaded = indexesLoaded;
        ensureIndexes();
        // An .MDX that nobody used in this session and that cannot be read as it is (damaged,
        // missing, or with tags of another program) is left for the repair to see.
        if (!loaded && mdxDirty) return;
        if (const std::optional<mdx::Stamp> stamp = prepareStamp()) {
            if (mdxDirty || !trust.mdxOurs) {
                // A file of another program is only replaced when its orders had to change.
                if (mdxDirty) writeMdx(&*stamp);
                return;
            }
            // The trees on disk stay as they are. Those of a trusted load were proved by their hash
            // as they were read (or are still unread), those this session wrote have theirs; others
            // were checked against the records, but only by their record numbers: their hash is that
            // of the keys the records give, so that a leaf whose key differs is found at the next open.
            std::vector<quint64> hashes;
            for (Tag& t : tags) {
                mergePending(t);
                hashes.push_back(t.diskHashKnown ? t.expectedHash : leafHash(t));
            }
            mdx::writeFingerprint(mdxPath, *stamp, hashes, io);
            trust.fpValidOnDisk = true;
            return;
        }
    }
    if (mdxDirty) {
        ensureIndexes();
        writeMdx();
    } else if (indexesLoaded && tags.empty() && layout.mdxFlag) {
        updateTagFlags();
    }
}

} // namespace tbl
