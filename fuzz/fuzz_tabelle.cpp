// Opening a table from any bytes: the input is split into a .DBF, a .DBT and an .MDX (see
// teilen()), written to a private directory, and the table is opened and walked as the programs
// do: every record's every field read in stored order and under each tag, a locate, the check
// that the repair makes, and an exclusive session that posts a change and closes. A damaged file
// may only ever give a TableError with its German message: no crash, hang, leak or sanitizer report.
//
// Input: two 4-byte little-endian lengths, then the .DBF bytes, the .DBT bytes and the rest as the
// .MDX. A length past the end takes what is there. fuzz/korpus/tabelle holds real tables so framed.
//
// Files written afresh never match a fingerprint, so the trusted open is reached another way: an
// input that begins with "VERTRAUT" damages a table that an exclusive close has just left trusted,
// in place (see vertraut()). The table's own files are untouched, so the fingerprint still matches
// them; whatever the damage, the orders after an exclusive session with a few edits must be right.
#include "fuzz/privat.h"
#include "platform/table/table.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

quint32 laenge(const uint8_t*& data, size_t& size) {
    quint32 n = 0;
    for (int i = 0; i < 4 && size > 0; ++i, ++data, --size)
        n |= quint32(*data) << (8 * i);
    return n;
}

QByteArray stueck(const uint8_t*& data, size_t& size, size_t n) {
    n = std::min(n, size);
    QByteArray b(reinterpret_cast<const char*>(data), qsizetype(n));
    data += n;
    size -= n;
    return b;
}

void schreiben(const QString& pfad, const QByteArray& bytes, bool vorhanden) {
    QFile::remove(pfad);
    if (!vorhanden) return;
    QFile f(pfad);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) std::abort();
}

// Every field of the current record, read as the views and exports read them.
void lesen(tbl::Table& t) {
    for (int i = 0; i < t.fieldCount(); ++i) {
        tbl::Field f = t.fieldByIndex(i);
        (void)f.asString();
        (void)f.isNull();
        (void)f.value();
    }
}

void walk(tbl::Table& t) {
    int n = 0;
    for (t.first(); !t.eof() && n < 2000; t.next(), ++n)
        lesen(t);
    for (t.last(); !t.bof() && n < 4000; t.prior(), ++n)
        lesen(t);
}

template <typename F> void versuchen(F f) {
    try {
        f();
    } catch (const tbl::TableError&) {
    }
}

constexpr char VertrautMarke[] = "VERTRAUT";

// Whether the order of tag follows its field: a text tag by the text (letters only, so the trimmed
// text sorts as the blank-padded key), a numeric one by the number, equal keys in record order.
bool ordnungRichtig(tbl::Table& t, const QString& tag) {
    t.setIndexName(tag);
    const tbl::Field f = t.field(tag);
    const bool zahl = f.def().type != tbl::FieldType::Character;
    QString vorText;
    double vorZahl = 0;
    tbl::Bookmark vorSatz = 0;
    for (t.first(); !t.eof(); t.next()) {
        const QString text = f.asString();
        const double z = f.asFloat();
        if (vorSatz != 0) {
            const int c = zahl ? (z < vorZahl ? -1 : (z > vorZahl ? 1 : 0)) : QString::compare(text, vorText);
            if (c < 0 || (c == 0 && t.bookmark() < vorSatz)) return false;
        }
        vorText = text;
        vorZahl = z;
        vorSatz = t.bookmark();
    }
    return true;
}

// A table left trusted by an exclusive close; then the input, three bytes at a time, names a place in
// the .MDX (two bytes, taken modulo its size) and the bits flipped there (one byte). The .MDX is
// changed through its own file, so the table's files keep their size, times and inode.
void vertraut(const uint8_t* data, size_t size) {
    QTemporaryDir& dir = privatesVerzeichnis();
    const QString pfad = dir.filePath(QStringLiteral("V.DBF"));
    const QString mdxPfad = dir.filePath(QStringLiteral("V.MDX"));
    const QStringList tags = {QStringLiteral("NAME"), QStringLiteral("NUMMER"), QStringLiteral("WERT")};
    tbl::createTable(pfad,
                     {{QStringLiteral("NAME"), tbl::FieldType::Character, 12, 0},
                      {QStringLiteral("NUMMER"), tbl::FieldType::Numeric, 6, 0},
                      {QStringLiteral("WERT"), tbl::FieldType::Float, 20, 17}},
                     {{tags[0], tags[0]}, {tags[1], tags[1]}, {tags[2], tags[2]}});
    {
        tbl::Table t;
        t.setFileName(pfad);
        t.open(tbl::OpenMode::Exclusive);
        static const char* namen[] = {"Meier", "Huber", "Keller", "Frei", "Graf", "Moser", "Roth"};
        for (int i = 0; i < 150; ++i) {
            t.append();
            t.field(QStringLiteral("NAME"))
                .setAsString(QString::fromLatin1(namen[(i * 5) % 7]) + QChar(u'A' + (i * 7) % 26));
            t.field(QStringLiteral("NUMMER")).setAsInteger((i * 37) % 101);
            t.field(QStringLiteral("WERT")).setAsFloat(((i * 53) % 97) / 8.0);
            t.post();
        }
        t.close();
    }
    const int fd = ::open(QFile::encodeName(mdxPfad).constData(), O_RDWR | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size <= 0) std::abort();
    for (; size >= 3; data += 3, size -= 3) {
        const off_t wo = off_t((quint32(data[0]) | quint32(data[1]) << 8) % quint32(st.st_size));
        unsigned char b = 0;
        if (::pread(fd, &b, 1, wo) != 1) std::abort();
        b ^= data[2];
        if (::pwrite(fd, &b, 1, wo) != 1) std::abort();
    }
    ::close(fd);

    versuchen([&] {
        tbl::Table t;
        t.setFileName(pfad);
        t.open(tbl::OpenMode::ReadOnly);
        for (const QString& tag : tags) {
            t.setIndexName(tag);
            walk(t);
        }
    });
    versuchen([&] {
        tbl::Table t;
        t.setFileName(pfad);
        t.open(tbl::OpenMode::Exclusive);
        for (int i = 0; i < 5; ++i) {
            t.gotoBookmark(tbl::Bookmark(1 + i * 29));
            t.edit();
            t.field(QStringLiteral("NAME")).setAsString(QStringLiteral("Neu%1").arg(i));
            t.field(QStringLiteral("NUMMER")).setAsInteger(i * 23);
            t.field(QStringLiteral("WERT")).setAsFloat(i * 2.51);
            t.post();
        }
        t.close();
        t.open(tbl::OpenMode::ReadOnly);
        for (const QString& tag : tags)
            if (!ordnungRichtig(t, tag)) std::abort(); // a damaged index was certified again
    });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t marke = sizeof VertrautMarke - 1;
    if (size >= marke && std::memcmp(data, VertrautMarke, marke) == 0) {
        vertraut(data + marke, size - marke);
        return 0;
    }
    QTemporaryDir& dir = privatesVerzeichnis();
    const quint32 nDbf = laenge(data, size);
    const quint32 nDbt = laenge(data, size);
    const QByteArray dbf = stueck(data, size, nDbf);
    const QByteArray dbt = stueck(data, size, nDbt);
    const QByteArray mdx = stueck(data, size, size);
    const QString pfad = dir.filePath(QStringLiteral("T.DBF"));
    schreiben(pfad, dbf, true);
    schreiben(dir.filePath(QStringLiteral("T.DBT")), dbt, !dbt.isEmpty());
    schreiben(dir.filePath(QStringLiteral("T.MDX")), mdx, !mdx.isEmpty());

    // Read as a shared session does: stored order, then every tag, then a filter and a locate.
    versuchen([&] {
        tbl::Table t;
        t.setFileName(pfad);
        t.open(tbl::OpenMode::Shared);
        walk(t);
        const QStringList tags = t.tagNames();
        for (const QString& tag : tags) {
            versuchen([&] {
                t.setIndexName(tag);
                walk(t);
            });
        }
        for (tbl::Bookmark b = 1; b <= t.physicalRecordCount() && b < 200; ++b)
            for (int i = 0; i < t.fieldCount(); ++i)
                versuchen([&] { (void)t.recordValue(b, i); });
        if (t.fieldCount() > 0) {
            const tbl::FieldDef& f = t.fieldDefs().front();
            versuchen([&] {
                t.setFilter(QStringLiteral("%1 <> ''").arg(f.name));
                t.setFiltered(true);
                walk(t);
                t.setFiltered(false);
            });
            versuchen([&] { (void)t.locate({f.name}, {QStringLiteral("A")}); });
            versuchen([&] { (void)t.locate({f.name}, {1}, {true, true}); });
        }
        t.close();
    });

    // An exclusive session: the full check of the index, one changed record, one new one, the
    // close that writes the .MDX and its fingerprint; then the table opens again.
    versuchen([&] {
        tbl::Table t;
        t.setFileName(pfad);
        t.open(tbl::OpenMode::Exclusive);
        (void)t.indexWasRebuilt();
        t.first();
        if (!t.eof() && t.fieldCount() > 0) {
            t.edit();
            versuchen([&] { t.fieldByIndex(0).setAsString(QStringLiteral("Zürcher")); });
            t.post();
        }
        t.append();
        for (int i = 0; i < t.fieldCount(); ++i)
            versuchen([&] { t.fieldByIndex(i).setAsString(QStringLiteral("1")); });
        t.post();
        t.close();
        t.open(tbl::OpenMode::Shared);
        walk(t);
        for (const QString& tag : t.tagNames()) {
            t.setIndexName(tag);
            walk(t);
        }
        t.close();
    });
    return 0;
}
