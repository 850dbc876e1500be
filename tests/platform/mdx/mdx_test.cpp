// The .MDX module on its own: numeric key bytes and order, the B-tree read back by our parser and
// by Perl XBase's index_dump, and damaged files rejected without crash or endless loop.
#include "platform/table/mdx.h"
#include "platform/table/table.h"
#include "tests/common/testutil.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace tbl;

namespace {

// Spaced, upper-case hex, so that a failed comparison prints the key bytes in the form the table
// in KnownBytes uses.
QByteArray hex(const QByteArray& b) {
    return b.toHex(' ').toUpper();
}

// Reads a little-endian number: the loop starts at the highest byte and shifts it up, so 10 02 00
// 00 gives 0x210. There is no range check, so the caller must know that four bytes lie at the
// offset.
quint32 get32(const QByteArray& b, qsizetype off) {
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(b[off + i]);
    return v;
}

// The counterpart of get32: overwrites four bytes in place, lowest byte first, and leaves the size
// alone. The tests use it to damage page numbers and counts, so the offset must lie inside the
// file.
void put32(QByteArray& b, qsizetype off, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b[off + i] = char((v >> (8 * i)) & 0xFF);
}

// A character tag whose keys are "K" + a running number, given to records in a scrambled order so
// that the record order of the tag differs from the stored order.
mdx::TagKeys charTag(const QString& name, int count, int keyLength = 50) {
    // The factor 7919 is prime, so the record numbers are a permutation of 1 to count as long as
    // count is no multiple of 7919. With count 3 the keys K000000, K000001 and K000002 get the
    // records 1, 3 and 2.
    mdx::TagKeys tag;
    tag.name = name;
    tag.expression = "NAME+VORNAME";
    tag.keyLength = keyLength;
    for (int i = 0; i < count; ++i) {
        // The zero padding makes byte order agree with the running number: K000009 sorts before
        // K000010. Past 999999 the digits would outgrow the padding and the entries would no
        // longer be ascending.
        QByteArray key = "K" + QByteArray::number(i).rightJustified(6, '0');
        // leftJustified pads but does not cut, so a key length below 7 would give keys longer than
        // the tag declares.
        key = key.leftJustified(keyLength, ' ');
        tag.entries.emplace_back(key, quint32((i * 7919) % count + 1));
    }
    return tag;
}

// Numeric keys in ascending order around zero, with the record numbers running downwards, so a
// reader that returned records in stored order would be noticed.
mdx::TagKeys numericTag(const QString& name, int count) {
    mdx::TagKeys tag;
    tag.name = name;
    tag.expression = "STARTNUM";
    tag.keyType = 'N';
    tag.keyLength = 12;
    // The integer division centres the values on zero and the half keeps zero itself out: count 2
    // gives -0.5 for record 2 and 0.5 for record 1.
    for (int i = 0; i < count; ++i)
        tag.entries.emplace_back(mdx::numericKey(i - count / 2 + 0.5), quint32(count - i));
    return tag;
}

// The expected answer of a read: the record numbers in the order of the tag's keys.
std::vector<quint32> recordsOf(const mdx::TagKeys& tag) {
    std::vector<quint32> out;
    for (const auto& e : tag.entries)
        out.push_back(e.second);
    return out;
}

// Page of the tag header of tag number i (0-based) and the root page behind it.
quint32 tagHeaderPage(const QByteArray& file, int i) {
    // The tag table starts at byte 544 with 32 bytes per tag, and an entry begins with the page
    // number of its tag header.
    return get32(file, 544 + 32 * i);
}
quint32 rootPage(const QByteArray& file, int i) {
    // Page numbers count units of 512 bytes, so they are multiplied up to a byte offset; the tag
    // header starts with the number of its root page. The product is taken in qsizetype because a
    // 32-bit one could overflow with a damaged page number.
    return get32(file, qsizetype(tagHeaderPage(file, i)) * 512);
}

mdx::Stamp someStamp() {
    // The fields differ from one another, so two swapped fields show up on reading back. The inode
    // and the key hash need more than 32 bits, which catches a value cut short on its way to disk.
    mdx::Stamp s;
    s.fingerprint.dbfSize = 123456789;
    s.fingerprint.recordCount = 4321;
    s.fingerprint.headerLength = 641;
    s.fingerprint.recordLength = 343;
    s.fingerprint.updated = {125, 12, 17};
    s.fingerprint.mtimeSec = 1765987654;
    s.fingerprint.mtimeNsec = 123456789;
    s.fingerprint.ctimeSec = 1765987655;
    s.fingerprint.ctimeNsec = 987654321;
    s.fingerprint.inode = 0x123456789ULL;
    s.deletedRecords = 17;
    s.keyHash = 0xFEDCBA9876543210ULL;
    return s;
}

void writeTo(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // ASSERT_TRUE leaves this helper alone, not the test that called it. Truncate matters because
    // the tests write files of different lengths to one path, and old bytes at the end would
    // change the file's size.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The header of a file as the table reads it from disk.
mdx::Header headerOf(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) throw TableError(QStringLiteral("kein Zugriff"));
    // The descriptor has to be closed on both ways out: the tests on damaged files expect
    // readHeader to throw, many times over in one process.
    try {
        mdx::Header h = mdx::readHeader(fd, quint64(st.st_size));
        ::close(fd);
        return h;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

// Every tag's order through the leaf reader, in steps of the given size.
std::vector<std::vector<quint32>> ordersByReader(const QString& path, std::size_t step) {
    // One descriptor serves the header and the trees of all tags, and the result has one order per
    // tag, in the sequence of the header's tag list.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) throw TableError(QStringLiteral("kein Zugriff"));
    std::vector<std::vector<quint32>> out;
    try {
        const mdx::Header h = mdx::readHeader(fd, quint64(st.st_size));
        for (const mdx::TagHeader& tag : h.tags) {
            mdx::OrderReader reader(fd, quint64(st.st_size), h.pagesPerBlock, tag);
            std::vector<quint32> order;
            // The second argument is the total size wanted, not an increment, hence order.size() +
            // step. The reader appends to the vector and returns true once the tree is at its end.
            while (!reader.read(order, order.size() + step)) {
                // A file cannot hold more entries than bytes, so a longer order means the walk
                // goes in circles. The text lacks the word "beschädigt", so RejectsDamagedFiles
                // does not take this stop for a proper rejection.
                if (order.size() > std::size_t(st.st_size)) throw TableError(QStringLiteral("endlos"));
            }
            out.push_back(std::move(order));
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return out;
}

} // namespace

// Fixes the stored form of numeric keys byte by byte, since other programs read the same files.
// Zero and minus zero stand side by side because they must give the same bytes.
TEST(MdxNumericKey, KnownBytes) {
    const struct {
        double value;
        const char* bytes;
    } cases[] = {
        {3, "35 05 30"},     {12, "36 09 12"},
        {-0.25, "34 89 25"}, {0, "34 01"},
        {-0.0, "34 01"},     {1234.5, "38 15 12 34 50"},
        {100, "37 0D 10"},   {0.05, "33 05 50"},
        {-7, "35 85 70"},    {0.999999, "34 19 99 99 99"},
    };
    for (const auto& c : cases) {
        QByteArray expected = QByteArray::fromHex(QByteArray(c.bytes).replace(' ', ""));
        // The table lists the leading bytes; what remains of the 12 must be zero. For 3 that is 35
        // 05 30 and nine zero bytes.
        expected.append(QByteArray(12 - expected.size(), '\0'));
        EXPECT_EQ(hex(mdx::numericKey(c.value)), hex(expected)) << c.value;
    }
}

TEST(MdxNumericKey, OrdersLikeTheValues) {
    // The list must stay strictly ascending, as the loops below take the index for the order. 0.3
    // and 0.30000000000000004 are neighbouring doubles, as are 1 and its nextafter, so a key that
    // drops the last digits would make them equal.
    const double ascending[] = {-std::numeric_limits<double>::infinity(),
                                -1e200,
                                -1e10,
                                -1234.5,
                                -12,
                                -3,
                                -1,
                                -0.999999,
                                -0.25,
                                -0.001,
                                -1e-9,
                                0,
                                1e-9,
                                0.001,
                                0.05,
                                0.25,
                                0.3,
                                0.30000000000000004,
                                0.999999,
                                1,
                                std::nextafter(1.0, 2.0),
                                3,
                                9.99,
                                10,
                                12,
                                99,
                                100,
                                1234.5,
                                86399.99,
                                1e15,
                                123456789012345678.0,
                                1e200,
                                std::numeric_limits<double>::infinity()};
    const int n = int(std::size(ascending));
    for (int i = 0; i < n; ++i) {
        const QByteArray a = mdx::numericKey(ascending[i]);
        ASSERT_EQ(a.size(), 12);
        EXPECT_EQ(mdx::compareNumericKeys(a, a), 0) << ascending[i];
        // Compares all pairs, not just neighbours, and both ways round, so a comparison that is
        // wrong for one sign or one direction cannot slip through.
        for (int j = i + 1; j < n; ++j) {
            const QByteArray b = mdx::numericKey(ascending[j]);
            EXPECT_LT(mdx::compareNumericKeys(a, b), 0) << ascending[i] << " < " << ascending[j];
            EXPECT_GT(mdx::compareNumericKeys(b, a), 0) << ascending[j] << " > " << ascending[i];
        }
    }
    EXPECT_EQ(mdx::compareNumericKeys(mdx::numericKey(0.0), mdx::numericKey(-0.0)), 0);
    // A key with a leading zero digit (another writer's form of 0.05) still compares by value.
    QByteArray unnormalised = mdx::numericKey(0.0);
    // Starts from the key of zero so that the remaining nine bytes are zero. The result 34 09 05
    // differs from the first byte on from 33 05 50, the key numericKey makes for 0.05, so a plain
    // byte comparison would call them unequal.
    unnormalised[0] = char(0x34);
    unnormalised[1] = char(0x09);
    unnormalised[2] = char(0x05);
    EXPECT_EQ(mdx::compareNumericKeys(unnormalised, mdx::numericKey(0.05)), 0);
}

// Checks the raw bytes at fixed offsets instead of using mdx::parse, so that a mistake made alike
// by writer and parser still shows.
TEST(MdxBuild, HeaderAndTagTable) {
    // The names are chosen for the tree of tag names: together they give a left child, a right
    // child and a grandchild.
    const std::vector<mdx::TagKeys> tags = {charTag("NAME", 3), numericTag("STARTNUM", 2), charTag("AB", 1),
                                            charTag("ZZ", 1)};
    const QByteArray file = mdx::build("Teilnehmer", tags);
    ASSERT_EQ(file.size() % 1024, 0);
    EXPECT_EQ(quint8(file[0]), 0x02);
    EXPECT_EQ(file.mid(4, 16), QByteArray("Teilnehmer").leftJustified(16, '\0'));
    EXPECT_EQ(quint8(file[20]), 2);
    // A 16-bit little-endian block size in bytes. It has to agree with the 2 at byte 20, the pages
    // per block: 2 * 512 = 1024.
    EXPECT_EQ(quint8(file[22]) | quint8(file[23]) << 8, 1024);
    EXPECT_EQ(quint8(file[24]), 1);
    EXPECT_EQ(quint8(file[28]), 4);
    // The header repeats the file's length in pages of 512 bytes; RejectsDamagedFiles has to
    // correct this number after cutting a file when it wants a later check to be reached.
    EXPECT_EQ(get32(file, 32), quint32(file.size() / 512));
    // Binary tree on the names in creation order: NAME at the top, STARTNUM right of it,
    // AB left of it, ZZ right of STARTNUM. Entries are 1-based.
    auto links = [&](int i) {
        // Bytes 16, 17 and 18 of an entry are the left child, the right child and the parent, with
        // 0 for none.
        const qsizetype e = 544 + 32 * i;
        return QByteArray::number(quint8(file[e + 16])) + "," + QByteArray::number(quint8(file[e + 17])) +
               "," + QByteArray::number(quint8(file[e + 18]));
    };
    // NAME is entry 1: AB, entry 3, sorts before it and STARTNUM, entry 2, after it; as the top it
    // has no parent.
    EXPECT_EQ(links(0), "3,2,0");
    // ZZ sorts after NAME and then after STARTNUM, so it hangs as entry 4 on the right of entry 2.
    EXPECT_EQ(links(1), "0,4,1");
    EXPECT_EQ(links(2), "0,0,1");
    EXPECT_EQ(links(3), "0,0,2");
    EXPECT_EQ(file.mid(544 + 32 + 4, 11), QByteArray("STARTNUM").leftJustified(11, '\0'));
    EXPECT_EQ(file[544 + 32 + 20], 'N');
    // Tag header of the numeric tag.
    const qsizetype h = qsizetype(tagHeaderPage(file, 1)) * 512;
    EXPECT_EQ(file[h + 9], 'N');
    EXPECT_EQ(quint8(file[h + 12]), 12);
    // Keys per block: 12 bytes go to the eight before the first item and the four after the last
    // one. An item is a 4-byte number and the 12-byte key, so 1012 / 16 gives 63.
    EXPECT_EQ(quint8(file[h + 14]), (1024 - 12) / 16);
    EXPECT_EQ(quint8(file[h + 18]), 16);
    // The explicit length takes in the closing zero byte, so the test also sees that the
    // expression is terminated.
    EXPECT_EQ(file.mid(h + 24, 9), QByteArray("STARTNUM\0", 9));
}

TEST(MdxBuild, RoundTripSmallAndMultiLevel) {
    // 18 keys of 56-byte items fill one leaf exactly; 19 need two leaves and a root; 10000 need
    // three levels. The numeric tag has 63 keys per block.
    for (int count : {0, 1, 18, 19, 63, 64, 400, 10000}) {
        SCOPED_TRACE(count);
        // Three key lengths in one file give three item sizes, so a reader that carried one tag's
        // layout over to the next would return a wrong order.
        const std::vector<mdx::TagKeys> tags = {charTag("NAMEVOR", count), numericTag("STARTNUM", count),
                                                charTag("VEREIN", count, 75)};
        const QByteArray file = mdx::build("Teilnehmer", tags);
        const std::vector<mdx::TagInfo> back = mdx::parse(file);
        ASSERT_EQ(back.size(), tags.size());
        for (std::size_t i = 0; i < tags.size(); ++i) {
            EXPECT_EQ(back[i].name, tags[i].name);
            EXPECT_EQ(back[i].expression, tags[i].expression);
            EXPECT_EQ(back[i].keyType, tags[i].keyType);
            EXPECT_EQ(back[i].keyLength, tags[i].keyLength);
            EXPECT_EQ(back[i].recordOrder, recordsOf(tags[i]));
        }
    }
}

TEST(MdxBuild, SeparatorsAreTheHighestKeyOfTheLeftChild) {
    const mdx::TagKeys tag = charTag("NAMEVOR", 10000);
    const QByteArray file = mdx::build("T", {tag});
    // Walk down the leftmost path: every separator equals the last key of its child's subtree.
    std::function<QByteArray(quint32)> highest = [&](quint32 page) -> QByteArray {
        const qsizetype n = qsizetype(page) * 512;
        const quint32 count = get32(file, n);
        // The number behind the last item tells the two kinds of block apart: 0 in a leaf, the
        // page of the rightmost child in an interior node. An item of this tag takes 56 bytes, its
        // 54 bytes rounded up.
        const quint32 after = get32(file, n + 8 + qsizetype(count) * 56);
        // The last key of a leaf, behind the 4-byte record number of its item. A count of 0 would
        // wrap round here, so the tag must not be empty.
        if (after == 0) return file.mid(n + 8 + qsizetype(count - 1) * 56 + 4, 50);
        // The recursion goes into the child of each item, and the return below into the last
        // child, so the separators of the whole tree get checked.
        for (quint32 k = 0; k < count; ++k) {
            const quint32 child = get32(file, n + 8 + qsizetype(k) * 56);
            EXPECT_EQ(file.mid(n + 8 + qsizetype(k) * 56 + 4, 50), highest(child)) << "page " << page;
        }
        // The rightmost child has no separator of its own; its highest key is the highest of this
        // node as well.
        return highest(after);
    };
    EXPECT_EQ(highest(rootPage(file, 0)), tag.entries.back().first);
    // Leaves are well filled: 10000 keys at 18 a leaf need 556 leaves, and the file holds
    // the header, the tag header, the leaves and a few interior nodes.
    EXPECT_LE(file.size() / 1024, 2 + 1 + 556 + 40);
}

// An independent reader as judge: it needs index_dump on the path, and a missing program fails the
// test instead of skipping it.
TEST(MdxBuild, PerlIndexDumpListsEveryRecordInKeyOrder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<mdx::TagKeys> tags = {charTag("NAMEVOR", 5000), numericTag("STARTNUM", 3000),
                                            charTag("LEER", 0)};
    QFile out(dir.filePath(QStringLiteral("T.MDX")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    const mdx::Stamp stamp = someStamp(); // the fingerprint lies where dBase readers do not look
    out.write(mdx::build("T", tags, &stamp));
    // The file must be closed before the other program opens it, as buffered bytes might not have
    // reached the disk yet.
    out.close();
    // Makes sure that the file given to Perl really carries a stamp; without it the test would say
    // nothing about the stamp being harmless to other readers.
    ASSERT_TRUE(headerOf(out.fileName()).stamp.has_value());

    int rc = -1;
    const QByteArray list = testutil::run(QStringLiteral("cd '%1' && index_dump T.MDX").arg(dir.path()), &rc);
    ASSERT_EQ(rc, 0);
    // The names are expected in alphabetical order, not in the order in which the tags were built.
    EXPECT_EQ(list, "LEER\nNAMEVOR\nSTARTNUM\n");
    for (const mdx::TagKeys& tag : tags) {
        const QByteArray dump = testutil::run(
            QStringLiteral("cd '%1' && index_dump --tag %2 T.MDX").arg(dir.path(), tag.name), &rc);
        ASSERT_EQ(rc, 0) << tag.name.toStdString();
        const QList<QByteArray> lines = dump.split('\n');
        // The dump ends in a newline, so the split leaves one empty piece at the end; the empty
        // tag LEER gives just that piece. ASSERT guards the indexing below.
        ASSERT_EQ(lines.size(), qsizetype(tag.entries.size()) + 1) << tag.name.toStdString(); // trailing ""
        for (std::size_t i = 0; i < tag.entries.size(); ++i) {
            // Each line is the raw key, a blank and the record number.
            const QByteArray& line = lines[qsizetype(i)];
            ASSERT_EQ(line, tag.entries[i].first + " " + QByteArray::number(tag.entries[i].second))
                << tag.name.toStdString() << " line " << i;
        }
    }
}

TEST(MdxBuild, RejectsWhatItCannotWrite) {
    mdx::TagKeys wrongLength = charTag("NAME", 2);
    // The second key is now 49 bytes long while the tag still declares 50.
    wrongLength.entries[1].first.chop(1);
    mdx::TagKeys noRecord = charTag("NAME", 2);
    // Record numbers start at 1, so an entry for record 0 points to nothing.
    noRecord.entries[0].second = 0;
    // Twelve characters, one more than the 11 bytes a tag entry has for the name.
    mdx::TagKeys longName = charTag("VIEL_ZU_LANG", 1);
    std::vector<mdx::TagKeys> tooMany;
    // The table runs from byte 544 to the end of the 2048-byte header, and 1504 / 32 leaves room
    // for 47 tags; 48 is the first number too many.
    for (int i = 0; i < 48; ++i)
        tooMany.push_back(charTag(QStringLiteral("T%1").arg(i), 1));
    for (const auto& tags : {std::vector{wrongLength}, std::vector{noRecord}, std::vector{longName},
                             std::vector{charTag("A", 1), charTag("A", 1)}, tooMany})
        EXPECT_THROW(mdx::build("T", tags), TableError);
}

// A tag name is read from the file: a damaged file's name that holds "%2" stays as it is in the
// message and does not take the page number's place.
TEST(MdxParse, TheMessageKeepsATagNameAsRead) {
    // With 2000 keys the root is an interior node, so the first number in it is a child pointer
    // and not a record number.
    const QByteArray good = mdx::build("T", {charTag("%2", 2000)});
    const quint32 root = rootPage(good, 0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("T.MDX"));
    // Two places that report a page outside the file: the tag table, read with the header, and a
    // child pointer, met while walking the tree.
    for (const auto& [what, at] : {std::pair{"tag header outside", qsizetype(544)},
                                   std::pair{"child pointer outside", qsizetype(root) * 512 + 8}}) {
        QByteArray file = good;
        // 0xFFFFFFF0 is the 4294967280 expected in the message; printed as a signed number it
        // would read -16.
        put32(file, at, 0xFFFFFFF0u);
        writeTo(path, file);
        try {
            ordersByReader(path, 100);
            ADD_FAILURE() << what << ": accepted";
        } catch (const TableError& e) {
            // Had the name been filled in first and the page after it by a second arg(), the page
            // number would have replaced the name's own %2.
            EXPECT_TRUE(
                e.message().contains(QStringLiteral("beim Tag %2 liegt die Seite 4294967280 ausserhalb")))
                << what << ": " << e.message().toStdString();
        }
    }
}

TEST(MdxParse, RejectsDamagedFiles) {
    const QByteArray good = mdx::build("T", {charTag("NAMEVOR", 2000), numericTag("STARTNUM", 500)});
    // The undamaged file must pass, or the rejections below would prove nothing about the damage.
    ASSERT_NO_THROW(mdx::parse(good));
    const quint32 root = rootPage(good, 0);
    // 2000 keys fill 112 leaves, too many for one node above them, so this child is an interior
    // node as well. The cycle case relies on that: it overwrites a child pointer in it with the
    // root.
    const quint32 firstChild = get32(good, qsizetype(root) * 512 + 8);

    const struct {
        const char* what;
        std::function<void(QByteArray&)> damage;
    } cases[] = {
        {"empty", [](QByteArray& f) { f.clear(); }},
        {"only the header", [](QByteArray& f) { f.truncate(1000); }},
        {"last block cut off", [](QByteArray& f) { f.chop(1024); }},
        {"cut inside a block, page count fixed",
         [](QByteArray& f) {
             // 700 is no multiple of 512, so the file ends inside a page. The page count is then
             // adjusted so that the mismatch with the length is not the first thing found.
             f.chop(700);
             put32(f, 32, quint32(f.size() / 512));
         }},
        {"not version 2", [](QByteArray& f) { f[0] = 0x03; }},
        {"garbage",
         [](QByteArray& f) {
             // A fixed seed gives the same garbage on each run.
             QRandomGenerator rng(7);
             for (auto& c : f)
                 c = char(rng.bounded(256));
             // The version byte is put back so that the rejection has to come from a check behind
             // the version check.
             f[0] = 0x02;
         }},
        {"tag count beyond the table", [](QByteArray& f) { f[28] = char(200); }},
        {"block size inconsistent", [](QByteArray& f) { f[22] = 1; }},
        {"tag header outside", [](QByteArray& f) { put32(f, 544, 0x7FFFFFFF); }},
        {"tag header inside the file header", [](QByteArray& f) { put32(f, 544, 1); }},
        {"root outside", [=](QByteArray& f) { put32(f, qsizetype(tagHeaderPage(f, 0)) * 512, 99999); }},
        {"root is the tag header",
         [=](QByteArray& f) { put32(f, qsizetype(tagHeaderPage(f, 0)) * 512, tagHeaderPage(f, 0)); }},
        {"child pointer outside", [=](QByteArray& f) { put32(f, qsizetype(root) * 512 + 8, 0xFFFFFFF0u); }},
        {"child points back to the root (cycle)",
         [=](QByteArray& f) { put32(f, qsizetype(firstChild) * 512 + 8, root); }},
        {"child pointer to the other tag's tree",
         [=](QByteArray& f) { put32(f, qsizetype(root) * 512 + 8, rootPage(f, 1)); }},
        {"key count too high", [=](QByteArray& f) { put32(f, qsizetype(root) * 512, 5000); }},
        {"leaf record number zero",
         [=](QByteArray& f) {
             const quint32 leaf = rootPage(f, 1); // 500 keys: the numeric root's first child is a leaf
             put32(f, qsizetype(get32(f, qsizetype(leaf) * 512 + 8)) * 512 + 8, 0);
         }},
        {"key length zero", [](QByteArray& f) { f[qsizetype(tagHeaderPage(f, 0)) * 512 + 12] = 0; }},
        {"items too long for a block",
         [](QByteArray& f) { f[qsizetype(tagHeaderPage(f, 0)) * 512 + 14] = char(200); }},
        {"unknown key type", [](QByteArray& f) { f[qsizetype(tagHeaderPage(f, 0)) * 512 + 9] = 'X'; }},
        {"duplicate tag names", [](QByteArray& f) { f.replace(544 + 32 + 4, 11, f.mid(544 + 4, 11)); }},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("T.MDX"));
    for (const auto& c : cases) {
        // Each case starts from a fresh copy, as the damages are meant to be seen one at a time.
        QByteArray file = good;
        c.damage(file);
        try {
            mdx::parse(file);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const TableError& e) {
            // The word sets damage apart from other errors of the same type, such as a file that
            // cannot be opened.
            EXPECT_TRUE(e.message().contains(QStringLiteral("beschädigt"))) << c.what;
        }
        // The same damage through the reader that walks a tree a leaf at a time.
        writeTo(path, file);
        // OrderReader walks the trees with checks of its own, so parse rejecting a file does not
        // show that the reader does too.
        try {
            ordersByReader(path, 100);
            ADD_FAILURE() << c.what << ": accepted by the leaf reader";
        } catch (const TableError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("beschädigt"))) << c.what;
        }
    }
}

TEST(MdxParse, RandomDamageNeverCrashesOrHangs) {
    // Any outcome but a crash or an endless walk is fine: a flipped key byte is not damage the
    // structure can show, so parse may accept it.
    const QByteArray good = mdx::build("T", {charTag("NAMEVOR", 3000), numericTag("STARTNUM", 700)});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("T.MDX"));
    // The fixed seed makes a failing round repeatable.
    QRandomGenerator rng(42);
    int rejected = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray file = good;
        const int flips = 1 + int(rng.bounded(8));
        for (int i = 0; i < flips; ++i) {
            // Aim most damage at the header pages and the page pointers, where it matters.
            const qsizetype at = rng.bounded(4) == 0 ? qsizetype(rng.bounded(2600))
                                                     : qsizetype(rng.bounded(quint32(file.size())));
            // The new byte may equal the old one, so a round can leave the file as it was; parse
            // then rightly accepts it.
            file[at] = char(rng.bounded(256));
        }
        try {
            // Items in this file take at least 16 bytes, so an order longer than a sixteenth of
            // the file would mean that blocks were read more than once.
            for (const mdx::TagInfo& tag : mdx::parse(file))
                EXPECT_LE(tag.recordOrder.size(), std::size_t(file.size() / 16));
        } catch (const TableError&) {
            ++rejected;
        }
        // Writing and reading a file costs more than parsing in memory, so one round in ten also
        // goes through the leaf reader, with a random step of 1 to 500.
        if (round % 10 == 0) {
            writeTo(path, file);
            try {
                for (const auto& order : ordersByReader(path, 1 + rng.bounded(500)))
                    EXPECT_LE(order.size(), std::size_t(file.size() / 16));
            } catch (const TableError&) {
            }
        }
    }
    // If no round were rejected, the damage would not be reaching the structure and the test would
    // be empty.
    EXPECT_GT(rejected, 0);
}

// A tag name read from a damaged file is text, not a pattern: "%1" and "%2" in it stay as they are
// in the message, and the page number goes where the message puts it.
TEST(MdxParse, TagNameWithPercentSignsStaysInTheMessage) {
    const QByteArray good = mdx::build("T", {charTag("N%2%1", 20)});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("T.MDX"));
    const struct {
        const char* what;
        std::function<void(QByteArray&)> damage;
        // The expected text holds the name and the page number together, so both a changed name
        // and a misplaced number are caught. The two cases use different numbers to tell their
        // messages apart.
        QString expected;
    } cases[] = {
        {"tag header outside", [](QByteArray& f) { put32(f, 544, 99999); },
         QStringLiteral("beim Tag N%2%1 liegt die Seite 99999 ausserhalb der Datei.")},
        {"root outside", [](QByteArray& f) { put32(f, qsizetype(tagHeaderPage(f, 0)) * 512, 99998); },
         QStringLiteral("beim Tag N%2%1 liegt die Seite 99998 ausserhalb der Datei.")},
    };
    for (const auto& c : cases) {
        QByteArray file = good;
        c.damage(file);
        writeTo(path, file);
        try {
            ordersByReader(path, 100);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const TableError& e) {
            EXPECT_TRUE(e.message().contains(c.expected)) << c.what << ": " << e.message().toStdString();
        }
    }
}

TEST(MdxOrderReader, ReadsEveryOrderAndOnlyWhatIsAskedFor) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("T.MDX"));
    for (int count : {0, 1, 18, 19, 10000}) {
        SCOPED_TRACE(count);
        const std::vector<mdx::TagKeys> tags = {charTag("NAMEVOR", count), numericTag("STARTNUM", count)};
        writeTo(path, mdx::build("T", tags));
        // Step 1 asks for one more record at a time, 7 does not line up with the 18 keys of a
        // leaf, and 100000 wants the whole order in one call. The result must be the same.
        for (std::size_t step : {std::size_t(1), std::size_t(7), std::size_t(100000)}) {
            const auto orders = ordersByReader(path, step);
            ASSERT_EQ(orders.size(), tags.size());
            for (std::size_t i = 0; i < tags.size(); ++i)
                EXPECT_EQ(orders[i], recordsOf(tags[i]));
        }
        // The first record costs one leaf, not the tree.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        struct stat st;
        ASSERT_EQ(::fstat(fd, &st), 0);
        const mdx::Header h = mdx::readHeader(fd, quint64(st.st_size));
        // A new reader on the first tag, whose 50-byte keys go 18 to a leaf; the checks below rest
        // on that number.
        mdx::OrderReader reader(fd, quint64(st.st_size), h.pagesPerBlock, h.tags[0]);
        std::vector<quint32> first;
        // Asking for one record reads a whole leaf. Up to 18 keys that leaf is the whole tree and
        // read reports the end; with 19 more is left and it returns false.
        EXPECT_EQ(reader.read(first, 1), count <= 18);
        EXPECT_EQ(first.empty(), count == 0);
        EXPECT_LE(first.size(), 18u) << "one leaf";
        ::close(fd);
    }
}

// The files of a few tag sets: no tag, an empty table, one record, trees of two to five levels,
// keys of their own length.
std::vector<std::pair<const char*, std::vector<mdx::TagKeys>>> streamCases() {
    // The texts are also the keys of the digest table in WritesTheBytesOfTheWholeFileBuilder, so a
    // renamed or changed case needs its entry there changed too. For LANG a block holds 1012 / 104
    // = 9 keys: 2223 leaves, then 223, 23, 3 and 1 nodes, which makes five levels.
    return {{"no tag", {}},
            {"empty table", {charTag("NAME", 0), numericTag("STARTNUM", 0)}},
            {"one record", {charTag("NAME", 1), numericTag("STARTNUM", 1)}},
            {"two levels", {charTag("NAMEVOR", 500), numericTag("STARTNUM", 300)}},
            {"five levels", {charTag("LANG", 20000, 100), numericTag("ZAHL", 70000)}},
            {"short keys", {charTag("PACKED", 3000, 20)}}};
}

// The bytes of a file without what changes from day to day: the dates of the file header and the
// tag headers, and the header checksum that covers them.
QByteArray withoutDates(QByteArray f) {
    if (f.size() < 2048) return f;
    // Overwrites with as many zero bytes as it removes, so the offsets of everything behind stay
    // valid.
    auto blank = [&](qsizetype at, int n) { f.replace(at, n, QByteArray(n, '\0')); };
    blank(1, 3);
    blank(44, 3);
    blank(48 + 80, 8);
    // The tag headers are found through the tag table, which the blanking above does not touch.
    // Byte 28 is the number of tags.
    for (int i = 0; i < quint8(f[28]); ++i)
        blank(qsizetype(tagHeaderPage(f, i)) * 512 + 257, 3);
    return f;
}

// The streamed file holds the bytes that the whole-file builder wrote before it (its digests,
// without the dates, were taken from that builder), whether it goes to memory or block by block to
// a file as the close writes it.
TEST(MdxStream, WritesTheBytesOfTheWholeFileBuilder) {
    const std::map<std::string, QByteArray> golden = {
        {"no tag", "7cdbac2d9335a2181a8610cd496a895d218daaa0"},
        {"no tag stamped", "e7a6e8fe08d6efba8d9bc8e9bced9f1fc1ff35e5"},
        {"empty table", "488b36b31f880fb7d8b3eebf624a50d8d0d9128f"},
        {"empty table stamped", "efc87bfef4e4cebbdbfd573eda15e923d0f1b247"},
        {"one record", "29fbb31f129d9f07e428cdcd29c91c767c7150b6"},
        {"one record stamped", "83a558463655df00c57dbece3aa479d2f1446837"},
        {"two levels", "0705f56b945d0eb5b60f666145d79cbeed4a8878"},
        {"two levels stamped", "6e6ce7c049518194636c52a8da5ea0c449e6bf9d"},
        {"five levels", "d1cbf4e3ec6a6c38f6e6c981b8db87a13292c78e"},
        {"five levels stamped", "634235c1d9c896565d5acdbb1448f7b9b0ba64eb"},
        {"short keys", "5059c7febe790dc29353d17058a87d9e28d13ad6"},
        {"short keys stamped", "c5dd4fd8eaf893ac942772702aae484abfb9a987"},
    };
    const mdx::Stamp stamp = someStamp();
    for (const auto& [what, tags] : streamCases()) {
        // Each tag set is built without and with a stamp. The cast gives both list elements the
        // same pointer type, which the braced list needs.
        for (const mdx::Stamp* s : {static_cast<const mdx::Stamp*>(nullptr), &stamp}) {
            const std::string name = std::string(what) + (s ? " stamped" : "");
            SCOPED_TRACE(name);
            const QByteArray whole = mdx::build("Teilnehmer", tags, s);
            // Compares against fixed digests, so a change in layout shows even if build and
            // writeStream change together. at() throws for a name that the table lacks.
            EXPECT_EQ(QCryptographicHash::hash(withoutDates(whole), QCryptographicHash::Sha1).toHex(),
                      golden.at(name));
            QByteArray file;
            int writes = 0;
            std::vector<mdx::TagSource> sources;
            for (const mdx::TagKeys& t : tags)
                sources.push_back(mdx::sourceOf(t));
            // The sink gets an offset, the data and a length, and may be called in any order of
            // offsets, so it stands in for a file written by position.
            mdx::writeStream(
                [&](quint64 at, const char* data, std::size_t n) {
                    EXPECT_LE(n, 2048u) << "a block or the header at a time";
                    // Grows the buffer with zeros up to the end of the piece; a gap that is not
                    // written later stays zero and shows in the comparison with the whole file.
                    if (qsizetype(at + n) > file.size()) file.resize(qsizetype(at + n), '\0');
                    std::memcpy(file.data() + at, data, n);
                    ++writes;
                },
                "Teilnehmer", sources, s);
            EXPECT_EQ(file, whole);
            // The header is 2048 bytes, two blocks, in a single write, and the others are one
            // write per block: a file of 5 blocks takes 4 writes. A block written twice or patched
            // later would raise the count.
            EXPECT_EQ(writes, whole.size() / 1024 - 1) << "each block once, the header pages once";
        }
    }
}

// A stamp may be believed only while the headers it was written for are unchanged. The test reads
// one back, voids it by changes to the file, then by the call made for that, and last tries a file
// that is not ours.
TEST(MdxFingerprint, ReadBackAndVoidedByAnyChangeToTheHeaders) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("T.MDX"));
    const std::vector<mdx::TagKeys> tags = {charTag("NAMEVOR", 500), numericTag("STARTNUM", 300)};
    const mdx::Stamp stamp = someStamp();
    const QByteArray good = mdx::build("T", tags, &stamp);
    writeTo(path, good);
    mdx::Header h = headerOf(path);
    EXPECT_TRUE(h.ours);
    ASSERT_TRUE(h.stamp.has_value());
    EXPECT_EQ(h.stamp->fingerprint, stamp.fingerprint);
    EXPECT_EQ(h.stamp->deletedRecords, 17u);
    EXPECT_EQ(h.stamp->keyHash, 0xFEDCBA9876543210ULL);
    // The hashes stand in the order of the tags and are the values orderHash gives for the keys
    // that were built.
    EXPECT_EQ(h.tagHashes, (std::vector<quint64>{mdx::orderHash(tags[0]), mdx::orderHash(tags[1])}));
    // A tag's hash covers its keys, not only its record numbers: one byte of one key changes it.
    for (const mdx::TagKeys& tag : tags) {
        mdx::TagKeys changed = tag;
        // The record numbers stay as they are and one bit of a key in the middle changes, so a
        // hash over the records alone would come out equal.
        changed.entries[changed.entries.size() / 2].first[3] ^= 1;
        EXPECT_NE(mdx::orderHash(changed), mdx::orderHash(tag)) << tag.name.toStdString();
    }

    const struct {
        const char* what;
        std::function<void(QByteArray&)> change;
    } cases[] = {
        {"a byte of the fingerprint", [](QByteArray& f) { f[48 + 52] = char(f[48 + 52] ^ 1); }},
        {"the key hash", [](QByteArray& f) { f[48 + 72] = char(f[48 + 72] ^ 1); }},
        {"a tag hash", [](QByteArray& f) { f[48 + 88] = char(f[48 + 88] ^ 1); }},
        {"a tag name", [](QByteArray& f) { f[544 + 4] = 'X'; }},
        {"a root page",
         [](QByteArray& f) { put32(f, qsizetype(tagHeaderPage(f, 1)) * 512, rootPage(f, 0)); }},
        {"the file longer", [](QByteArray& f) { f.append(QByteArray(1024, '\0')); }},
    };
    for (const auto& c : cases) {
        QByteArray file = good;
        c.change(file);
        writeTo(path, file);
        // The header must still read without a throw: these changes cost the file its stamp, not
        // its readability.
        EXPECT_FALSE(headerOf(path).stamp.has_value()) << c.what;
    }

    // Voided in place and stamped again in place; nothing else in the file changes.
    writeTo(path, good);
    mdx::invalidateFingerprint(path);
    EXPECT_FALSE(headerOf(path).stamp.has_value());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray voided = f.readAll();
    f.close();
    // With the comparison below this allows changes between bytes 48 and 544 and nowhere else, so
    // the tag table and the trees remain untouched.
    EXPECT_EQ(voided.left(48), good.left(48));
    EXPECT_EQ(voided.mid(544), good.mid(544));
    mdx::Stamp other = someStamp();
    // Differs from the first stamp, so reading back the old one by mistake would fail.
    other.fingerprint.mtimeNsec = 1;
    // The value for a count that is not known must survive the way to disk and back like a real
    // number.
    other.deletedRecords = mdx::UnknownCount;
    // The hashes come from the header read at the start; they still hold, as voiding the stamp did
    // not touch the keys.
    mdx::writeFingerprint(path, other, h.tagHashes);
    h = headerOf(path);
    ASSERT_TRUE(h.stamp.has_value());
    EXPECT_EQ(h.stamp->fingerprint, other.fingerprint);
    EXPECT_EQ(h.stamp->deletedRecords, mdx::UnknownCount);
    // The trees do not depend on the stamp: a file with a voided one still parses with both tags.
    EXPECT_EQ(mdx::parse(good.left(48) + voided.mid(48)).size(), 2u);

    // A file of another program gets no fingerprint written into it.
    QByteArray foreign = mdx::build("T", tags);
    // Clearing the four bytes at 48 is enough for the file to count as another program's, although
    // the rest came from our builder.
    foreign.replace(48, 4, QByteArray(4, '\0'));
    writeTo(path, foreign);
    EXPECT_FALSE(headerOf(path).ours);
    EXPECT_THROW(mdx::writeFingerprint(path, other, h.tagHashes), TableError);
    // Unlike writeFingerprint this does not throw for a foreign file; it has no stamp to void, and
    // the comparison below shows that no byte was changed.
    mdx::invalidateFingerprint(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), foreign);
}
