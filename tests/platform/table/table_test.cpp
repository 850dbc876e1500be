// The table engine against its files and its cursor rules: byte layout, memos, index order under
// changes, filters, locate, locking across processes, a killed writer, stale and bad files.
#include "platform/table/mdx.h"
#include "platform/table/table.h"
#include "platform/text/cp1252.h"
#include "tests/common/testutil.h"
#include "tests/platform/mdxstempel.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

using namespace tbl;

namespace {

using testutil::dateiInhalt;
using testutil::dateiSchreiben;

// The participant layout, kept here so that the platform tests need no database code.
std::vector<FieldDef> participantFields() {
    return {
        {"NAME", FieldType::Character, 25, 0},      {"VORNAME", FieldType::Character, 25, 0},
        {"JAHRGANG", FieldType::Character, 2, 0},   {"SEX", FieldType::Character, 1, 0},
        {"KATEGORIE", FieldType::Character, 2, 0},  {"STARTNUM", FieldType::Numeric, 10, 0},
        {"VEREIN", FieldType::Character, 25, 0},    {"STRASSE", FieldType::Character, 25, 0},
        {"PLZ_ORT", FieldType::Character, 50, 0},   {"EMAIL", FieldType::Character, 50, 0},
        {"RANGLISTE", FieldType::Logical, 1, 0},    {"LISTNAME", FieldType::Character, 50, 0},
        {"BEZAHLT", FieldType::Logical, 1, 0},      {"STARTGELD", FieldType::Numeric, 6, 0},
        {"STARTZEIT", FieldType::Character, 12, 0}, {"ZIELZEIT", FieldType::Character, 12, 0},
        {"LAUFZEIT", FieldType::Character, 12, 0},  {"LAUFWERT", FieldType::Float, 20, 17},
        {"MEMO1", FieldType::Memo, 10, 0},
    };
}
std::vector<TagDef> participantTags() {
    return {{"LISTNAME", "LISTNAME"},
            {"NAME", "NAME+VORNAME"},
            {"STARTNUM", "STARTNUM"},
            {"VEREIN", "VEREIN+NAME+VORNAME"},
            {"LAUFWERT", "LAUFWERT"}};
}

struct Person {
    QString name, vorname, kat, verein, laufzeit;
    double startnum;
    double laufwert;
};

class TableTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString dbf;
    void SetUp() override {
        dbf = dir.filePath("Teilnehmer.DBF");
        createTable(dbf, participantFields(), participantTags());
    }
    static void add(Table& t, const Person& p) {
        t.append();
        t.field("NAME").setAsString(p.name);
        t.field("VORNAME").setAsString(p.vorname);
        t.field("KATEGORIE").setAsString(p.kat);
        t.field("VEREIN").setAsString(p.verein);
        t.field("LISTNAME").setAsString(p.name + " " + p.vorname);
        t.field("STARTNUM").setAsFloat(p.startnum);
        t.field("LAUFZEIT").setAsString(p.laufzeit);
        t.field("LAUFWERT").setAsFloat(p.laufwert);
        t.post();
    }
    // A small field of participants.
    void fill(Table& t) {
        const std::vector<Person> people = {
            {"Müller", "Anna", "A1", "LC Bern", "0:20:01.5", 3, 0.0139},
            {"Meier", "Hans", "A1", "TV Thun", "keine Zeit", 1, 0.999999},
            {"Zbinden", "Eva", "B", "LC Bern", "", 0, 0.999999},
            {"meier", "beat", "B", "", "aufgegeben", -1, 0.999999},
            {"Ägerter", "Urs", "A1", "TV Thun", "0:19:00.0", 2, 0.0131944},
            {"O'Neil", "Pat", "C'", "Club", "0:25:00.0", 5, 0.0173611},
        };
        for (const Person& p : people)
            add(t, p);
    }
    static QStringList names(Table& t) {
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t.field("NAME").asString();
        return out;
    }
};

// --- files ------------------------------------------------------------------------------------

TEST_F(TableTest, EveryFieldTypeRoundTripsWithNoValueKeptDistinct) {
    const QString path = dir.filePath("Alle.dbf");
    createTable(path, {{"TEXT", FieldType::Character, 10, 0},
                       {"GANZ", FieldType::Numeric, 6, 0},
                       {"WERT", FieldType::Float, 20, 17},
                       {"JA", FieldType::Logical, 1, 0},
                       {"DATUM", FieldType::Date, 8, 0},
                       {"NOTIZ", FieldType::Memo, 10, 0}});
    {
        Table t;
        t.setFileName(path);
        t.open(OpenMode::Exclusive);
        t.append();
        t.field("TEXT").setAsString("Grüsse    Bern"); // cut at 10
        t.field("GANZ").setAsInteger(-32768);
        t.field("WERT").setAsFloat(0.0123456789012345);
        t.field("JA").setAsBoolean(false);
        t.field("DATUM").setValue(QDate(2024, 5, 31));
        t.field("NOTIZ").setAsString("Zeile 1\r\nZeile 2 äöü");
        t.post();
        t.append(); // all no value
        t.post();
        t.append(); // zeros and empties, which are values
        t.field("GANZ").setAsInteger(0);
        t.field("WERT").setAsFloat(0);
        t.field("JA").setAsBoolean(false);
        t.post();
        EXPECT_THROW(t.field("GANZ").setAsInteger(1), TableError) << "writing needs edit mode";
        t.edit();
        EXPECT_THROW(t.field("GANZ").setAsInteger(1234567), TableError);
        EXPECT_THROW(t.field("WERT").setAsFloat(123.0), TableError);
        EXPECT_THROW(t.field("GANZ").setAsString("zwölf"), TableError);
        t.cancel();
    }
    Table t;
    t.setFileName(path);
    t.open(OpenMode::ReadOnly);
    ASSERT_EQ(t.recordCount(), 3);
    t.first();
    EXPECT_EQ(t.field("TEXT").asString(), "Grüsse") << "cut at the width, read without trailing blanks";
    EXPECT_EQ(t.field("GANZ").asInteger(), -32768);
    EXPECT_EQ(t.field("GANZ").value().typeId(), QMetaType::LongLong);
    EXPECT_DOUBLE_EQ(t.field("WERT").asFloat(), 0.0123456789012345);
    EXPECT_FALSE(t.field("JA").isNull());
    EXPECT_FALSE(t.field("JA").asBoolean());
    EXPECT_EQ(t.field("JA").asString(), "False");
    EXPECT_EQ(t.field("DATUM").value().toDate(), QDate(2024, 5, 31));
    EXPECT_EQ(t.field("NOTIZ").asString(), "Zeile 1\r\nZeile 2 äöü");
    t.next();
    for (const char* f : {"GANZ", "WERT", "JA", "DATUM", "NOTIZ"}) {
        EXPECT_TRUE(t.field(f).isNull()) << f;
        EXPECT_FALSE(t.field(f).value().isValid()) << f;
    }
    EXPECT_EQ(t.field("GANZ").asString(), "");
    EXPECT_FALSE(t.field("TEXT").isNull()) << "text has no separate no-value";
    t.next();
    EXPECT_FALSE(t.field("GANZ").isNull());
    EXPECT_EQ(t.field("GANZ").asString(), "0");
    EXPECT_FALSE(t.field("WERT").isNull());
    EXPECT_FALSE(t.field("JA").isNull());
}

TEST_F(TableTest, FileBytesFollowDBaseIV) {
    {
        Table t;
        t.setFileName(dbf);
        t.open(OpenMode::Exclusive);
        add(t, {"Müller", "Anna", "A1", "LC", "", 42, 0.999999});
    }
    const QByteArray b = dateiInhalt(dbf);
    EXPECT_EQ(quint8(b[0]), 0x8B);
    EXPECT_EQ(quint8(b[29]), 0x03);
    EXPECT_EQ(quint8(b[28]), 1) << "production index flag";
    EXPECT_EQ(quint8(b[4]), 1);
    const int headerLen = quint8(b[8]) | (quint8(b[9]) << 8);
    const int recLen = quint8(b[10]) | (quint8(b[11]) << 8);
    EXPECT_EQ(headerLen, 32 + 32 * 19 + 1);
    EXPECT_EQ(b.size(), headerLen + recLen + 1);
    EXPECT_EQ(b.back(), '\x1A');
    // Field flag 31: set for fields with a tag of their own (LISTNAME, STARTNUM, LAUFWERT).
    std::map<QByteArray, int> flag;
    for (int i = 0; i < 19; ++i)
        flag[b.mid(32 + 32 * i, 11).replace('\0', "")] = quint8(b[32 + 32 * i + 31]);
    EXPECT_EQ(flag["LISTNAME"], 1);
    EXPECT_EQ(flag["STARTNUM"], 1);
    EXPECT_EQ(flag["LAUFWERT"], 1);
    EXPECT_EQ(flag["NAME"], 0);
    const QByteArray r = b.mid(headerLen, recLen);
    EXPECT_EQ(r.mid(1, 25), QByteArray("M\xFCller").leftJustified(25, ' '));
    EXPECT_EQ(r.mid(1 + 25 + 25 + 2 + 1 + 2, 10), QByteArray("        42"));
    EXPECT_TRUE(r.contains(" 0.99999899999999997")) << r.constData();

    QByteArray cat(32, '\0');
    createTable(dir.filePath("Kategorien.DBF"), {{"CODE", FieldType::Character, 2, 0}});
    EXPECT_EQ(quint8(dateiInhalt(dir.filePath("Kategorien.DBF"))[0]), 0x03);
    EXPECT_FALSE(QFile::exists(dir.filePath("Kategorien.DBT")));
    EXPECT_FALSE(QFile::exists(dir.filePath("Kategorien.MDX")));
}

TEST_F(TableTest, MemoSpanningBlocksIsRewrittenAndReadBack) {
    QString longText;
    for (int i = 0; i < 300; ++i)
        longText += QStringLiteral("Zeile %1 für den Sprecher: Grüezi!\r\n").arg(i);
    ASSERT_GT(longText.size(), 3 * 512);
    {
        Table t;
        t.setFileName(dbf);
        t.open(OpenMode::Exclusive);
        fill(t);
        t.first();
        t.edit();
        t.field("MEMO1").setAsString(longText);
        t.post();
        t.next();
        t.edit();
        t.field("MEMO1").setAsString("kurz");
        t.post();
        t.first();
        t.edit(); // a changed memo gets new blocks; the old text is never overwritten in place
        t.field("MEMO1").setAsString(longText + "Nachtrag");
        t.post();
        t.next();
        t.edit();
        t.field("MEMO1").clear();
        t.post();
    }
    Table t;
    t.setFileName(dbf);
    t.open(OpenMode::ReadOnly);
    t.first();
    EXPECT_EQ(t.field("MEMO1").asString(), longText + "Nachtrag");
    t.next();
    EXPECT_TRUE(t.field("MEMO1").isNull());
    const QByteArray dbt = dateiInhalt(dir.filePath("Teilnehmer.DBT"));
    EXPECT_EQ(dbt.size() % 512, 0);
    EXPECT_EQ(quint8(dbt[512]), 0xFF) << "dBase IV block signature";
}

// A damaged next-free block in the memo header (found by fuzzing) must not place the new memo
// gigabytes behind the file's end: it goes at the end, and the file grows by its blocks only.
TEST_F(TableTest, DamagedNextFreeBlockOfMemoFileAppendsAtTheEnd) {
    {
        Table t;
        t.setFileName(dbf);
        t.open(OpenMode::Exclusive);
        fill(t);
    }
    const QString dbtPath = dir.filePath("Teilnehmer.DBT");
    QByteArray dbt = dateiInhalt(dbtPath);
    const qsizetype before = dbt.size();
    dbt[0] = char(0x00), dbt[1] = char(0x00), dbt[2] = char(0xF0), dbt[3] = char(0x7F); // block 0x7FF00000
    dateiSchreiben(dbtPath, dbt);
    {
        Table t;
        t.setFileName(dbf);
        t.open(OpenMode::Exclusive);
        t.first();
        t.edit();
        t.field("MEMO1").setAsString("nach dem Schaden");
        t.post();
        t.close();
        t.open(OpenMode::ReadOnly);
        t.first();
        EXPECT_EQ(t.field("MEMO1").asString(), "nach dem Schaden");
    }
    EXPECT_EQ(QFileInfo(dbtPath).size(), before + 512);
}

TEST_F(TableTest, ReadsDBaseIIITableWithMemo) {
    // Built by hand: version 0x83, one C and one M field, memo text ended by 0x1A 0x1A.
    QByteArray h(32 + 64 + 1, '\0');
    h[0] = char(0x83);
    h[4] = 2;
    h[8] = char(h.size());
    h[10] = 1 + 5 + 10;
    h[29] = 0x02; // code page 850, as DOS programs wrote
    auto field = [&](int i, const char* name, char type, int len) {
        std::memcpy(h.data() + 32 + 32 * i, name, std::strlen(name));
        h[32 + 32 * i + 11] = type;
        h[32 + 32 * i + 16] = char(len);
    };
    field(0, "NAME", 'C', 5);
    field(1, "NOTES", 'M', 10);
    h[h.size() - 1] = 0x0D;
    QByteArray dbfBytes = h + " J\x94rg          1" + " Beat           " + "\x1A";
    dateiSchreiben(dir.filePath("alt.dbf"), dbfBytes);
    QByteArray dbt(512, '\0');
    dbt[0] = 2;
    dbt[16] = 3;
    QByteArray memo = "Text aus dBase III\x1A\x1A";
    dbt += memo.leftJustified(512, '\0');
    dateiSchreiben(dir.filePath("ALT.DBT"), dbt);

    Table t;
    t.setFileName(dir.filePath("ALT.DBF")); // names match without regard to case
    t.open(OpenMode::Shared);
    ASSERT_EQ(t.recordCount(), 2);
    EXPECT_EQ(t.field("notes").asString(), "Text aus dBase III");
    EXPECT_EQ(t.field("NAME").asString(), "Jörg");
    t.next();
    EXPECT_TRUE(t.field("NOTES").isNull());
    EXPECT_EQ(t.field("NAME").asString(), "Beat");
    t.edit(); // written back in the dBase III form
    t.field("NOTES").setAsString("neu");
    t.field("NAME").setAsString("Käthi");
    t.post();
    EXPECT_TRUE(dateiInhalt(dir.filePath("alt.dbf")).contains("K\x84thi"))
        << "written in the table's code page";
    t.close();
    t.open();
    t.last();
    EXPECT_EQ(t.field("NOTES").asString(), "neu");
    EXPECT_TRUE(t.tagNames().isEmpty());
}

TEST_F(TableTest, ResolvePathIgnoresLetterCase) {
    dateiSchreiben(dir.filePath("quorvel.ini"), "x");
    EXPECT_EQ(resolvePath(dir.path(), "Quorvel.INI"), dir.filePath("quorvel.ini"));
    EXPECT_EQ(resolvePath(dir.path(), "Fehlt.INI"), dir.filePath("Fehlt.INI"));
    EXPECT_EQ(resolvePath(dir.path(), "teilnehmer.mdx"), dir.filePath("Teilnehmer.MDX"));
    // Creating over a differently spelled existing table replaces it, never adds a twin.
    createTable(dir.filePath("TEILNEHMER.dbf"), participantFields(), participantTags());
    EXPECT_EQ(QDir(dir.path()).entryList({"*.dbf", "*.DBF"}, QDir::Files).size(), 1);
}

// --- indexes ----------------------------------------------------------------------------------

// A reference order computed from the field values alone: key, then record number.
std::vector<Bookmark> referenceOrder(Table& t, const QString& tag) {
    std::vector<std::pair<QByteArray, Bookmark>> keys;
    std::vector<std::pair<double, Bookmark>> nums;
    const bool numeric = tag == "STARTNUM" || tag == "LAUFWERT";
    QStringList parts = tag == "NAME"     ? QStringList{"NAME", "VORNAME"}
                        : tag == "VEREIN" ? QStringList{"VEREIN", "NAME", "VORNAME"}
                                          : QStringList{tag};
    for (Bookmark b = 1; b <= t.physicalRecordCount(); ++b) {
        if (t.isDeleted(b)) continue;
        if (numeric) {
            nums.push_back({t.recordValue(b, t.fieldIndex(tag)).toDouble(), b});
            continue;
        }
        QByteArray k;
        for (const QString& p : parts) {
            const int w = t.fieldDefs()[size_t(t.fieldIndex(p))].length;
            QByteArray v = t.recordValue(b, t.fieldIndex(p)).toString().toLatin1();
            k += v.leftJustified(w, ' ');
        }
        keys.push_back({k, b});
    }
    std::vector<Bookmark> out;
    std::sort(keys.begin(), keys.end());
    std::sort(nums.begin(), nums.end());
    for (auto& k : keys)
        out.push_back(k.second);
    for (auto& k : nums)
        out.push_back(k.second);
    return out;
}

TEST_F(TableTest, AllFiveTagsStayOrderedThroughAppendsEditsAndDeletes) {
    QRandomGenerator rng(4711);
    const QStringList surnames = {"Müller", "Meier",   "Ägerter", "Zbinden",
                                  "Aebi",   "Übersax", "Schmid",  "Meyer"};
    auto pick = [&](const QStringList& l) { return l[int(rng.bounded(l.size()))]; };
    {
        Table t;
        t.setFileName(dbf);
        t.open(OpenMode::Exclusive);
        t.setIndexName("NAME");
        for (int round = 0; round < 6; ++round) {
            for (int i = 0; i < 40; ++i)
                add(t, {pick(surnames), pick(surnames), "A", pick({"LC", "TV", "", "Club"}), "",
                        double(rng.bounded(30)) - 1, rng.generateDouble()});
            for (int i = 0; i < 25; ++i) { // edits of key fields, through several orders
                t.setIndexName(participantTags()[size_t(i % 5)].name);
                t.first();
                t.moveBy(int(rng.bounded(t.recordCount())));
                t.edit();
                t.field("NAME").setAsString(pick(surnames));
                t.field("VEREIN").setAsString(pick({"LC", "TV", "", "Club"}));
                t.field("STARTNUM").setAsInteger(rng.bounded(30));
                t.field("LAUFWERT").setAsFloat(i % 3 ? rng.generateDouble() : 0.999999);
                t.field("LISTNAME").setAsString(t.field("NAME").asString());
                t.post();
            }
            for (int i = 0; i < 8; ++i) {
                t.first();
                t.moveBy(int(rng.bounded(t.recordCount())));
                t.deleteRecord();
            }
            for (const TagDef& tag : participantTags()) {
                t.setIndexName(tag.name);
                EXPECT_EQ(t.visibleRecords(), referenceOrder(t, tag.name)) << tag.name.toStdString();
            }
        }
    }
    // The written .MDX is taken as it is at the next open, and gives the same orders.
    Table t;
    t.setFileName(dbf);
    t.open(OpenMode::ReadOnly);
    EXPECT_TRUE(t.indexTrusted());
    EXPECT_FALSE(t.indexWasRebuilt());
    EXPECT_EQ(t.tagNames(), QStringList({"LISTNAME", "NAME", "STARTNUM", "VEREIN", "LAUFWERT"}));
    for (const TagDef& tag : participantTags()) {
        t.setIndexName(tag.name);
        EXPECT_EQ(t.visibleRecords(), referenceOrder(t, tag.name)) << tag.name.toStdString();
    }
}

// The rows of the view (count, rowOf, recordAt) and the rows that every post and delete announce,
// in each kind of view: stored order, an index, an index with a filter, a filter alone, and an
// index read a leaf at a time from a trusted .MDX. Each announcement applied to the rows before
// gives the rows after; every other record keeps its order.
TEST_F(TableTest, RowsOfTheViewFollowEveryPostAndDelete) {
    QRandomGenerator rng(815);
    const QStringList surnames = {"Müller", "Meier", "Ägerter", "Zbinden", "Aebi", "Schmid"};
    auto pick = [&](const QStringList& l) { return l[int(rng.bounded(l.size()))]; };
    {
        Table t;
        t.setFileName(dbf);
        t.open(OpenMode::Exclusive);
        for (int i = 0; i < 120; ++i)
            add(t, {pick(surnames), pick(surnames), i % 3 ? "A" : "B", "", "", double(i), 0});
        t.first();
        t.deleteRecord(); // a deleted record before anyone asks for rows
        t.close();
    }
    Table t;
    t.setFileName(dbf);
    t.open(OpenMode::Exclusive);
    ASSERT_TRUE(t.indexTrusted());
    struct Sicht {
        const char* index;
        const char* filter;
    };
    const std::vector<Sicht> sichten = {
        {"NAME", ""}, {"", ""}, {"NAME", "KATEGORIE = 'A'"}, {"", "KATEGORIE = 'B'"}, {"STARTNUM", ""}};
    std::vector<Bookmark> rows;
    int announcements = 0;
    QObject::connect(&t, &Table::recordPosted, [&](Bookmark r, bool, int alt, int neu) {
        ++announcements;
        ASSERT_NE(alt, Table::RowUnknown);
        ASSERT_NE(neu, Table::RowUnknown);
        if (alt >= 0) {
            ASSERT_LT(alt, int(rows.size()));
            ASSERT_EQ(rows[size_t(alt)], r);
            rows.erase(rows.begin() + alt);
        }
        if (neu >= 0) rows.insert(rows.begin() + neu, r);
    });
    QObject::connect(&t, &Table::recordDeleted, [&](Bookmark r, int alt) {
        ++announcements;
        ASSERT_GE(alt, 0);
        ASSERT_EQ(rows[size_t(alt)], r);
        rows.erase(rows.begin() + alt);
    });
    const auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        const std::vector<Bookmark> v = t.visibleRecords();
        ASSERT_EQ(rows, v);
        ASSERT_EQ(t.count(), int(v.size()));
        for (size_t i = 0; i < v.size(); ++i) {
            ASSERT_EQ(t.recordAt(int(i)), v[i]);
            ASSERT_EQ(t.rowOf(v[i]), int(i));
        }
        EXPECT_EQ(t.recordAt(int(v.size())), 0u);
        EXPECT_EQ(t.recordAt(-1), 0u);
        for (Bookmark b = 1; b <= t.physicalRecordCount(); ++b)
            if (std::find(v.begin(), v.end(), b) == v.end()) {
                ASSERT_EQ(t.rowOf(b), -1) << b;
            }
    };
    for (const Sicht& s : sichten) {
        SCOPED_TRACE(std::string(s.index) + " / " + s.filter);
        t.setIndexName(s.index);
        t.setFilter(s.filter);
        t.setFiltered(*s.filter != 0);
        // The first question: the trusted order is still read a leaf at a time.
        ASSERT_EQ(t.recordAt(0), t.visibleRecords().front());
        t.count();
        rows = t.visibleRecords();
        check("at first");
        for (int i = 0; i < 30; ++i) {
            const int was = int(rng.bounded(4));
            if (was == 0) {
                add(t, {pick(surnames), pick(surnames), rng.bounded(2) ? "A" : "B", "", "", double(i), 0});
            } else if (was == 1 && t.count() > 0) {
                t.gotoBookmark(t.recordAt(int(rng.bounded(t.count()))));
                t.deleteRecord();
            } else if (t.count() > 0) {
                t.gotoBookmark(rng.bounded(2) ? t.recordAt(int(rng.bounded(t.count())))
                                              : t.recordAt(rng.bounded(2) ? 0 : t.count() - 1));
                t.edit();
                t.field("NAME").setAsString(pick(surnames) + (rng.bounded(2) ? "" : " Z"));
                t.field("STARTNUM").setAsInteger(rng.bounded(200));
                t.field("KATEGORIE").setAsString(rng.bounded(2) ? "A" : "B");
                t.post();
            }
            check("after a change");
        }
    }
    EXPECT_GT(announcements, 100);
}

TEST_F(TableTest, StaleMissingOrDamagedMdxIsRebuilt) {
    {
        Table t;
        t.setFileName(dbf);
        t.open(OpenMode::Exclusive);
        fill(t);
    }
    const QByteArray goodMdx = dateiInhalt(dir.filePath("Teilnehmer.MDX"));
    // Another tool changes a key field behind the index's back: "Zbinden" becomes "Aaa".
    QByteArray b = dateiInhalt(dbf);
    const int at = b.indexOf("Zbinden");
    ASSERT_GT(at, 0);
    b.replace(at, 7, "Aaa    ");
    dateiSchreiben(dbf, b);
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"stale", goodMdx},
        {"garbage", QByteArray(3000, '\x55')},
        {"truncated", goodMdx.left(1500)},
        {"missing", QByteArray()},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        QFile::remove(dir.filePath("Teilnehmer.MDX"));
        if (!bytes.isEmpty()) dateiSchreiben(dir.filePath("Teilnehmer.MDX"), bytes);
        Table t;
        t.setFileName(dbf);
        t.open(OpenMode::Shared);
        EXPECT_TRUE(t.indexWasRebuilt());
        if (QByteArray(what) == "stale") {
            t.setIndexName("NAME");
            EXPECT_EQ(names(t).first(), "Aaa");
            t.close();
            t.open(OpenMode::Shared); // the close wrote a fresh .MDX
            EXPECT_FALSE(t.indexWasRebuilt());
        } else {
            EXPECT_TRUE(t.tagNames().isEmpty()) << "the caller adds the tags again";
            t.close();
            t.open(OpenMode::Exclusive);
            for (const TagDef& tag : participantTags())
                t.addIndex(tag);
            t.close();
            t.open(OpenMode::Shared);
            EXPECT_FALSE(t.indexWasRebuilt());
            EXPECT_EQ(t.tagNames().size(), 5);
        }
        dateiSchreiben(dir.filePath("Teilnehmer.MDX"), goodMdx);
    }
}

// A tag from another program whose key this engine cannot keep up to date is dropped, not trusted.
TEST_F(TableTest, ForeignTagWithUnknownExpressionIsDropped) {
    {
        Table t;
        t.setFileName(dbf);
        t.open(OpenMode::Exclusive);
        fill(t);
    }
    mdx::TagKeys upper{"UNAME", "UPPER(NAME)", 'C', 25, {}};
    mdx::TagKeys name{"NAME", "NAME", 'C', 25, {}};
    for (quint32 r = 1; r <= 6; ++r)
        upper.entries.push_back({QByteArray(25, 'A'), r});
    Table probe;
    probe.setFileName(dbf);
    probe.open(OpenMode::ReadOnly);
    probe.setIndexName("NAME");
    for (Bookmark b : probe.visibleRecords())
        name.entries.push_back(
            {text::toCp1252(probe.recordValue(b, 0).toString()).leftJustified(25, ' '), b});
    probe.close();
    dateiSchreiben(dir.filePath("Teilnehmer.MDX"), mdx::build("Teilnehmer", {upper, name}));
    Table t;
    t.setFileName(dbf);
    t.open(OpenMode::Shared);
    EXPECT_EQ(t.tagNames(), QStringList{"NAME"});
    EXPECT_TRUE(t.indexWasRebuilt());
}

// --- the fingerprint of the index ---------------------------------------------------------------

// Every tag walked with first()/next() against the order the field values give; the index is
// left as it was.
void expectOrders(Table& t) {
    const QString was = t.indexName();
    for (const TagDef& tag : participantTags()) {
        t.setIndexName(tag.name);
        std::vector<Bookmark> walked;
        for (t.first(); !t.eof(); t.next())
            walked.push_back(t.bookmark());
        EXPECT_EQ(walked, referenceOrder(t, tag.name)) << tag.name.toStdString();
        EXPECT_EQ(t.recordCount(), int(walked.size())) << tag.name.toStdString();
    }
    t.setIndexName(was);
}

void editByName(Table& t, const QString& name, const char* field, const QString& value) {
    t.setIndexName("");
    ASSERT_TRUE(t.locate({"NAME"}, {name}));
    t.edit();
    t.field(field).setAsString(value);
    t.post();
}

// Which sessions leave an .MDX that the next open trusts without reading the records, and that
// the orders are right in every session, trusted or not.
TEST_F(TableTest, ExclusiveCloseLeavesAFingerprintThatTheNextOpenTrusts) {
    {
        Table t;
        t.setFileName(dbf);
        t.open(OpenMode::Exclusive);
        fill(t);
    }
    const QString mdxPath = dir.filePath("Teilnehmer.MDX");
    EXPECT_TRUE(stamped(mdxPath));
    struct Case {
        const char* what;
        OpenMode mode;
        std::function<void(Table&)> change;
        bool trustedAfter;
    };
    const std::vector<Case> cases = {
        {"read only", OpenMode::ReadOnly, [](Table& t) { expectOrders(t); }, true},
        {"shared, reading", OpenMode::Shared, [](Table& t) { expectOrders(t); }, true},
        {"exclusive, a time", OpenMode::Exclusive,
         [](Table& t) { editByName(t, "Meier", "LAUFZEIT", "0:30:00.0"); }, true},
        {"exclusive, keys of every tag", OpenMode::Exclusive,
         [](Table& t) {
             t.setIndexName("NAME");
             t.first();
             t.edit();
             t.field("NAME").setAsString("Zwahlen");
             t.field("LISTNAME").setAsString("Zwahlen Urs");
             t.field("VEREIN").setAsString("AAA");
             t.field("STARTNUM").setAsInteger(99);
             t.field("LAUFWERT").setAsFloat(0.001);
             t.post();
             EXPECT_EQ(t.field("NAME").asString(), "Zwahlen") << "the cursor moved with the record";
             t.next();
             EXPECT_EQ(t.field("NAME").asString(), "meier") << "next() goes on from its new place";
             expectOrders(t);
             ASSERT_TRUE(t.locate({"STARTNUM"}, {99}));
             EXPECT_EQ(t.field("NAME").asString(), "Zwahlen");
         },
         true},
        {"exclusive, append and delete", OpenMode::Exclusive,
         [](Table& t) {
             add(t, {"Aebi", "Ida", "B", "TV Thun", "", 7, 0.02});
             t.setIndexName("NAME");
             t.first();
             EXPECT_EQ(t.field("NAME").asString(), "Aebi");
             ASSERT_TRUE(t.locate({"NAME"}, {"Zbinden"}));
             t.deleteRecord();
             EXPECT_EQ(t.field("NAME").asString(), "Zwahlen") << "the next record in NAME order";
             expectOrders(t);
         },
         true},
        {"exclusive, a delete before any index", OpenMode::Exclusive,
         [](Table& t) {
             t.first();
             t.deleteRecord();
             EXPECT_TRUE(t.indexTrusted()) << "taken before the write";
             expectOrders(t);
         },
         true},
        {"shared, a key", OpenMode::Shared, [](Table& t) { editByName(t, "meier", "NAME", "Bachmann"); },
         false},
        {"read only after a shared writer", OpenMode::ReadOnly, [](Table& t) { expectOrders(t); }, false},
        {"exclusive, nothing changed", OpenMode::Exclusive, [](Table&) {}, true},
        {"shared, a time", OpenMode::Shared, [](Table& t) { editByName(t, "O'Neil", "LAUFZEIT", ""); },
         false},
        {"exclusive, reading", OpenMode::Exclusive, [](Table& t) { expectOrders(t); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            Table t;
            t.setFileName(dbf);
            t.open(c.mode);
            c.change(t);
        }
        Table t;
        t.setFileName(dbf);
        t.open(OpenMode::ReadOnly);
        EXPECT_EQ(t.indexTrusted(), c.trustedAfter);
        EXPECT_FALSE(t.indexWasRebuilt()) << "every session leaves right orders";
        expectOrders(t);
    }
}

// A trusted order is read as far as the cursor goes; every move, lookup and change gives what the
// field values say, deleted records skipped.
TEST_F(TableTest, TrustedOrderServesEveryMoveOfTheCursor) {
    QRandomGenerator rng(815);
    const QStringList surnames = {"Müller", "Meier", "Ägerter", "Zbinden", "Aebi", "Übersax", "Schmid"};
    const QStringList clubs = {"LC Bern", "TV Thun", "", "Club", "STV Olten"};
    auto pick = [&](const QStringList& l) { return l[int(rng.bounded(l.size()))]; };
    {
        Table t;
        t.setFileName(dbf);
        t.open(OpenMode::Exclusive);
        for (int i = 0; i < 400; ++i)
            add(t, {pick(surnames), pick(surnames), "A", pick(clubs), "", double(rng.bounded(50)),
                    rng.generateDouble()});
        for (Bookmark b = 3; b <= 400; b += 7) {
            t.gotoBookmark(b);
            t.deleteRecord();
        }
    }
    Table t;
    t.setFileName(dbf);
    t.open(OpenMode::Shared);
    ASSERT_TRUE(t.indexTrusted());
    t.setIndexName("VEREIN");
    const std::vector<Bookmark> ref = referenceOrder(t, "VEREIN");
    ASSERT_EQ(ref.size(), 400u - 57u);
    t.first();
    for (size_t i = 0; i < 30; ++i, t.next())
        ASSERT_EQ(t.bookmark(), ref[i]) << i;
    t.moveBy(-5);
    EXPECT_EQ(t.bookmark(), ref[25]);
    t.gotoBookmark(ref[200]);
    t.next();
    EXPECT_EQ(t.bookmark(), ref[201]);
    t.last();
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.bookmark(), ref.back());
    t.prior();
    EXPECT_EQ(t.bookmark(), ref[ref.size() - 2]);
    EXPECT_EQ(t.recordCount(), int(ref.size()));
    ASSERT_TRUE(t.locate({"VEREIN"}, {"STV Olten"}));
    const Bookmark firstOlten = t.bookmark();
    EXPECT_EQ(t.field("VEREIN").asString(), "STV Olten");
    t.prior();
    EXPECT_NE(t.field("VEREIN").asString(), "STV Olten") << "the first of its club";
    t.gotoBookmark(firstOlten);
    t.edit();
    t.field("VEREIN").setAsString("AAA");
    t.post();
    t.prior();
    EXPECT_EQ(t.field("VEREIN").asString(), "") << "after the records without a club now";
    t.next();
    EXPECT_EQ(t.bookmark(), firstOlten);
    t.next();
    EXPECT_EQ(t.field("VEREIN").asString(), "Club");
    expectOrders(t);
    EXPECT_FALSE(t.indexWasRebuilt());
}

// Another program changes the table behind the index's back: a changed size, time or inode
// voids the fingerprint, and the orders are checked and rebuilt.
TEST_F(TableTest, TableChangedByAnotherWriterIsCheckedAndRebuilt) {
    const QString mdxPath = dir.filePath("Teilnehmer.MDX");
    // In place, as a dBase program writes: the inode stays, and the time is set as given.
    auto editInPlace = [&](const QByteArray& from, const QByteArray& to, std::optional<timespec> mtime) {
        struct stat before;
        ASSERT_EQ(::stat(QFile::encodeName(dbf).constData(), &before), 0);
        QFile f(dbf);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qsizetype at = f.readAll().indexOf(from);
        ASSERT_GT(at, 0);
        f.seek(at);
        f.write(to.leftJustified(from.size(), ' '));
        f.close();
        const timespec times[2] = {before.st_atim, mtime ? *mtime : before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(dbf).constData(), times, 0), 0);
        struct stat after;
        ASSERT_EQ(::stat(QFile::encodeName(dbf).constData(), &after), 0);
        ASSERT_EQ(after.st_ino, before.st_ino);
        if (!mtime) {
            ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
            ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        }
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        bool rebuilt;
    };
    const std::vector<Case> cases = {
        {"key edited, time put back", [&] { editInPlace("Zbinden", "Aaa", std::nullopt); }, true},
        {"key edited, time set",
         [&] {
             editInPlace("Zbinden", "Aaa", timespec{1700000000, 0});
         },
         true},
        {"record count raised over a record written behind the last",
         [&] {
             QByteArray b = dateiInhalt(dbf);
             const int headerLen = quint8(b[8]) | (quint8(b[9]) << 8);
             const int recLen = quint8(b[10]) | (quint8(b[11]) << 8);
             QByteArray r = b.mid(headerLen, recLen);
             r.replace(1, 7, "Aaa    ");
             b.chop(1); // the end-of-file marker
             b += r + '\x1A';
             b[4] = char(quint8(b[4]) + 1);
             QFile f(dbf);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite)); // the same inode
             f.write(b);
         },
         true},
        {"copied with its files",
         [&] {
             for (const char* ext : {"DBF", "DBT", "MDX"}) {
                 const QString from = dir.filePath(QString("Teilnehmer.%1").arg(ext));
                 ASSERT_TRUE(QFile::rename(from, from + ".alt"));
                 ASSERT_TRUE(QFile::copy(from + ".alt", from));
             }
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        createTable(dbf, participantFields(), participantTags());
        {
            Table t;
            t.setFileName(dbf);
            t.open(OpenMode::Exclusive);
            fill(t);
        }
        ASSERT_TRUE(stamped(mdxPath));
        c.change();
        Table t;
        t.setFileName(dbf);
        t.open(OpenMode::ReadOnly);
        EXPECT_FALSE(t.indexTrusted());
        EXPECT_EQ(t.indexWasRebuilt(), c.rebuilt);
        if (c.rebuilt) {
            t.setIndexName("NAME");
            t.first();
            EXPECT_EQ(t.field("NAME").asString(), "Aaa");
        }
        expectOrders(t);
        t.close();
        // An exclusive session puts a fingerprint back, which the next open trusts.
        t.open(OpenMode::Exclusive);
        t.close();
        EXPECT_TRUE(stamped(mdxPath));
        t.open(OpenMode::ReadOnly);
        EXPECT_TRUE(t.indexTrusted());
        expectOrders(t);
        t.close();
        for (const char* ext : {"DBF", "DBT", "MDX"})
            QFile::remove(dir.filePath(QString("Teilnehmer.%1.alt").arg(ext)));
    }
}

// A file system whose clock ticks coarsely (FAT: 2 s, ext2 with small inodes: 1 s): another
// program's in-place key change in the tick of an exclusive close leaves the table's size, count,
// times and inode as the fingerprint holds them. A fingerprint that is not older than the table's
// last change vouches for nothing, so the open checks the orders. The coarse clock is faked
// through the file calls: its one tick spans the whole test.
TEST_F(TableTest, ChangeInTheTickOfTheCloseIsSeenOnACoarseClock) {
    FileAccess grob = FileAccess::system();
    grob.zeitraster = [](int) { return qint64(4'000'000'000'000'000'000); };
    const QString mdxPath = dir.filePath("Teilnehmer.MDX");
    {
        Table t;
        t.setFileAccess(grob);
        t.setFileName(dbf);
        t.open(OpenMode::Exclusive);
        fill(t);
    }
    ASSERT_TRUE(stamped(mdxPath));
    {
        QFile f(dbf); // in place, as a dBase program writes: same size, count and inode
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qsizetype at = f.readAll().indexOf("Zbinden");
        ASSERT_GT(at, 0);
        f.seek(at);
        f.write("Aaa    ");
    }
    Table t;
    t.setFileAccess(grob);
    t.setFileName(dbf);
    t.open(OpenMode::ReadOnly);
    EXPECT_FALSE(t.indexTrusted());
    t.setIndexName("NAME");
    t.first();
    EXPECT_EQ(t.field("NAME").asString(), "Aaa");
    expectOrders(t);
}

// A program that ignores the lock edits a key while the table is open exclusively: the close
// checks the orders against the records as they are then, before it vouches for them.
TEST_F(TableTest, ExclusiveCloseChecksWhatAnotherProgramWroteMeanwhile) {
    for (bool wrote : {false, true}) {
        SCOPED_TRACE(wrote ? "after a post" : "without a post");
        createTable(dbf, participantFields(), participantTags());
        {
            Table t;
            t.setFileName(dbf);
            t.open(OpenMode::Exclusive);
            fill(t);
        }
        {
            Table t;
            t.setFileName(dbf);
            t.open(OpenMode::Exclusive);
            ASSERT_TRUE(t.indexTrusted());
            t.setIndexName("NAME");
            if (wrote) editByName(t, "Meier", "LAUFZEIT", "0:21:00.0");
            QFile f(dbf);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            const qsizetype at = f.readAll().indexOf(wrote ? "O'Neil" : "Zbinden");
            ASSERT_GT(at, 0);
            f.seek(at);
            f.write(wrote ? "AAAAAA" : "AAAAAAA");
        }
        Table t;
        t.setFileName(dbf);
        t.open(OpenMode::ReadOnly);
        t.setIndexName("NAME");
        t.first();
        EXPECT_EQ(t.field("NAME").asString(), wrote ? "AAAAAA" : "AAAAAAA");
        expectOrders(t);
    }
}

// A writer killed after changing keys of a trusted table leaves no valid fingerprint: the next
// open checks the orders and rebuilds them.
TEST_F(TableTest, KilledWriterLeavesNoFingerprintBehind) {
    {
        Table t;
        t.setFileName(dbf);
        t.open(OpenMode::Exclusive);
        fill(t);
    }
    const QString mdxPath = dir.filePath("Teilnehmer.MDX");
    ASSERT_TRUE(stamped(mdxPath));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        int rc = 3;
        Table t;
        try {
            t.setFileName(dbf);
            t.open(OpenMode::Exclusive);
            rc = t.indexTrusted() ? 0 : 5;
            t.setIndexName("NAME");
            t.last();
            t.edit();
            t.field("NAME").setAsString("Aaa");
            t.post();
            add(t, {"Aaberg", "Ida", "A1", "LC", "", 0, 0.5});
        } catch (...) {
            rc = 4;
        }
        if (::write(fds[1], &rc, sizeof rc) != sizeof rc) ::_exit(6);
        ::pause(); // killed here, the table still open
        ::_exit(7);
    }
    ASSERT_GT(pid, 0);
    ::close(fds[1]);
    int rc = -1;
    ASSERT_EQ(::read(fds[0], &rc, sizeof rc), ssize_t(sizeof rc));
    ::close(fds[0]);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_EQ(rc, 0) << "the writer trusted the index and wrote";

    EXPECT_FALSE(stamped(mdxPath)) << "the first write voided the fingerprint on disk";
    Table t;
    t.setFileName(dbf);
    t.open(OpenMode::ReadOnly);
    EXPECT_FALSE(t.indexTrusted());
    EXPECT_TRUE(t.indexWasRebuilt());
    t.setIndexName("NAME");
    EXPECT_EQ(names(t).mid(0, 2), QStringList({"Aaa", "Aaberg"}));
    expectOrders(t);
}

// Swaps the first two record numbers in the NAME leaf of the trusted .MDX that fill() leaves, so
// that the fingerprint still matches and only reading the order finds the damage.
static void swapNameLeafRecords(const QString& mdxPath) {
    QByteArray m = dateiInhalt(mdxPath);
    auto get32 = [&](qsizetype at) {
        return quint32(quint8(m[at])) | quint32(quint8(m[at + 1])) << 8 | quint32(quint8(m[at + 2])) << 16 |
               quint32(quint8(m[at + 3])) << 24;
    };
    ASSERT_EQ(m.mid(544 + 32 + 4, 4), "NAME");
    const qsizetype leaf = qsizetype(get32(qsizetype(get32(544 + 32)) * 512)) * 512; // the root is a leaf
    ASSERT_EQ(get32(leaf), 6u);
    const int item = 56;
    const QByteArray first = m.mid(leaf + 8, 4);
    m.replace(leaf + 8, 4, m.mid(leaf + 8 + item, 4));
    m.replace(leaf + 8 + item, 4, first);
    dateiSchreiben(mdxPath, m);
    ASSERT_TRUE(stamped(mdxPath));
}

// The fingerprint vouches for the headers; a tree damaged behind them is found when its order
// is read, and the order then comes from the records.
TEST_F(TableTest, DamagedTreeBehindAValidFingerprintIsRebuilt) {
    {
        Table t;
        t.setFileName(dbf);
        t.open(OpenMode::Exclusive);
        fill(t);
    }
    const QString mdxPath = dir.filePath("Teilnehmer.MDX");
    swapNameLeafRecords(mdxPath);

    Table t;
    t.setFileName(dbf);
    t.open(OpenMode::ReadOnly);
    t.setIndexName("NAME");
    EXPECT_EQ(names(t).first(), "Meier") << "not Müller, whom the damaged leaf puts first";
    EXPECT_TRUE(t.indexWasRebuilt());
    EXPECT_FALSE(t.indexTrusted());
    expectOrders(t);
}

// The first write of a session that finds the damaged tree: the order sorted again from the
// records holds each record once, whichever write it was.
TEST_F(TableTest, FirstWriteOverADamagedTrustedTreeKeepsEachRecordOnce) {
    struct Case {
        const char* name;
        std::function<void(Table&)> write;
        int records;
    };
    const std::vector<Case> cases = {
        {"append",
         [](Table& t) {
             add(t, {"Neu", "Nina", "A1", "LC Bern", "", 7, 0.5});
         },
         7},
        {"key change",
         [](Table& t) {
             t.first();
             t.edit();
             t.field("NAME").setAsString("Zz");
             t.post();
         },
         6},
        {"delete",
         [](Table& t) {
             t.first();
             t.deleteRecord();
         },
         5},
    };
    // What the session looked at before it wrote: nothing, the first record (a part of the order
    // read), or the rows as a grid asks for them.
    const std::vector<std::pair<const char*, std::function<void(Table&)>>> looks = {
        {"nothing", [](Table&) {}},
        {"first", [](Table& t) { t.first(); }},
        {"rows", [](Table& t) { (void)t.recordAt(t.count() - 1); }},
        {"count", [](Table& t) { (void)t.count(); }},
        {"filter",
         [](Table& t) {
             t.setFilter("KATEGORIE = 'A1'");
             t.setFiltered(true);
         }},
        {"bookmark", [](Table& t) { t.gotoBookmark(3); }},
    };
    for (const auto& [look, lookAt] : looks)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " after looking at " + look);
            QFile::remove(dbf);
            QFile::remove(dir.filePath("Teilnehmer.MDX"));
            QFile::remove(dir.filePath("Teilnehmer.DBT"));
            createTable(dbf, participantFields(), participantTags());
            {
                Table t;
                t.setFileName(dbf);
                t.open(OpenMode::Exclusive);
                fill(t);
            }
            swapNameLeafRecords(dir.filePath("Teilnehmer.MDX"));
            for (int session = 0; session < 2; ++session) {
                Table t;
                t.setFileName(dbf);
                t.open(OpenMode::Exclusive);
                t.setIndexName("NAME");
                if (session == 0) {
                    lookAt(t);
                    c.write(t);
                    t.setFiltered(false);
                }
                EXPECT_EQ(t.recordCount(), c.records) << "session " << session;
                expectOrders(t);
            }
        }
}

// Bit rot in a key of a trusted leaf that leaves the keys ascending: the fingerprint's hash covers
// the keys, so the tag is sorted again from the records before the first write, and an exclusive
// session with a few edits does not certify an order that the wrong key has bent.
TEST_F(TableTest, DamagedKeyInATrustedLeafIsNotCertifiedAgain) {
    {
        Table t;
        t.setFileName(dbf);
        t.open(OpenMode::Exclusive);
        for (int i = 1; i <= 200; ++i) {
            t.append();
            t.field("NAME").setAsString(QStringLiteral("N%1").arg(i));
            t.field("STARTNUM").setAsInteger(i);
            t.field("LAUFWERT").setAsFloat(i / 8.0);
            t.post();
        }
    }
    const QString mdxPath = dir.filePath("Teilnehmer.MDX");
    ASSERT_TRUE(stamped(mdxPath));
    // The key of 6.25 (record 50) reads 6.26: still between its neighbours 6.125 and 6.375.
    QByteArray m = testutil::dateiInhalt(mdxPath);
    const QByteArray alt = mdx::numericKey(6.25), neu = mdx::numericKey(6.26);
    // The leaf's copy; a branch above may hold the same key as its separator, and keeps it.
    const qsizetype at = m.indexOf(alt);
    ASSERT_GE(at, 0);
    int differing = 0;
    for (int k = 0; k < alt.size(); ++k)
        differing += alt[k] != neu[k];
    ASSERT_EQ(differing, 1) << "one byte of the key changes";
    m.replace(at, alt.size(), neu);
    testutil::dateiSchreiben(mdxPath, m);
    ASSERT_TRUE(stamped(mdxPath));
    {
        Table t;
        t.setFileName(dbf);
        t.open(OpenMode::Exclusive);
        ASSERT_TRUE(t.indexTrusted());
        // Between the true key and the damaged one: a wrong key would place it before record 50.
        for (const char* name : {"N120", "N7"}) {
            ASSERT_TRUE(t.locate({"NAME"}, {name}));
            t.edit();
            t.field("LAUFWERT").setAsFloat(std::string(name) == "N120" ? 6.254 : 6.257);
            t.post();
        }
        EXPECT_TRUE(t.indexWasRebuilt());
    }
    Table t;
    t.setFileName(dbf);
    t.open(OpenMode::ReadOnly);
    t.setIndexName("LAUFWERT");
    double before = -1;
    for (t.first(); !t.eof(); t.next()) {
        const double v = t.field("LAUFWERT").asFloat();
        EXPECT_LE(before, v) << t.field("NAME").asString().toStdString();
        before = v;
    }
    expectOrders(t);
}

// A session that rewrote the .MDX (emptying the table) and then leaves it as it is stamps the hash
// of the trees it wrote, not of those it found: the next session trusts what is there.
TEST_F(TableTest, FingerprintAfterTheIndexWasRewrittenInTheSession) {
    {
        Table t;
        t.setFileName(dbf);
        t.open(OpenMode::Exclusive);
        fill(t);
    }
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        {
            Table t;
            t.setFileName(dbf);
            t.open(OpenMode::Exclusive);
            t.setIndexName("LISTNAME");
            t.emptyTable();
        }
        Table t;
        t.setFileName(dbf);
        t.open(OpenMode::Exclusive);
        EXPECT_TRUE(t.indexTrusted());
        t.setIndexName("LISTNAME");
        EXPECT_TRUE(t.isEmpty());
        add(t, {"Neu", "Anna", "A1", "", "", 1, 0.5});
        EXPECT_EQ(t.recordCount(), 1);
        EXPECT_FALSE(t.indexWasRebuilt());
        expectOrders(t);
        t.close();
        t.open(OpenMode::ReadOnly);
        EXPECT_TRUE(t.indexTrusted());
        EXPECT_FALSE(t.indexWasRebuilt());
        expectOrders(t);
    }
}

TEST_F(TableTest, StructureChangesNeedExclusiveUse) {
    Table t;
    t.setFileName(dbf);
    t.open(OpenMode::Shared);
    fill(t);
    EXPECT_THROW(t.emptyTable(), TableError);
    EXPECT_THROW(t.deleteIndex("NAME"), TableError);
    EXPECT_THROW(t.addIndex({"X", "NAME"}), TableError);
    t.close();
    t.open(OpenMode::Exclusive);
    t.deleteIndex("NAME");
    EXPECT_THROW(t.deleteIndex("NAME"), TableError);
    EXPECT_THROW(t.addIndex({"LISTNAME", "NAME"}), TableError) << "exists";
    EXPECT_THROW(t.addIndex({"X", "NAME+STARTNUM"}), TableError);
    EXPECT_THROW(t.addIndex({"X", "GIBTSNICHT"}), TableError);
    t.addIndex({"NAME", "NAME+VORNAME"});
    t.setIndexName("NAME");
    t.emptyTable();
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_TRUE(t.eof());
    add(t, {"Neu", "Nina", "A", "", "", 1, 0.5});
    t.close();
    t.open(OpenMode::Shared);
    EXPECT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.tagNames().size(), 5);
    EXPECT_EQ(QFileInfo(dir.filePath("Teilnehmer.DBT")).size(), 512) << "memo file emptied too";
}

// --- cursor -----------------------------------------------------------------------------------

TEST_F(TableTest, NavigationBookmarksAndEofBof) {
    Table t;
    t.setFileName(dbf);
    t.open(OpenMode::Exclusive);
    EXPECT_TRUE(t.eof());
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.bookmark(), 0u);
    fill(t);
    t.setIndexName("NAME");
    EXPECT_EQ(names(t), QStringList({"Meier", "Müller", "O'Neil", "Zbinden", "meier", "Ägerter"}))
        << "bytewise Windows-1252 order";
    t.first();
    EXPECT_TRUE(t.bof());
    EXPECT_FALSE(t.eof());
    EXPECT_EQ(t.moveBy(3), 3);
    const Bookmark b = t.bookmark();
    EXPECT_EQ(t.field("NAME").asString(), "Zbinden");
    EXPECT_EQ(t.moveBy(10), 2);
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.field("NAME").asString(), "Ägerter") << "the record stays at eof";
    t.gotoBookmark(b);
    EXPECT_EQ(t.field("NAME").asString(), "Zbinden");
    EXPECT_EQ(t.moveBy(-10), -3);
    EXPECT_TRUE(t.bof());
    t.last();
    EXPECT_TRUE(t.eof());
    t.prior();
    EXPECT_EQ(t.field("NAME").asString(), "meier");
    EXPECT_THROW(t.gotoBookmark(999), TableError);
    // Choosing an index keeps the current record.
    t.setIndexName("STARTNUM");
    EXPECT_EQ(t.field("NAME").asString(), "meier");
    t.first();
    EXPECT_EQ(t.field("STARTNUM").asInteger(), -1);
    // Deleting moves to the following record; deleted records are hidden.
    t.deleteRecord();
    EXPECT_EQ(t.field("STARTNUM").asInteger(), 0);
    EXPECT_EQ(t.recordCount(), 5);
    EXPECT_EQ(t.physicalRecordCount(), 6u);
    t.setIndexName("");
    EXPECT_EQ(t.recordCount(), 5);
    EXPECT_EQ(names(t).size(), 5);
    // Field handles outlive a close and reopen; while closed they refuse to read.
    Field name = t.field("NAME");
    t.close();
    EXPECT_THROW(name.asString(), TableError);
    t.open(OpenMode::Shared);
    EXPECT_EQ(name.asString(), "Müller");
}

// A navigator reads eof and bof when it hears of a move: they must already be those of the new
// place, also for a walk that ran to eof and goes back to the first record.
TEST_F(TableTest, AMoveIsSignalledWithTheCursorAlreadyInPlace) {
    Table t;
    t.setFileName(dbf);
    t.open(OpenMode::Exclusive);
    fill(t);
    using Stand = std::tuple<Bookmark, bool, bool>; // record, bof, eof
    const auto stand = [&] { return Stand{t.bookmark(), t.bof(), t.eof()}; };
    std::vector<Stand> gehoert;
    QObject::connect(&t, &Table::recordMoved, [&] { gehoert.push_back(stand()); });
    for (const char* index : {"", "NAME"}) {
        SCOPED_TRACE(index);
        t.setIndexName(QString::fromLatin1(index));
        const Bookmark zweiter = [&] {
            t.first();
            t.next();
            return t.bookmark();
        }();
        const std::vector<std::function<void()>> schritte = {
            [&] { t.last(); },
            [&] { t.first(); },
            [&] { t.next(); },
            [&] { t.prior(); },
            [&] {
                while (!t.eof())
                    t.next();
                t.first();
            },
            [&] { t.gotoBookmark(zweiter); },
            [&] { t.locate({"NAME"}, {"O'Neil"}); },
        };
        for (size_t i = 0; i < schritte.size(); ++i) {
            SCOPED_TRACE(i);
            gehoert.clear();
            schritte[i]();
            ASSERT_FALSE(gehoert.empty());
            EXPECT_EQ(gehoert.back(), stand());
        }
    }
}

TEST_F(TableTest, EditingStatesHooksAndMovingAwayPosts) {
    Table t;
    t.setFileName(dbf);
    t.open(OpenMode::Exclusive);
    std::vector<QString> calls;
    t.onNewRecord = [&](Table& tb) {
        calls.push_back("new");
        tb.field("LAUFWERT").setAsFloat(0.999999);
        tb.field("STARTNUM").setAsInteger(0);
    };
    t.beforePost = [&](Table& tb) {
        calls.push_back("before");
        tb.field("LISTNAME").setAsString(tb.field("NAME").asString() + " " + tb.field("VORNAME").asString());
    };
    t.afterPost = [&](Table&) { calls.push_back("after"); };
    QSignalSpy states(&t, &Table::stateChanged);
    DataSource source(&t);
    QSignalSpy sourceChanges(&source, &DataSource::dataChanged);
    QSignalSpy sourceFields(&source, &DataSource::fieldChanged);
    QSignalSpy tableFields(&t, &Table::fieldChanged);
    t.append();
    EXPECT_EQ(t.state(), State::Insert);
    EXPECT_FALSE(t.modified()) << "hook defaults alone do not count as a change";
    t.first(); // an unchanged new record is dropped when moving away
    EXPECT_EQ(t.state(), State::Browse);
    EXPECT_EQ(t.recordCount(), 0);
    t.append();
    t.field("NAME").setAsString("Muster");
    t.field("VORNAME").setAsString("Max");
    EXPECT_TRUE(t.modified());
    t.setIndexName("NAME"); // settles: the changed record is saved
    EXPECT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.field("LISTNAME").asString(), "Muster Max");
    EXPECT_DOUBLE_EQ(t.field("LAUFWERT").asFloat(), 0.999999);
    EXPECT_EQ(calls, (std::vector<QString>{"new", "new", "before", "after"}));
    t.edit();
    t.field("NAME").setAsString("Anders");
    EXPECT_EQ(t.field("NAME").asString(), "Anders") << "the buffer is read while editing";
    EXPECT_EQ(t.recordValue(t.bookmark(), t.fieldIndex("NAME")).toString(), "Anders");
    t.cancel();
    EXPECT_EQ(t.field("NAME").asString(), "Muster");
    t.edit();
    t.field("NAME").setAsString("Anders");
    t.next(); // moving away posts
    EXPECT_EQ(t.state(), State::Browse);
    t.first();
    EXPECT_EQ(t.field("LISTNAME").asString(), "Anders Max");
    // Edit on an empty view adds a record: an empty grid takes typing.
    t.setFilter("NAME = 'niemand'");
    t.setFiltered(true);
    t.edit();
    EXPECT_EQ(t.state(), State::Insert);
    t.cancel();
    EXPECT_GT(states.count(), 6);
    EXPECT_GT(sourceChanges.count(), states.count());
    EXPECT_EQ(sourceFields.count(), tableFields.count());
    EXPECT_GT(sourceFields.count(), 4);
    // A failing hook leaves the record in edit mode with nothing written.
    t.setFiltered(false);
    t.beforePost = [](Table&) { throw TableError("nein"); };
    t.edit();
    t.field("NAME").setAsString("Nie");
    EXPECT_THROW(t.post(), TableError);
    EXPECT_EQ(t.state(), State::Edit);
    t.cancel();
    EXPECT_EQ(t.field("NAME").asString(), "Anders");
}

TEST_F(TableTest, FilterSyntaxAndSwitchRule) {
    Table t;
    t.setFileName(dbf);
    t.open(OpenMode::Exclusive);
    fill(t);
    t.setIndexName("NAME");
    const std::vector<std::pair<QString, QStringList>> cases = {
        {"KATEGORIE = 'A1'", {"Meier", "Müller", "Ägerter"}},
        {"kategorie='A1' AND startnum > 1", {"Müller", "Ägerter"}},
        {"STARTNUM > 0", {"Meier", "Müller", "O'Neil", "Ägerter"}},
        {"STARTNUM > '0'", {"Meier", "Müller", "O'Neil", "Ägerter"}},
        {"STARTNUM >= '0'", {"Meier", "Müller", "O'Neil", "Zbinden", "Ägerter"}},
        {"STARTNUM < '0'", {"meier"}},
        {"LAUFZEIT > ' '", {"Meier", "Müller", "O'Neil", "meier", "Ägerter"}},
        {"LAUFZEIT <> 'keine Zeit'", {"Müller", "O'Neil", "Zbinden", "meier", "Ägerter"}},
        {"KATEGORIE = 'A1' and STARTNUM > '0' and LAUFZEIT > ' ' and LAUFZEIT <> 'keine Zeit' and "
         "LAUFZEIT <> 'aufgegeben'",
         {"Müller", "Ägerter"}},
        {"(Kategorie='A1' or Kategorie='B') and STARTNUM > '0' and LAUFZEIT > ' '",
         {"Meier", "Müller", "Ägerter"}},
        {"(Kategorie='A1' or Kategorie='C''') and STARTNUM >= '0'", {"Meier", "Müller", "O'Neil", "Ägerter"}},
        {"VEREIN = '' or VEREIN = 'Club'", {"O'Neil", "meier"}},
        {"NAME = 'Müller'", {"Müller"}},
        {"NAME = 'Müller   '", {"Müller"}},
        {"NAME = 'M'", {}},
        {"not (STARTNUM > 0)", {"Zbinden", "meier"}},
        {"RANGLISTE = 'T'", {}},
        {"", {"Meier", "Müller", "O'Neil", "Zbinden", "meier", "Ägerter"}},
    };
    t.setFiltered(true);
    for (const auto& [text, expected] : cases) {
        t.setFilter(text);
        EXPECT_EQ(names(t), expected) << text.toStdString();
        EXPECT_EQ(t.recordCount(), expected.size()) << text.toStdString();
    }
    for (const char* bad :
         {"GIBTSNICHT = 'x'", "NAME 'x'", "NAME = 'x", "NAME = 'x' and", "(NAME = 'x'", "NAME = x",
          "STARTNUM > 'abc'", "MEMO1 = 'x'", "NAME = 'x' xor NAME = 'y'", "RANGLISTE > 'T'"}) {
        EXPECT_THROW(t.checkFilter(bad), TableError) << bad;
        EXPECT_THROW(t.setFilter(bad), TableError) << bad;
    }
    EXPECT_EQ(t.filter(), "") << "a refused text leaves the filter as it was";

    // The switch rule: settle the pending record, then the first record of the new order.
    t.setFilter("KATEGORIE = 'A1'");
    t.last();
    t.edit();
    t.field("KATEGORIE").setAsString("B");
    t.setFiltered(true); // also when it is already on
    EXPECT_EQ(t.state(), State::Browse);
    EXPECT_EQ(names(t), QStringList({"Meier", "Müller"}));
    t.last();
    t.setFiltered(false);
    EXPECT_EQ(t.field("NAME").asString(), "Meier");
    EXPECT_TRUE(t.bof());
    // A filter set while off does not move the record.
    t.last();
    t.setFilter("KATEGORIE = 'B'");
    EXPECT_EQ(t.field("NAME").asString(), "Ägerter");
}

// A text set again is not parsed again, but what it was parsed against belongs to one open: the
// same text must find the field where the file open now keeps it, or be refused when it has none.
TEST_F(TableTest, FilterTextSetAgainIsCompiledForTheFileOpenNow) {
    const QString a = dir.filePath("A.DBF"), b = dir.filePath("B.DBF"), c = dir.filePath("C.DBF");
    createTable(a, {{"NAME", FieldType::Character, 10, 0}, {"SEX", FieldType::Character, 1, 0}});
    createTable(b, {{"SEX", FieldType::Character, 1, 0}, {"NAME", FieldType::Character, 10, 0}});
    createTable(c, {{"NAME", FieldType::Character, 10, 0}});
    const auto fuellen = [](const QString& pfad, const std::vector<std::pair<QString, QString>>& zeilen) {
        Table t;
        t.setFileName(pfad);
        t.open(OpenMode::Exclusive);
        for (const auto& [name, sex] : zeilen) {
            t.append();
            t.field("NAME").setAsString(name);
            if (t.hasField("SEX")) t.field("SEX").setAsString(sex);
            t.post();
        }
    };
    fuellen(a, {{"Anna", "w"}, {"Beat", "m"}});
    fuellen(b, {{"Cora", "w"}, {"Emil", "m"}, {"Dora", "w"}});
    fuellen(c, {{"Fritz", ""}});

    Table t;
    t.setFileName(a);
    t.open(OpenMode::Exclusive);
    t.setFiltered(true);
    for (int i = 0; i < 2; ++i) { // the second round takes the texts compiled in the first
        t.setFilter("SEX = 'w'");
        EXPECT_EQ(names(t), QStringList({"Anna"}));
        t.setFilter("SEX = 'm'");
        EXPECT_EQ(names(t), QStringList({"Beat"}));
    }

    // Another layout under the same object: SEX is now the first field.
    t.close();
    t.setFileName(b);
    t.open(OpenMode::Exclusive);
    EXPECT_EQ(names(t), QStringList({"Emil"})) << "the text kept across the open";
    t.setFilter("SEX = 'w'");
    EXPECT_EQ(names(t), QStringList({"Cora", "Dora"}));

    // The same text again still follows the switch rule: a pending record is settled and the
    // first record of the order becomes current.
    t.last();
    t.edit();
    t.field("NAME").setAsString("Doris");
    t.setFilter("SEX = 'w'");
    EXPECT_EQ(t.state(), State::Browse);
    EXPECT_EQ(t.field("NAME").asString(), "Cora");
    EXPECT_EQ(names(t), QStringList({"Cora", "Doris"}));

    // A file without the field: the texts compiled before are of no use.
    t.close();
    t.setFileName(c);
    t.open(OpenMode::Exclusive);
    EXPECT_THROW(t.setFilter("SEX = 'w'"), TableError);
    EXPECT_THROW(t.setFilter("SEX = 'm'"), TableError);
    t.setFilter("NAME = 'Fritz'");
    EXPECT_EQ(names(t), QStringList({"Fritz"}));
}

TEST_F(TableTest, PostOutOfFilterKeepsTheWalkGoing) {
    Table t;
    t.setFileName(dbf);
    t.open(OpenMode::Exclusive);
    fill(t);
    t.setIndexName("LISTNAME");
    t.setFilter("STARTNUM >= '0'");
    t.setFiltered(true);
    // Deactivate everybody in one walk: each record leaves the filter as it is saved.
    int visited = 0;
    for (t.first(); !t.eof(); t.next()) {
        t.edit();
        t.field("STARTNUM").setAsInteger(-1);
        t.post();
        ++visited;
    }
    EXPECT_EQ(visited, 5);
    EXPECT_EQ(t.recordCount(), 0);
    // Walking the start-number order while changing the key follows the record.
    t.setFiltered(false);
    t.setIndexName("STARTNUM");
    t.first();
    t.edit();
    t.field("STARTNUM").setAsInteger(100);
    t.post();
    EXPECT_EQ(t.field("STARTNUM").asInteger(), 100);
    EXPECT_TRUE(t.bookmark() != 0);
    t.next();
    EXPECT_TRUE(t.eof());
}

TEST_F(TableTest, LocateExactPrefixAndSeveralFields) {
    Table t;
    t.setFileName(dbf);
    t.open(OpenMode::Exclusive);
    fill(t);
    add(t, {"Meier", "Hans", "B", "", "", 7, 0.5}); // a second Hans Meier, later record
    const LocateOptions ciPrefix{true, true};
    struct Case {
        const char* index;
        QStringList fields;
        QVariantList values;
        LocateOptions opt;
        QString name;
        int startnum;
    };
    const std::vector<Case> cases = {
        {"NAME", {"NAME"}, {"Meier"}, {}, "Meier", 1},
        {"STARTNUM", {"NAME"}, {"Meier"}, {}, "Meier", 1},
        {"", {"STARTNUM"}, {5}, {}, "O'Neil", 5},
        {"NAME", {"STARTNUM"}, {"3"}, {}, "Müller", 3},
        {"STARTNUM", {"STARTNUM"}, {2.0}, {}, "Ägerter", 2},
        {"STARTNUM", {"NAME", "VORNAME"}, {"Meier", "Hans"}, {}, "Meier", 1},
        {"LAUFWERT", {"NAME", "VORNAME"}, {"Meier", "Hans"}, {}, "Meier", 7},
        {"NAME", {"NAME", "KATEGORIE"}, {"Meier", "B"}, {}, "Meier", 7},
        {"LISTNAME", {"LISTNAME"}, {"meier h"}, ciPrefix, "Meier", 1},
        {"LISTNAME", {"LISTNAME"}, {"MEIER B"}, ciPrefix, "meier", -1},
        {"NAME", {"NAME"}, {"äg"}, ciPrefix, "Ägerter", 2},
        {"NAME", {"NAME"}, {"Mei"}, {false, true}, "Meier", 1},
        {"", {"LISTNAME", "KATEGORIE"}, {"Meier H", "b"}, ciPrefix, "Meier", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields.join("+").toStdString() + " in " + c.index);
        t.setIndexName(c.index);
        t.last();
        ASSERT_TRUE(t.locate(c.fields, c.values, c.opt));
        EXPECT_EQ(t.field("NAME").asString(), c.name);
        EXPECT_EQ(t.field("STARTNUM").asInteger(), c.startnum);
        t.next(); // the position is right, not just the record
        if (!t.eof()) t.prior();
        EXPECT_EQ(t.field("STARTNUM").asInteger(), c.startnum);
    }
    t.setIndexName("NAME");
    t.first();
    const Bookmark before = t.bookmark();
    EXPECT_FALSE(t.locate({"NAME"}, {"Mei"}));
    EXPECT_FALSE(t.locate({"STARTNUM"}, {99}));
    EXPECT_FALSE(t.locate({"NAME"}, {"meier"}, {false, false}) && t.field("NAME").asString() != "meier");
    EXPECT_EQ(t.field("NAME").asString(), "meier");
    t.gotoBookmark(before);
    // Only what the filter lets through can be found.
    t.setFilter("KATEGORIE = 'B'");
    t.setFiltered(true);
    EXPECT_TRUE(t.locate({"STARTNUM"}, {7}));
    EXPECT_FALSE(t.locate({"STARTNUM"}, {1}));
    EXPECT_THROW(t.locate({"GIBTSNICHT"}, {1}), TableError);
}

// The searches served by a tag (a case-blind text through the spellings the tag holds, a number
// through its range) find what a walk of the view finds: the same record, in every order, with and
// without a filter, for texts that many spellings of one name share.
TEST_F(TableTest, SearchesThroughTagsFindWhatAWalkFinds) {
    Table t;
    t.setFileName(dbf);
    t.open(OpenMode::Exclusive);
    const QStringList letters = {"a", "A", "b", "B", "ä", "Ä", "ß", " "};
    QRandomGenerator rng(4711);
    auto word = [&](int maxLen) {
        QString w;
        const int len = 1 + int(rng.bounded(maxLen));
        for (int i = 0; i < len; ++i)
            w += letters[int(rng.bounded(qsizetype(letters.size())))];
        return w.trimmed().isEmpty() ? QStringLiteral("a") : w;
    };
    for (int i = 0; i < 400; ++i) {
        const Person p{word(3), word(2), i % 3 ? "A" : "B", word(3), "", double(rng.bounded(6)), 0};
        add(t, p);
        if (i % 37 == 5) t.deleteRecord();
    }
    auto folded = [](const QString& s) { return s.toLower(); }; // as the engine folds Windows-1252
    // Every probe of up to two letters, in both letter cases, plus the empty text.
    QStringList probes = {""};
    for (const QString& a : letters)
        for (const QString& b : QStringList{"", "a", "B", "ä", "ß"})
            if (!(a + b).trimmed().isEmpty()) probes << a + b;
    for (const char* index : {"", "LISTNAME", "NAME", "VEREIN", "STARTNUM"}) {
        for (const bool filtered : {false, true}) {
            SCOPED_TRACE(std::string(index) + (filtered ? " filtered" : ""));
            t.setIndexName(index);
            t.setFilter("KATEGORIE = 'A'");
            t.setFiltered(filtered);
            const std::vector<Bookmark> view = t.visibleRecords();
            for (const char* field : {"NAME", "VEREIN", "LISTNAME"}) {
                const int f = t.fieldIndex(field);
                for (const QString& probe : probes) {
                    for (const bool partial : {true, false}) {
                        Bookmark expected = 0;
                        for (const Bookmark b : view) {
                            const QString v = folded(t.recordValue(b, f).toString());
                            const QString p = folded(probe);
                            if (partial ? v.startsWith(p)
                                        : v == QString(p).remove(QRegularExpression(" +$"))) {
                                expected = b;
                                break;
                            }
                        }
                        const bool found =
                            t.locate({field}, {probe}, {.caseInsensitive = true, .partialKey = partial});
                        ASSERT_EQ(found ? t.bookmark() : 0, expected)
                            << field << " '" << probe.toStdString() << "' partial " << partial;
                    }
                }
            }
            for (int n = -1; n <= 6; ++n) {
                Bookmark lowest = 0;
                for (const Bookmark b : view)
                    if (t.recordValue(b, t.fieldIndex("STARTNUM")).toDouble() == n && (!lowest || b < lowest))
                        lowest = b;
                const Bookmark before = t.bookmark();
                EXPECT_EQ(t.firstRecordMatching({"STARTNUM"}, {n}), lowest) << n;
                EXPECT_EQ(t.bookmark(), before); // the cursor stays
            }
        }
    }
}

// Many letter-case spellings of a few prefixes, more records than a search looks at before it tries
// another way, and posts between the searches (new names, appends, deletions): every case-blind
// search still finds the first match of the view, through the current index and through another.
TEST_F(TableTest, CaseBlindSearchesStayRightThroughPostsAndManySpellings) {
    Table t;
    t.setFileName(dbf);
    t.open(OpenMode::Exclusive);
    QRandomGenerator rng(815);
    auto spelling = [&](const QString& s) {
        QString w;
        for (const QChar ch : s)
            w += rng.bounded(2) ? ch.toUpper() : ch;
        return w;
    };
    const QStringList stems = {"müller", "muster", "ab"};
    auto name = [&] {
        return spelling(stems[int(rng.bounded(qsizetype(stems.size())))] + QString::number(rng.bounded(50)));
    };
    for (int i = 0; i < 3000; ++i)
        add(t, {name(), spelling("eva"), i % 4 ? "A" : "B", name(), "", double(i), 0});
    // Names that fill the field and part only in its last letter.
    for (const char* n : {"Abcdefghijklmnopqrstuvwxz", "ABCDEFGHIJKLMNOPQRSTUVWXy"})
        add(t, {n, "Eva", "B", n, "", 0, 0});
    const QStringList probes = {"MÜ",   "mÜlLeR", "müller7", "MUSTER4", "a",
                                "ab12", "abx",    "MÜLLERX", "z",       "abcdefghijklmnopqrstuvwxy"};
    auto check = [&](const char* when) {
        for (const char* index : {"NAME", "LISTNAME", ""}) {
            for (const bool filtered : {false, true}) {
                t.setIndexName(index);
                t.setFilter("KATEGORIE = 'B'");
                t.setFiltered(filtered);
                const std::vector<Bookmark> view = t.visibleRecords();
                for (const char* field : {"NAME", "VEREIN"}) {
                    const int f = t.fieldIndex(field);
                    for (const QString& probe : probes) {
                        Bookmark expected = 0;
                        for (const Bookmark b : view)
                            if (t.recordValue(b, f).toString().toLower().startsWith(probe.toLower())) {
                                expected = b;
                                break;
                            }
                        const bool found =
                            t.locate({field}, {probe}, {.caseInsensitive = true, .partialKey = true});
                        ASSERT_EQ(found ? t.bookmark() : 0, expected)
                            << when << ", index " << index << (filtered ? " filtered, " : ", ") << field
                            << " '" << probe.toStdString() << "'";
                    }
                }
            }
        }
    };
    check("made");
    t.setFiltered(false);
    t.setIndexName("NAME");
    for (int i = 0; i < 300; ++i) {
        t.gotoBookmark(1 + rng.bounded(3002));
        t.edit();
        t.field("NAME").setAsString(i % 3 ? name() : QStringLiteral("Zz"));
        t.field("VEREIN").setAsString(name());
        t.post();
    }
    for (int i = 0; i < 100; ++i)
        add(t, {name(), "Eva", "B", name(), "", 0, 0});
    for (int i = 0; i < 50; ++i) {
        t.gotoBookmark(1 + rng.bounded(3100));
        t.deleteRecord();
    }
    check("after posts");
}

// Random appends, key edits, deletions, index switches and the filter, with names that many
// spellings in letter case share and that fill their fields (or part only beyond the 24th letter):
// after every step each search, case-blind or not, partial or exact, finds what a walk of the view
// finds, and firstRecordMatching the lowest visible record. Enough records that a search through
// the spellings gives way to the folded keys, and one through another index to the walk.
TEST_F(TableTest, SearchesMatchAWalkOfTheViewThroughRandomChanges) {
    Table t;
    t.setFileName(dbf);
    t.open(OpenMode::Exclusive);
    QRandomGenerator rng(2112);
    const QStringList stems = {"abcabcabcabc", "müllermüller", "ÿvonßäöü", "élanÉlan", "šŒžŸ", "ab"};
    auto pick = [&](const QStringList& l) { return l[int(rng.bounded(qsizetype(l.size())))]; };
    auto spelling = [&](const QString& s) {
        QString w;
        for (const QChar ch : s)
            w += rng.bounded(2) ? ch.toUpper() : ch.toLower();
        return w;
    };
    // As the field keeps it: cut to its width, without trailing blanks.
    auto stored = [](const QString& s, int width) {
        QString v = s.left(width);
        while (v.endsWith(QLatin1Char(' ')))
            v.chop(1);
        return v;
    };
    auto text = [&](int width) {
        QString s = spelling(pick(stems));
        switch (rng.bounded(4)) {
        case 0: // the whole field, parting only in its last letter
            while (s.size() < width)
                s += spelling(pick(stems));
            s = s.left(width - 1) + spelling(QString(QChar('a' + int(rng.bounded(3)))));
            break;
        case 1:
            s += QString::number(rng.bounded(20));
            break;
        case 2: // parting only after the 24th letter
            s = spelling(QString(24, QLatin1Char('a'))) + spelling(pick(stems));
            break;
        default:
            break;
        }
        return stored(s, width);
    };
    struct Shadow {
        QString name, verein, listname, kat;
    };
    std::vector<Shadow> rec{Shadow{}}; // by record number; 0 unused
    Bookmark written = 0;              // the record written last
    const struct {
        const char* name;
        int width;
        QString Shadow::*value;
    } fields[] = {
        {"NAME", 25, &Shadow::name}, {"VEREIN", 25, &Shadow::verein}, {"LISTNAME", 50, &Shadow::listname}};
    auto write = [&](Shadow& s) {
        for (const auto& f : fields) {
            s.*f.value = text(f.width);
            t.field(f.name).setAsString(s.*f.value);
        }
        s.kat = rng.bounded(3) ? "A" : "B";
        t.field("KATEGORIE").setAsString(s.kat);
    };
    auto append = [&] {
        Shadow s;
        t.append();
        write(s);
        t.post();
        rec.push_back(s);
        written = Bookmark(rec.size() - 1);
    };
    for (int i = 0; i < 3000; ++i)
        append();
    t.setFilter("KATEGORIE = 'B'");

    auto check = [&](int step) {
        const std::vector<Bookmark> view = t.visibleRecords();
        for (const auto& f : fields) {
            for (const LocateOptions options : {LocateOptions{true, true}, LocateOptions{true, false},
                                                LocateOptions{false, true}, LocateOptions{false, false}}) {
                // Half of the texts are those just written: the keys a copy kept out of step would miss.
                const Bookmark from = rng.bounded(2) ? written : 1 + rng.bounded(quint32(rec.size() - 1));
                const QString of = rec[from].*f.value;
                QString probe = options.partialKey ? of.left(int(rng.bounded(of.size() + 1))) : of;
                if (options.caseInsensitive) probe = spelling(probe);
                if (rng.bounded(8) == 0) probe += spelling("x");
                auto fold = [&](const QString& s) { return options.caseInsensitive ? s.toLower() : s; };
                auto matches = [&](Bookmark b) {
                    const QString v = fold(rec[b].*f.value);
                    return options.partialKey ? v.startsWith(fold(probe)) : v == stored(fold(probe), 1000);
                };
                Bookmark first = 0, lowest = 0;
                for (const Bookmark b : view) {
                    if (!matches(b)) continue;
                    if (!first) first = b;
                    if (!lowest || b < lowest) lowest = b;
                }
                const std::string what =
                    "step " + std::to_string(step) + ", index " + t.indexName().toStdString() +
                    (t.filtered() ? " filtered, " : ", ") + f.name + " '" + probe.toStdString() + "'" +
                    (options.caseInsensitive ? " blind" : "") + (options.partialKey ? " partial" : " exact");
                ASSERT_EQ(t.firstRecordMatching({f.name}, {probe}, options), lowest) << what;
                const bool found = t.locate({f.name}, {probe}, options);
                ASSERT_EQ(found ? t.bookmark() : 0, first) << what;
            }
        }
    };
    enum Op { Append, Edit, Delete, Index, Filter, Reopen };
    const Op ops[] = {Append, Edit, Edit, Edit, Delete, Index, Filter, Reopen};
    for (int step = 0; step < 150; ++step) {
        const Op op = ops[rng.bounded(quint32(std::size(ops)))];
        switch (op) {
        case Append:
            append();
            break;
        case Edit:
        case Delete: {
            const std::vector<Bookmark> view = t.visibleRecords();
            if (view.empty()) break;
            const Bookmark b = view[rng.bounded(quint32(view.size()))];
            t.gotoBookmark(b);
            if (op == Delete) {
                t.deleteRecord();
                break;
            }
            t.edit();
            write(rec[b]);
            written = b;
            t.post();
            break;
        }
        case Index:
            t.setIndexName(pick({"", "NAME", "VEREIN", "LISTNAME", "STARTNUM"}));
            break;
        case Filter:
            t.setFiltered(!t.filtered());
            break;
        case Reopen: { // the orders read from the index file again (trusted or not), the copy gone
            const QString index = t.indexName();
            const bool filtered = t.filtered();
            t.close();
            t.open(rng.bounded(2) ? OpenMode::Exclusive : OpenMode::Shared);
            t.setIndexName(index);
            t.setFilter("KATEGORIE = 'B'");
            t.setFiltered(filtered);
            break;
        }
        }
        ASSERT_NO_FATAL_FAILURE(check(step));
    }
}

// --- processes --------------------------------------------------------------------------------

// Runs fn in a child process and returns its exit code.
template <class Fn> int inChild(Fn fn) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int rc = 1;
        try {
            rc = fn();
        } catch (...) {
            rc = 2;
        }
        ::_exit(rc);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(TableTest, ExclusiveLockRefusesOtherProcesses) {
    auto tryOpen = [&](OpenMode m) {
        return inChild([&] {
            Table t;
            t.setFileName(dbf);
            try {
                t.open(m);
            } catch (const TableError& e) {
                return e.message().contains("anderen Programm") ? 10 : 11;
            }
            return 0;
        });
    };
    {
        Table t;
        t.setFileName(dbf);
        t.open(OpenMode::Exclusive);
        EXPECT_EQ(tryOpen(OpenMode::Exclusive), 10);
        EXPECT_EQ(tryOpen(OpenMode::Shared), 10);
        EXPECT_EQ(tryOpen(OpenMode::ReadOnly), 10);
        Table same; // a second opener in this process is refused too
        same.setFileName(dbf);
        EXPECT_THROW(same.open(OpenMode::Shared), TableError);
    }
    {
        Table t;
        t.setFileName(dbf);
        t.open(OpenMode::Shared);
        EXPECT_EQ(tryOpen(OpenMode::Shared), 0);
        EXPECT_EQ(tryOpen(OpenMode::Exclusive), 10);
    }
    EXPECT_EQ(tryOpen(OpenMode::Exclusive), 0) << "closing released the lock";
}

// Appends and edits with memos, reporting each post that returned through the pipe.
void writeUntilKilled(const QString& dbf, int fd) {
    Table t;
    t.setFileName(dbf);
    t.open(OpenMode::Exclusive);
    for (int i = 0;; ++i) {
        if (i % 3 == 2 && t.recordCount() > 0) { // an edit of an earlier record
            t.first();
            t.edit();
            t.field("ZIELZEIT").setAsString(QString::number(i));
            t.field("MEMO1").setAsString(QString("Memo %1 ").arg(i).repeated(40));
            t.post();
        } else {
            t.append();
            t.field("NAME").setAsString(QString("N%1").arg(i));
            t.field("STARTNUM").setAsInteger(i);
            t.field("MEMO1").setAsString(QString("Memo %1 ").arg(i).repeated(70));
            t.post();
        }
        const int done = i;
        if (::write(fd, &done, sizeof done) != sizeof done) return;
    }
}

TEST_F(TableTest, KilledWriterLeavesEveryReturnedPostIntact) {
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            try {
                writeUntilKilled(dbf, fds[1]);
            } catch (const TableError& e) {
                std::fprintf(stderr, "writer: %s\n", qPrintable(e.message()));
            }
            ::_exit(4); // never falls back into the test
        }
        if (pid < 0) FAIL() << "fork";
        ::close(fds[1]);
        // The kill comes at a random moment after the first post has returned, so that a loaded
        // machine, which may start the writer late, still puts it to the test.
        int last = -1, v;
        if (::read(fds[0], &v, sizeof v) == sizeof v) last = v;
        ::usleep(useconds_t(QRandomGenerator::global()->bounded(60000)));
        ::kill(pid, SIGKILL);
        int status;
        ::waitpid(pid, &status, 0);
        while (::read(fds[0], &v, sizeof v) == sizeof v)
            last = v;
        ::close(fds[0]);
        ASSERT_GE(last, 0) << "the writer got nothing done";

        Table t;
        t.setFileName(dbf);
        t.open(OpenMode::Exclusive);
        // Every post that returned is there; the header never counts more than was written.
        std::set<int> numbers;
        int lastEdit = -1;
        for (t.first(); !t.eof(); t.next()) {
            const int n = int(t.field("STARTNUM").asInteger());
            numbers.insert(n);
            EXPECT_EQ(t.field("NAME").asString(), QString("N%1").arg(n));
            EXPECT_TRUE(t.field("MEMO1").asString().startsWith("Memo "));
            if (t.bookmark() == 1 && !t.field("ZIELZEIT").asString().isEmpty())
                lastEdit = t.field("ZIELZEIT").asString().toInt();
        }
        for (int i = 0; i <= last; ++i) {
            if (i % 3 != 2) {
                EXPECT_TRUE(numbers.count(i)) << i;
            }
        }
        const int lastReturnedEdit = last - (last + 1) % 3; // the largest i <= last with i % 3 == 2
        if (last >= 2) {
            EXPECT_GE(lastEdit, lastReturnedEdit);
        }
        t.setIndexName("STARTNUM"); // the index is right after the crash
        std::vector<qint64> order;
        for (t.first(); !t.eof(); t.next())
            order.push_back(t.field("STARTNUM").asInteger());
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
        t.emptyTable();
    }
}

// --- bad files --------------------------------------------------------------------------------

TEST_F(TableTest, BadFilesGiveAClearError) {
    {
        Table t;
        t.setFileName(dbf);
        t.open(OpenMode::Exclusive);
        fill(t);
        t.first();
        t.edit();
        t.field("MEMO1").setAsString("Memo");
        t.post();
    }
    const QByteArray good = dateiInhalt(dbf);
    const QByteArray goodDbt = dateiInhalt(dir.filePath("Teilnehmer.DBT"));
    auto openError = [&](const QString& path) -> QString {
        Table t;
        t.setFileName(path);
        try {
            t.open();
            return {};
        } catch (const TableError& e) {
            return e.message();
        }
    };
    EXPECT_TRUE(openError(dir.filePath("Fehlt.DBF")).contains("nicht vorhanden"));
    const std::vector<std::pair<const char*, QByteArray>> dbfCases = {
        {"empty", QByteArray()},
        {"truncated in the header", good.left(100)},
        {"truncated in the records", good.left(good.size() - 200)},
        {"garbage", QByteArray(5000, '\xA7')},
        {"zero header", QByteArray(5000, '\0')},
    };
    for (const auto& [what, bytes] : dbfCases) {
        dateiSchreiben(dbf, bytes);
        EXPECT_FALSE(openError(dbf).isEmpty()) << what;
    }
    // dBase 7: language driver name after the header, then 48-byte field descriptors.
    QByteArray level7(32 + 36 + 48 + 1, '\0');
    level7[0] = 0x04;
    level7[8] = char(level7.size());
    level7[10] = 11;
    level7.replace(32, 8, "DBWINUS0");
    level7.replace(68, 4, "NAME");
    level7[68 + 32] = 'C';
    level7[68 + 33] = 10;
    level7[level7.size() - 1] = 0x0D;
    dateiSchreiben(dbf, level7 + "\x1A");
    EXPECT_TRUE(openError(dbf).contains("dBase 7")) << openError(dbf).toStdString();
    dateiSchreiben(dbf, good);
    QFile::remove(dir.filePath("Teilnehmer.DBT"));
    EXPECT_TRUE(openError(dbf).contains("Memodatei")) << openError(dbf).toStdString();
    dateiSchreiben(dir.filePath("Teilnehmer.DBT"), goodDbt.left(100));
    EXPECT_TRUE(openError(dbf).contains("Memodatei"));
    // Cut short after its header (a copy that ended early): the memo its header counts is gone.
    QByteArray dbt = goodDbt;
    dbt.truncate(512);
    dateiSchreiben(dir.filePath("Teilnehmer.DBT"), dbt);
    EXPECT_TRUE(openError(dbf).contains("Memodatei Teilnehmer.DBT ist beschädigt: die Datei ist zu kurz"))
        << openError(dbf).toStdString();
    // A memo pointing outside a file whose header says it is whole is an error when read, not at
    // open.
    dbt[0] = 1, dbt[1] = 0, dbt[2] = 0, dbt[3] = 0;
    dateiSchreiben(dir.filePath("Teilnehmer.DBT"), dbt);
    Table t;
    t.setFileName(dbf);
    t.open();
    t.first();
    EXPECT_THROW(t.field("MEMO1").asString(), TableError);
    EXPECT_EQ(t.field("NAME").asString(), "Müller");
    // A memo block with an absurd length.
    dbt = goodDbt;
    dbt[512 + 4] = '\xFF';
    dbt[512 + 7] = '\x7F';
    t.close();
    dateiSchreiben(dir.filePath("Teilnehmer.DBT"), dbt);
    t.open();
    EXPECT_THROW(t.field("MEMO1").value(), TableError);
}

// Random damage anywhere in the three files: an error or some data, never a crash or a hang.
TEST_F(TableTest, RandomDamageNeverCrashes) {
    {
        Table t;
        t.setFileName(dbf);
        t.open(OpenMode::Exclusive);
        fill(t);
        for (t.first(); !t.eof(); t.next()) {
            t.edit();
            t.field("MEMO1").setAsString(QString("Notiz ").repeated(int(t.bookmark()) * 30));
            t.post();
        }
    }
    const QStringList files = {dbf, dir.filePath("Teilnehmer.DBT"), dir.filePath("Teilnehmer.MDX")};
    std::vector<QByteArray> good;
    for (const QString& f : files)
        good.push_back(dateiInhalt(f));
    QRandomGenerator rng(99);
    int opened = 0;
    for (int round = 0; round < 300; ++round) {
        const int which = round % 3;
        QByteArray bytes = good[size_t(which)];
        const int flips = 1 + int(rng.bounded(8));
        for (int k = 0; k < flips; ++k) {
            // Mostly in the headers, where the structure lives.
            const int span = rng.bounded(3) ? std::min<int>(int(bytes.size()), 1100) : int(bytes.size());
            bytes[int(rng.bounded(span))] = char(rng.bounded(256));
        }
        if (rng.bounded(10) == 0) bytes.truncate(int(rng.bounded(bytes.size())));
        dateiSchreiben(files[which], bytes);
        try {
            Table t;
            t.setFileName(dbf);
            t.open(OpenMode::ReadOnly);
            ++opened;
            for (const QString& tag : QStringList{"", "NAME", "STARTNUM"}) {
                try {
                    t.setIndexName(tag);
                } catch (const TableError&) {
                }
                for (t.first(); !t.eof(); t.next())
                    for (int f = 0; f < t.fieldCount(); ++f) {
                        try {
                            t.recordValue(t.bookmark(), f);
                        } catch (const TableError&) {
                        }
                    }
            }
        } catch (const TableError&) {
        }
        dateiSchreiben(files[which], good[size_t(which)]);
    }
    EXPECT_GT(opened, 100);
}

} // namespace

// Views follow one record at a time: a post or delete is announced for that record, never as a
// reset, and bound controls hand over pending text before the buffer is written or dropped.
TEST_F(TableTest, PostAndDeleteAnnounceOneRecordAndRunUpdateHandlersFirst) {
    Table t;
    t.setFileName(dbf);
    t.open(OpenMode::Exclusive);
    fill(t);
    t.setIndexName("LISTNAME");
    QSignalSpy resets(&t, &Table::dataReset);
    QSignalSpy posted(&t, &Table::recordPosted);
    QSignalSpy deleted(&t, &Table::recordDeleted);

    t.first();
    const Bookmark b = t.bookmark();
    t.edit();
    t.field("VEREIN").setAsString("LV Biel");
    t.post();
    ASSERT_EQ(posted.count(), 1);
    EXPECT_EQ(posted.at(0).at(0).value<Bookmark>(), b);
    EXPECT_FALSE(posted.at(0).at(1).toBool());
    t.append();
    t.field("NAME").setAsString("Neu");
    t.post();
    ASSERT_EQ(posted.count(), 2);
    EXPECT_TRUE(posted.at(1).at(1).toBool());
    t.first();
    t.deleteRecord();
    EXPECT_EQ(deleted.count(), 1);
    EXPECT_EQ(resets.count(), 0);

    // Typed text that a control has not assigned yet reaches the record before a move posts it.
    QString typed;
    const int id = t.addUpdateHandler([&] {
        if (!typed.isEmpty()) t.field("VEREIN").setAsString(typed);
        if (typed == QStringLiteral("falsch")) throw TableError(QStringLiteral("refused"));
    });
    t.first();
    const Bookmark first = t.bookmark();
    t.edit();
    typed = QStringLiteral("TV Bern");
    t.next();
    t.gotoBookmark(first);
    EXPECT_EQ(t.field("VEREIN").asString(), QStringLiteral("TV Bern"));
    // A refusing handler keeps the record pending and the cursor where it was.
    t.edit();
    typed = QStringLiteral("falsch");
    EXPECT_THROW(t.next(), TableError);
    EXPECT_EQ(t.state(), State::Edit);
    EXPECT_EQ(t.bookmark(), first);
    t.removeUpdateHandler(id);
    t.cancel();
    EXPECT_EQ(t.field("VEREIN").asString(), QStringLiteral("TV Bern"));
}

// A write that fails in the middle of a post (a full disk, an I/O error) is reported in German, leaves
// the record pending and the files as a reader may find them at any moment: the count never ahead of
// the records, the orders right. Posting again then stores the record; giving up loses only it.
TEST_F(TableTest, FailedWriteInPostLeavesTheTableConsistent) {
    enum class Target { MemoBlock, Record, RecordCount, EditedRecord };
    struct Case {
        const char* name;
        Target target;
        bool retry;
    };
    const Case cases[] = {
        {"memo block", Target::MemoBlock, true},
        {"appended record", Target::Record, true},
        {"record count", Target::RecordCount, true},
        {"edited key", Target::EditedRecord, true},
        {"memo block, given up", Target::MemoBlock, false},
        {"record count, given up", Target::RecordCount, false},
        {"edited key, given up", Target::EditedRecord, false},
    };
    const QByteArray pristineDbf = dateiInhalt(dbf);
    const QByteArray pristineMdx = dateiInhalt(dir.filePath("Teilnehmer.MDX"));
    const QByteArray pristineDbt = dateiInhalt(dir.filePath("Teilnehmer.DBT"));
    const size_t recLen = uchar(pristineDbf[10]) | (uchar(pristineDbf[11]) << 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dateiSchreiben(dbf, pristineDbf);
        dateiSchreiben(dir.filePath("Teilnehmer.MDX"), pristineMdx);
        dateiSchreiben(dir.filePath("Teilnehmer.DBT"), pristineDbt);

        // The real calls, but the chosen write fails once with ENOSPC while armed.
        std::map<int, QString> files; // fd -> upper-case suffix
        bool armed = false;
        int failures = 0;
        FileAccess io = FileAccess::system();
        io.open = [&](const char* path, int flags, mode_t mode) {
            const int fd = ::open(path, flags, mode);
            if (fd >= 0) files[fd] = QFileInfo(QFile::decodeName(path)).suffix().toUpper();
            return fd;
        };
        io.pwrite = [&](int fd, const void* buf, size_t n, off_t off) -> ssize_t {
            const QString kind = files.count(fd) ? files[fd] : QString();
            bool hit = false;
            switch (c.target) {
            case Target::MemoBlock:
                hit = kind == "DBT" && n >= 512;
                break;
            case Target::Record:
                hit = kind == "DBF" && n == recLen + 1;
                break;
            case Target::RecordCount:
                hit = kind == "DBF" && off == 4 && n == 4;
                break;
            case Target::EditedRecord:
                hit = kind == "DBF" && n == recLen;
                break;
            }
            if (armed && hit) {
                armed = false;
                ++failures;
                errno = ENOSPC;
                return -1;
            }
            return ::pwrite(fd, buf, n, off);
        };

        Table t;
        t.setFileAccess(io);
        t.setFileName(dbf);
        t.open(OpenMode::Exclusive);
        fill(t);
        t.setIndexName("STARTNUM");
        const std::vector<Bookmark> before = t.visibleRecords();

        const bool editing = c.target == Target::EditedRecord;
        if (editing) {
            t.first();
            t.edit();
            t.field("STARTNUM").setAsInteger(99); // moves it to the end of the order
        } else {
            t.append();
            t.field("NAME").setAsString("Neu");
            t.field("STARTNUM").setAsInteger(4);
            t.field("MEMO1").setAsString("Bemerkung");
        }
        armed = true;
        try {
            t.post();
            ADD_FAILURE() << "the post did not fail";
        } catch (const TableError& e) {
            EXPECT_TRUE(e.message().startsWith("In die Datei ")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(editing || c.target != Target::MemoBlock ? "Teilnehmer.DBF"
                                                                                      : "Teilnehmer.DBT"))
                << e.message().toStdString();
        }
        ASSERT_EQ(failures, 1);
        EXPECT_EQ(t.state(), editing ? State::Edit : State::Insert);
        EXPECT_TRUE(t.modified());

        // On disk: the count is that of the records written before, and each of them is there.
        const QByteArray bytes = dateiInhalt(dbf);
        const auto* h = reinterpret_cast<const uchar*>(bytes.constData());
        const quint32 count = h[4] | (h[5] << 8) | (h[6] << 16) | (quint32(h[7]) << 24);
        const quint32 headerLen = h[8] | (h[9] << 8), recLen = h[10] | (h[11] << 8);
        EXPECT_EQ(count, 6u);
        EXPECT_GE(quint64(bytes.size()), quint64(headerLen) + quint64(count) * recLen);
        // The cursor's orders are those before the post.
        EXPECT_EQ(t.visibleRecords(), before);

        if (c.retry) {
            t.post();
            EXPECT_EQ(t.state(), State::Browse);
        }
        t.close(); // drops a record that was given up
        const int expected = c.retry && !editing ? 7 : 6;
        t.setFileAccess(FileAccess::system());
        t.open(OpenMode::Exclusive);
        EXPECT_EQ(t.recordCount(), expected);
        EXPECT_FALSE(t.indexWasRebuilt());
        expectOrders(t);
        t.setIndexName("STARTNUM");
        if (editing) {
            t.last();
            EXPECT_EQ(t.field("STARTNUM").asInteger(), c.retry ? 99 : 5);
        } else if (c.retry) {
            ASSERT_TRUE(t.locate({"NAME"}, {"Neu"}));
            EXPECT_EQ(t.field("MEMO1").asString(), QStringLiteral("Bemerkung"));
        }
        // The table takes new records as before.
        t.append();
        t.field("NAME").setAsString("Danach");
        t.post();
        EXPECT_EQ(t.recordCount(), expected + 1);
        t.close();
    }
}

// A failed fdatasync on close means the records may not be on disk: the close reports it like any
// other failed write (and the files are closed all the same), for the table and its memo file.
TEST_F(TableTest, FailedSyncOnCloseReachesTheCaller) {
    for (const char* suffix : {"DBF", "DBT"}) {
        SCOPED_TRACE(suffix);
        std::map<int, QString> files;
        bool fail = true;
        FileAccess io = FileAccess::system();
        io.open = [&](const char* path, int flags, mode_t mode) {
            const int fd = ::open(path, flags, mode);
            if (fd >= 0) files[fd] = QFileInfo(QFile::decodeName(path)).suffix().toUpper();
            return fd;
        };
        io.fdatasync = [&](int fd) {
            if (fail && files[fd] == suffix) {
                errno = EIO;
                return -1;
            }
            return ::fdatasync(fd);
        };
        Table t;
        t.setFileAccess(io);
        t.setFileName(dbf);
        t.open(OpenMode::Shared);
        t.append();
        t.field("NAME").setAsString("Neu");
        t.field("MEMO1").setAsString("Bemerkung");
        t.post();
        try {
            t.close();
            ADD_FAILURE() << "the failed sync was not reported";
        } catch (const TableError& e) {
            EXPECT_TRUE(e.message().contains("kann nicht gesichert werden")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("Teilnehmer.") + suffix))
                << e.message().toStdString();
        }
        EXPECT_FALSE(t.isOpen());
        fail = false;
        t.open(OpenMode::Shared);
        t.close();
    }
}

// A file written in pieces (the .MDX at close, block by block): sequential pieces reach the file in
// few large writes, a piece elsewhere lands at its place; a write that fails leaves the old file and
// no temporary file, with the message of a failed whole-file write.
TEST_F(TableTest, FileWrittenInPiecesReplacesTheOldOneWholeOrNotAtAll) {
    const QString path = dir.filePath("Stueck.bin");
    testutil::dateiSchreiben(path, "alt");
    QByteArray expected(3 << 20, '\0');
    for (qsizetype i = 0; i < expected.size(); ++i)
        expected[i] = char(i * 7 % 251);
    auto fill = [&](const PieceWriter& write) {
        for (qsizetype at = 1024; at < expected.size(); at += 1024)
            write(quint64(at), expected.constData() + at, 1024);
        write(0, expected.constData(), 1024); // the header last, as the index writes it
    };
    int writes = 0;
    bool failSecond = false;
    FileAccess io = FileAccess::system();
    io.pwrite = [&](int fd, const void* buf, size_t n, off_t off) -> ssize_t {
        if (++writes == 2 && failSecond) {
            errno = ENOSPC;
            return -1;
        }
        return ::pwrite(fd, buf, n, off);
    };
    writeAtomically(io, path, fill);
    EXPECT_EQ(testutil::dateiInhalt(path), expected);
    EXPECT_LE(writes, 5) << "gathered into writes of about a megabyte";

    writes = 0;
    failSecond = true;
    try {
        writeAtomically(io, path, fill);
        ADD_FAILURE() << "the failed write was not reported";
    } catch (const TableError& e) {
        EXPECT_TRUE(e.message().contains("Stueck.bin kann nicht geschrieben werden"))
            << e.message().toStdString();
    }
    EXPECT_EQ(testutil::dateiInhalt(path), expected) << "the old file stays";
    EXPECT_EQ(QDir(dir.path()).entryList({"Stueck.bin*"}, QDir::Files), QStringList{"Stueck.bin"});
}

// The destructor closes without a signal: what is connected may be half destroyed already. A data
// source that outlives its table holds no dangling pointer.
TEST_F(TableTest, DestructorEmitsNothingAndDataSourceForgetsTheTable) {
    auto t = std::make_unique<Table>();
    t->setFileName(dbf);
    t->open(OpenMode::Exclusive);
    fill(*t);
    DataSource ds(t.get());
    int signale = 0;
    QObject::connect(t.get(), &Table::stateChanged, [&] { ++signale; });
    QObject::connect(t.get(), &Table::dataReset, [&] { ++signale; });
    QObject::connect(t.get(), &Table::recordMoved, [&] { ++signale; });
    QSignalSpy spy(&ds, &DataSource::dataChanged);
    t->first();
    t->edit();
    ASSERT_GT(signale, 0);
    signale = 0;
    spy.clear();
    t.reset();
    EXPECT_EQ(signale, 0);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(ds.dataSet(), nullptr);
}

// A trusted .MDX gives the keys with its orders: a search by start number, text and float finds
// the right record in every order from the first call on, also after a post in the same session;
// a leaf whose keys were damaged (the order's hash cannot see it) is not believed, and the search
// takes its keys from the records.
TEST_F(TableTest, TrustedIndexKeysFromTheLeavesFindTheRightRecords) {
    const auto pruefen = [&](const char* wie) {
        SCOPED_TRACE(wie);
        Table t;
        t.setFileName(dbf);
        t.open(OpenMode::Shared);
        ASSERT_TRUE(t.indexTrusted());
        for (const char* order : {"NAME", "LISTNAME", ""}) {
            t.setIndexName(order);
            for (int nr = 0; nr < 200; nr += 7) {
                ASSERT_TRUE(t.locate({"STARTNUM"}, {nr + 1})) << nr;
                EXPECT_EQ(t.field("VORNAME").asString(), QStringLiteral("V%1").arg(nr + 1));
                EXPECT_TRUE(t.locate({"NAME"}, {QStringLiteral("N%1").arg((nr + 1) % 13)}));
                EXPECT_TRUE(t.locate({"LAUFWERT"}, {(nr + 1) / 8.0}));
                EXPECT_EQ(t.field("STARTNUM").asInteger(), nr + 1);
            }
            EXPECT_FALSE(t.locate({"STARTNUM"}, {500}));
        }
        t.close();
        t.open(OpenMode::Exclusive);
        t.setIndexName("NAME");
        ASSERT_TRUE(t.locate({"STARTNUM"}, {8}));
        t.edit();
        t.field("STARTNUM").setAsInteger(800);
        t.post();
        EXPECT_FALSE(t.locate({"STARTNUM"}, {8}));
        ASSERT_TRUE(t.locate({"STARTNUM"}, {800}));
        EXPECT_EQ(t.field("VORNAME").asString(), QStringLiteral("V8"));
        t.edit();
        t.field("STARTNUM").setAsInteger(8);
        t.post();
        t.close(); // leaves the fingerprint for the next open
    };
    {
        Table t;
        t.setFileName(dbf);
        t.open(OpenMode::Exclusive);
        // Start numbers in shuffled order, so that stored and key order differ.
        for (int i = 0; i < 200; ++i) {
            const int nr = (i * 77) % 200 + 1;
            t.append();
            t.field("NAME").setAsString(QStringLiteral("N%1").arg(nr % 13));
            t.field("VORNAME").setAsString(QStringLiteral("V%1").arg(nr));
            t.field("LISTNAME").setAsString(QStringLiteral("L%1").arg(nr));
            t.field("STARTNUM").setAsInteger(nr);
            t.field("LAUFWERT").setAsFloat(nr / 8.0);
            t.post();
        }
    }
    pruefen("sound");

    // Start number 100 in the leaf becomes 1000: out of order, so the leaf's keys are not taken.
    QByteArray mdx = dateiInhalt(dir.filePath("Teilnehmer.MDX"));
    const QByteArray alt = mdx::numericKey(100), neu = mdx::numericKey(1000);
    ASSERT_TRUE(mdx.contains(alt));
    mdx.replace(alt, neu);
    dateiSchreiben(dir.filePath("Teilnehmer.MDX"), mdx);
    pruefen("damaged leaf");
}
