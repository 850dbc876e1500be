// Opening a table from any bytes: the input is split into a .DBF, a .DBT and an .MDX (see
// teilen()), written to a private directory, and the table is opened and walked as the programs
// do: every record's every field read in stored order and under each tag, a locate, the check
// that the repair makes, and an exclusive session that posts a change and closes. A damaged file
// may only ever give a TableError with its German message: no crash, hang, leak or sanitizer report.
//
// Input: two 4-byte little-endian lengths, then the .DBF bytes, the .DBT bytes and the rest as the
// .MDX. A length past the end takes what is there. fuzz/korpus/tabelle holds real tables so framed.
#include "fuzz/privat.h"
#include "platform/table/table.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <cstring>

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

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
