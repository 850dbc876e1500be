// The whole engine against independent readers and writers: tables we write are read by Perl
// XBase (dbf_dump, index_dump), python dbfread and GDAL's ogrinfo with the same values, memos
// and tag orders; tables those tools (or dBase itself) wrote are read by our engine.
#include "database/records.h"
#include "platform/table/mdx.h"
#include "platform/table/table.h"
#include "tests/common/testutil.h"
#include "tests/platform/mdxstempel.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace tbl;

namespace {

using testutil::dateiInhalt;
using testutil::dateiSchreiben;

// Tags and text fields are measured in bytes, and this encoding gives one byte per character, so
// "Müller" is 6 bytes here against 7 in UTF-8. Key widths and sort order depend on that.
QByteArray cp1252(const QString& s) {
    QStringEncoder enc("windows-1252");
    return enc.encode(s);
}

// Quotes one shell argument. A single quote inside cannot be escaped within single quotes, so it
// closes the string, adds an escaped quote and opens it again: O'Neill becomes 'O'\''Neill'.
QString sh(const QString& s) {
    return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
           QLatin1Char('\'');
}

// Runs a tool and fails the test when it exits with an error.
QByteArray tool(const QString& commandLine) {
    // Starts as a failure value, so a run that never sets the exit code also fails. EXPECT rather
    // than ASSERT, because a fatal assertion cannot be used in a function that returns a value;
    // callers still get the output and go on.
    int rc = -1;
    const QByteArray out = testutil::run(commandLine, &rc);
    EXPECT_EQ(rc, 0) << commandLine.toStdString();
    return out;
}

// The participant records this test writes: typed values by field index, an invalid QVariant
// for "no value", and whether the record was deleted afterwards.
struct Rec {
    // Holds one entry per field, in the order of Participants::fields. The two lists are read with
    // the same index, so they must keep the same length.
    std::vector<QVariant> values;
    bool deleted = false;
};

// Every name must exist in cp1252. Twelve surnames and eight first names give at most 96 pairs, so
// several hundred records are bound to contain equal LISTNAME values, which exercises the tie rule
// of the index.
const QStringList Nachnamen = {
    QStringLiteral("Müller"),  QStringLiteral("Märki"),   QStringLiteral("Jäger"), QStringLiteral("Özdemir"),
    QStringLiteral("Übersax"), QStringLiteral("Strauss"), QStringLiteral("Zoë"),   QStringLiteral("Amrein"),
    QStringLiteral("Bühler"),  QStringLiteral("Égger"),   QStringLiteral("Meier"), QStringLiteral("O'Neill")};
const QStringList Vornamen = {QStringLiteral("Anna"),  QStringLiteral("Jürg"), QStringLiteral("René"),
                              QStringLiteral("Käthi"), QStringLiteral("Luca"), QStringLiteral("Ödön"),
                              QStringLiteral("Bea"),   QStringLiteral("Ueli")};
// The empty entry gives every fifth record (i % 5 == 2) a blank club. It is still a valid
// QVariant, so it is stored as an empty string and not cleared.
const QStringList Vereine = {QStringLiteral("LV Thun"), QStringLiteral("TV Zürich-Höngg"), QString(),
                             QStringLiteral("Läufertreff Bärn"), QStringLiteral("STV Olten")};

// The length is tested before each line, so the text ends on a whole line and may run past its
// target. For i = 3 the target is 1400 + 3 * 300 = 2300 characters. The line breaks and the euro
// sign must survive every reader.
QString longMemo(int i) {
    QString text;
    for (int line = 0; text.size() < 1400 + (i % 5) * 300; ++line)
        text +=
            QStringLiteral("Zeile %1 von Nr. %2: Grüsse aus Zürich, Startgeld 20 €.\r\n").arg(line).arg(i);
    return text;
}

// The expected state of the table, kept in memory beside the file. make() invents a record,
// store() sends it to the engine, and key() and expectedOrder() work out independently what the
// index must hold. Whoever changes the file must change recs in the same way, or every later
// comparison is off.
class Participants {
public:
    std::vector<FieldDef> fields = records::teilnehmerFelder();
    std::vector<Rec> recs; // recs[n-1] is record number n

    // An unknown name is a test failure but not an abort: the index 0 only keeps callers within
    // the vector. Names are compared with exact case.
    int idx(const char* name) const {
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i].name == QLatin1String(name)) return int(i);
        ADD_FAILURE() << "no field " << name;
        return 0;
    }
    const FieldDef& def(int i) const { return fields[std::size_t(i)]; }

    // Fields that are not set stay invalid, which means "no value". Most choices follow from i, so
    // each combination of present and missing values comes back at a fixed interval. The generator
    // is shared between calls, so an added or removed draw changes all records after it.
    Rec make(int i, QRandomGenerator& rng) const {
        Rec r;
        r.values.resize(fields.size());
        auto set = [&](const char* n, const QVariant& v) { r.values[std::size_t(idx(n))] = v; };
        const QString name = Nachnamen[int(rng.bounded(qint64(Nachnamen.size())))];
        const QString vorname = Vornamen[int(rng.bounded(qint64(Vornamen.size())))];
        set("NAME", name);
        set("VORNAME", vorname);
        set("JAHRGANG", QString::number(40 + i % 60));
        set("SEX", i % 2 ? QStringLiteral("w") : QStringLiteral("m"));
        set("KATEGORIE", QStringLiteral("A%1").arg(i % 4));
        // Draws 1 to 2999. Every third record has no number, and its index key then equals that of
        // the number 0.
        if (i % 3 != 0) set("STARTNUM", qint64(rng.bounded(1, 3000)));
        set("VEREIN", Vereine[i % Vereine.size()]);
        set("STRASSE", QStringLiteral("Bahnhofstrasse %1").arg(i));
        set("PLZ_ORT", QStringLiteral("3600 Thun"));
        // A missing text later compares as an empty string, because an invalid QVariant converts
        // to one.
        if (i % 5 != 0) set("EMAIL", QStringLiteral("n%1@example.ch").arg(i));
        // Three states are needed here: true, false and, for multiples of 7, no value. The readers
        // must tell false from missing.
        if (i % 7 != 0) set("RANGLISTE", i % 2 == 0);
        set("LISTNAME", name + QLatin1Char(' ') + vorname);
        set("BEZAHLT", i % 3 == 1);
        set("STARTGELD", qint64(15 + i % 3 * 5));
        set("STARTZEIT", QStringLiteral("10:00:00.0"));
        // i % 4 picks one of three cases: 0 stores the marker value with a text, 1 leaves both
        // fields without a value, and 2 and 3 store a real time.
        if (i % 4 == 0) {
            set("LAUFWERT", records::LaufwertFehlt);
            set("LAUFZEIT", QStringLiteral("keine Zeit"));
        } else if (i % 4 != 1) {
            // Gives 1800.0 to 5799.9 seconds. LAUFWERT is this time as a fraction of a day, so
            // 3600 seconds would become 0.041666….
            const double seconds = 1800 + rng.bounded(4000) + rng.bounded(10) / 10.0;
            // The value as the F(20,17) field stores it: what every reader sees and what the key
            // is built from.
            set("LAUFWERT", QString::number(seconds / 86400.0, 'f', 17).toDouble());
            set("LAUFZEIT", QStringLiteral("%1").arg(seconds));
        }
        // The long memo wins where both conditions hold, as for i = 23 (23 % 10 = 3 and 23 % 7 =
        // 2). Records matching neither have no memo at all.
        if (i % 10 == 3)
            set("MEMO1", longMemo(i));
        else if (i % 7 == 2)
            set("MEMO1", QStringLiteral("Kurz: Änderung bestätigt"));
        return r;
    }

    // Expects the table to be between append() or edit() and post(). It writes all fields and not
    // just the changed ones, so the same routine serves new and edited records.
    void store(Table& t, const Rec& r) const {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            Field f = t.fieldByIndex(int(i));
            const QVariant& v = r.values[i];
            if (!v.isValid()) {
                // Needed for edits: without the clear, a value that was removed from the record
                // would stay in the file.
                f.clear();
                continue;
            }
            switch (fields[i].type) {
            case FieldType::Numeric:
                f.setAsInteger(v.toLongLong());
                break;
            case FieldType::Float:
                f.setAsFloat(v.toDouble());
                break;
            case FieldType::Logical:
                f.setAsBoolean(v.toBool());
                break;
            default:
                // Character and memo fields both take their value as text.
                f.setAsString(v.toString());
            }
        }
    }

    // Key bytes of a tag for a record, the way dBase builds them.
    QByteArray key(const TagDef& tag, const Rec& r) const {
        const QStringList parts = tag.expression.split(QLatin1Char('+'));
        // A tag on a single field that is not text has a numeric key. All other expressions are
        // text, joined from their parts.
        if (parts.size() == 1 && def(idx(parts[0].toLatin1().constData())).type != FieldType::Character) {
            const QVariant& v = r.values[std::size_t(idx(parts[0].toLatin1().constData()))];
            // A missing number gets the same key as 0, so such records sort among the zeros and
            // are ordered there by record number.
            return mdx::numericKey(v.isValid() ? v.toDouble() : 0.0);
        }
        QByteArray k;
        for (const QString& p : parts) {
            const int i = idx(p.toLatin1().constData());
            // Encoding comes before padding, so the width counts bytes. Each part is filled with
            // blanks or cut to its field length, which makes all keys of a tag equally long and
            // starts the second part at a fixed offset. In a field of 20, "Müller" is followed by
            // 14 blanks.
            k += cp1252(r.values[std::size_t(i)].toString()).leftJustified(def(i).length, ' ', true);
        }
        return k;
    }

    // Records of a tag in key order, equal keys by record number. Like dBase, the index keeps
    // deleted records; readers skip them by the deletion flag.
    std::vector<quint32> expectedOrder(const TagDef& tag, bool withDeleted = true) const {
        // Filled in ascending record number. The stable sort below keeps that order for equal
        // keys, which is the tie rule.
        std::vector<quint32> order;
        for (std::size_t n = 0; n < recs.size(); ++n) {
            if (withDeleted || !recs[n].deleted) order.push_back(quint32(n + 1));
        }
        // The length alone does not decide, since a text field may be 12 wide too. The test for
        // '+' must come before the field lookup, because idx() fails the test for a joined
        // expression. Reading the first record requires recs not to be empty.
        const bool numeric = key(tag, recs.front()).size() == 12 &&
                             !tag.expression.contains(QLatin1Char('+')) &&
                             def(idx(tag.expression.toLatin1().constData())).type != FieldType::Character;
        std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
            const QByteArray ka = key(tag, recs[a - 1]);
            const QByteArray kb = key(tag, recs[b - 1]);
            // Numeric keys need their own comparison. Text keys compare as unsigned bytes, so
            // "Äbi" (0xC4) comes after "Zoë" (0x5A), unlike in a dictionary.
            return numeric ? mdx::compareNumericKeys(ka, kb) < 0 : ka < kb;
        });
        return order;
    }
};

// Writes participants through the engine: appends, then edits that move keys, then deletes.
void writeParticipants(const QString& path, Participants& p, int count) {
    // The tags exist before the first record, so the index is maintained through each append, edit
    // and delete and not built once at the end.
    createTable(path, p.fields, records::teilnehmerTags());
    Table t;
    t.setFileName(path);
    t.open(OpenMode::Exclusive);
    // The fixed seed makes every run write the same records.
    QRandomGenerator rng(2024);
    for (int i = 0; i < count; ++i) {
        // The n-th append must be record number n, because recs is addressed by record number
        // minus one from here on.
        p.recs.push_back(p.make(i, rng));
        t.append();
        p.store(t, p.recs.back());
        t.post();
    }
    // Touches records 5, 42, 79 and so on. The new name starts with Ä and moves to the end of the
    // text tags, and LAUFWERT loses its value.
    for (int n = 5; n <= count; n += 37) {
        Rec& r = p.recs[std::size_t(n - 1)];
        r.values[std::size_t(p.idx("NAME"))] = QStringLiteral("Äbi");
        r.values[std::size_t(p.idx("LISTNAME"))] = QStringLiteral("Äbi %1").arg(n);
        // The step of 37 is odd, so the two cases alternate: record 5 gets 0, which ties with the
        // records that have no number, and record 42 gets 99999, above everything make() can draw.
        r.values[std::size_t(p.idx("STARTNUM"))] = qint64(n % 2 ? 0 : 99999);
        r.values[std::size_t(p.idx("LAUFWERT"))] = QVariant();
        t.gotoBookmark(Bookmark(n));
        t.edit();
        p.store(t, r);
        t.post();
    }
    // Deletes records 11, 64, 117 and so on. With 420 records these are 8, none of them edited
    // above, which leaves 412 live ones.
    for (int n = 11; n <= count; n += 53) {
        // Only the flag is set. The values stay, because key() still needs them for the index
        // entries of deleted records.
        p.recs[std::size_t(n - 1)].deleted = true;
        t.gotoBookmark(Bookmark(n));
        t.deleteRecord();
    }
    // The outside tools read the files from disk, so they must not run before this close.
    t.close();
}

// The record numbers index_dump lists for a tag, and its key bytes (raw, keyLength long).
std::vector<std::pair<QByteArray, quint32>> indexDump(const QString& mdxPath, const QString& tag,
                                                      int keyLength) {
    // Each output line is the raw key, one blank, the record number and a newline. Keys contain
    // blanks and, for numbers, arbitrary bytes, so the line is cut by the known key length and not
    // split at separators.
    const QByteArray out = tool(QStringLiteral("index_dump --tag %1 %2").arg(tag, sh(mdxPath)));
    std::vector<std::pair<QByteArray, quint32>> rows;
    qsizetype pos = 0;
    while (pos < out.size()) {
        const QByteArray key = out.mid(pos, keyLength);
        // The search starts behind the key, so a newline byte inside a numeric key does not end
        // the line early.
        const qsizetype nl = out.indexOf('\n', pos + keyLength);
        // The newline test comes first: once one is found at or after this position, the index is
        // within the output. The blank shows that keyLength fits the tag; a wrong length is
        // reported here.
        if (nl < 0 || out[pos + keyLength] != ' ') {
            ADD_FAILURE() << "unreadable index_dump line at " << pos;
            break;
        }
        // With a 12-byte key the blank is at pos + 12 and the number runs from pos + 13 up to the
        // newline. Text that is no number becomes 0, which is not a valid record number.
        rows.emplace_back(key, out.mid(pos + keyLength + 1, nl - pos - keyLength - 1).toUInt());
        pos = nl + 1;
    }
    return rows;
}

double asDouble(const QJsonValue& v) {
    return v.toDouble();
}

// GoogleTest creates a new fixture for each test, so every test works in its own empty directory,
// and the files vanish with it. Fixed file names therefore cannot collide.
class Interop : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
};

// Writes one table and passes the same files to each reader in turn. The ASSERT checks on row
// counts protect the indexing below them; when one fails, the remaining readers are not run.
TEST_F(Interop, OurParticipantTableReadsTheSameInEveryTool) {
    ASSERT_TRUE(dir.isValid());
    Participants p;
    const QString dbf = path(QStringLiteral("Teilnehmer.DBF"));
    writeParticipants(dbf, p, 420);
    const QString mdxPath = path(QStringLiteral("Teilnehmer.MDX"));
    ASSERT_TRUE(QFile::exists(path(QStringLiteral("Teilnehmer.DBT"))));
    ASSERT_TRUE(QFile::exists(mdxPath));
    const std::vector<Rec>& recs = p.recs;
    // In ascending record number, the order in which the dump tools print. Output row k is
    // therefore compared with record live[k].
    std::vector<quint32> live;
    for (std::size_t n = 0; n < recs.size(); ++n)
        if (!recs[n].deleted) live.push_back(quint32(n + 1));

    // --- header bytes no tool shows: production index, language driver, per-field tag flags --
    {
        // 32 bytes of file header, 32 for each field descriptor and one terminating byte.
        const QByteArray head = dateiInhalt(dbf).left(32 + 32 * qsizetype(p.fields.size()) + 1);
        EXPECT_EQ(quint8(head[28]), 1);
        EXPECT_EQ(quint8(head[29]), 0x03);
        for (std::size_t i = 0; i < p.fields.size(); ++i) {
            // Tags called NAME and VEREIN exist as well, but the fields of those names must have 0
            // here. A flag set by matching tag names to field names would fail.
            const bool ownTag = p.fields[i].name == QLatin1String("LISTNAME") ||
                                p.fields[i].name == QLatin1String("STARTNUM") ||
                                p.fields[i].name == QLatin1String("LAUFWERT");
            // The flag is the last byte of the descriptor: offset 63 for the first field, 95 for
            // the second.
            EXPECT_EQ(quint8(head[32 + 32 * qsizetype(i) + 31]), ownTag ? 1 : 0)
                << p.fields[i].name.toStdString();
        }
        // The carriage return ends the list of descriptors. It is found here only if the header
        // holds exactly as many fields as expected.
        EXPECT_EQ(head.back(), '\r');
    }

    // --- dbf_dump --info: version, record count, the schema ---------------------------------
    {
        const QString info = QString::fromUtf8(tool(QStringLiteral("dbf_dump --info %1").arg(sh(dbf))));
        EXPECT_TRUE(info.contains(QStringLiteral("Version:\t0x8b"))) << info.toStdString();
        // The header counts deleted records too, so this is 420 and not 412.
        EXPECT_TRUE(info.contains(QStringLiteral("Num of records:\t%1\n").arg(recs.size())))
            << info.toStdString();
        for (std::size_t i = 0; i < p.fields.size(); ++i) {
            const FieldDef& f = p.fields[i];
            // The negative widths pad on the right, as the tool does in its columns. The field
            // type converts directly to its letter in the file.
            const QString line = QStringLiteral("%1.\t%2 %3 %4 %5\n")
                                     .arg(i + 1)
                                     .arg(f.name, -15)
                                     .arg(QChar(char(f.type)), -7)
                                     .arg(f.length, -7)
                                     .arg(f.decimals);
            EXPECT_TRUE(info.contains(line)) << line.toStdString();
        }
    }

    // --- dbf_dump: every live record, memos included ---------------------------------------
    {
        // Memos contain line breaks, so the output uses the control characters 0x1F between fields
        // and 0x1E after records. The marker for undefined values tells "no value" from an empty
        // text, and iconv turns the raw cp1252 bytes into UTF-8.
        const QByteArray raw =
            tool(QStringLiteral("dbf_dump --fs \"$(printf '\\037')\" --rs \"$(printf '\\036')\" "
                                "--undef '<NULL>' %1 | iconv -f cp1252 -t utf-8")
                     .arg(sh(dbf)));
        QStringList rows = QString::fromUtf8(raw).split(QChar(0x1E));
        // The last record also ends with a separator, so the split leaves one empty piece, which
        // has to go before the rows are counted.
        ASSERT_EQ(rows.takeLast(), QString());
        ASSERT_EQ(rows.size(), qsizetype(live.size()));
        for (std::size_t k = 0; k < live.size(); ++k) {
            const Rec& r = recs[live[k] - 1];
            const QStringList cells = rows[qsizetype(k)].split(QChar(0x1F));
            ASSERT_EQ(cells.size(), qsizetype(p.fields.size()));
            for (std::size_t i = 0; i < p.fields.size(); ++i) {
                const QVariant& v = r.values[i];
                const QString& got = cells[qsizetype(i)];
                SCOPED_TRACE(QStringLiteral("dbf_dump record %1 field %2")
                                 .arg(live[k])
                                 .arg(p.fields[i].name)
                                 .toStdString());
                switch (p.fields[i].type) {
                case FieldType::Float:
                    // The field keeps 17 decimals. The tolerance only allows for rounding between
                    // text and double.
                    if (v.isValid())
                        EXPECT_NEAR(got.toDouble(), v.toDouble(), 1e-15);
                    else
                        EXPECT_EQ(got, QStringLiteral("<NULL>"));
                    break;
                case FieldType::Logical:
                    EXPECT_EQ(got, v.isValid() ? (v.toBool() ? QStringLiteral("1") : QStringLiteral("0"))
                                               : QStringLiteral("<NULL>"));
                    break;
                case FieldType::Numeric:
                    EXPECT_EQ(got, v.isValid() ? QString::number(v.toLongLong()) : QStringLiteral("<NULL>"));
                    break;
                case FieldType::Memo:
                    // A missing memo may show up as empty or as undefined; both count as no memo.
                    if (v.isValid())
                        EXPECT_EQ(got, v.toString());
                    else
                        EXPECT_TRUE(got.isEmpty() || got == QStringLiteral("<NULL>")) << got.toStdString();
                    break;
                default:
                    EXPECT_EQ(got, v.toString());
                }
            }
        }
    }

    // --- python dbfread ---------------------------------------------------------------------
    {
        // Strict decoding makes the script stop on a byte that is not valid cp1252, and tool()
        // then reports the exit code. Zero bytes at the end of a memo are removed before
        // comparing. json.dumps escapes all characters beyond ASCII, so the console encoding does
        // not matter.
        const QString script = path(QStringLiteral("read.py"));
        dateiSchreiben(script,
                       "import dbfread, json, sys\n"
                       "t = dbfread.DBF(sys.argv[1], encoding='cp1252', char_decode_errors='strict')\n"
                       "memo = [f.name for f in t.fields if f.type == 'M']\n"
                       "rows = []\n"
                       "for r in t:\n"
                       "    d = dict(r)\n"
                       "    for m in memo:\n"
                       "        if isinstance(d[m], str): d[m] = d[m].rstrip('\\0')\n"
                       "    rows.append(d)\n"
                       "print(json.dumps({'version': t.dbversion, 'records': rows}))\n");
        const QByteArray out = tool(QStringLiteral("/usr/bin/python3 %1 %2").arg(sh(script), sh(dbf)));
        const QJsonObject doc = QJsonDocument::fromJson(out).object();
        const QJsonArray rows = doc.value(QStringLiteral("records")).toArray();
        // Output that is not JSON parses to an empty document and so to 0 rows. This line catches
        // that too and shows the start of the output.
        ASSERT_EQ(rows.size(), qsizetype(live.size())) << out.left(500).toStdString();
        for (std::size_t k = 0; k < live.size(); ++k) {
            const Rec& r = recs[live[k] - 1];
            const QJsonObject row = rows[qsizetype(k)].toObject();
            for (std::size_t i = 0; i < p.fields.size(); ++i) {
                const QVariant& v = r.values[i];
                // A column that is absent gives an undefined value, which is not null. Number and
                // logical fields without a value therefore need a real None from Python.
                const QJsonValue got = row.value(p.fields[i].name);
                SCOPED_TRACE(QStringLiteral("dbfread record %1 field %2")
                                 .arg(live[k])
                                 .arg(p.fields[i].name)
                                 .toStdString());
                switch (p.fields[i].type) {
                case FieldType::Float:
                    if (v.isValid())
                        EXPECT_NEAR(asDouble(got), v.toDouble(), 1e-15);
                    else
                        EXPECT_TRUE(got.isNull());
                    break;
                case FieldType::Logical:
                    // The comparison includes the JSON type, so a 1 in place of true would fail.
                    if (v.isValid())
                        EXPECT_EQ(got, QJsonValue(v.toBool()));
                    else
                        EXPECT_TRUE(got.isNull());
                    break;
                case FieldType::Numeric:
                    if (v.isValid())
                        EXPECT_EQ(qint64(got.toDouble()), v.toLongLong());
                    else
                        EXPECT_TRUE(got.isNull());
                    break;
                case FieldType::Memo:
                    if (v.isValid())
                        EXPECT_EQ(got.toString(), v.toString());
                    else
                        EXPECT_TRUE(got.isNull() || got.toString().isEmpty());
                    break;
                default:
                    EXPECT_EQ(got.toString(), v.toString());
                }
            }
        }
    }

    // --- GDAL ogrinfo (no memos) ------------------------------------------------------------
    {
        const QString out = QString::fromUtf8(tool(QStringLiteral("ogrinfo -ro -al -q %1").arg(sh(dbf))));
        QStringList features = out.split(QStringLiteral("OGRFeature("));
        // The first piece is whatever precedes the first feature.
        features.removeFirst();
        ASSERT_EQ(features.size(), qsizetype(live.size()));
        for (std::size_t k = 0; k < live.size(); ++k) {
            const Rec& r = recs[live[k] - 1];
            std::map<QString, QString> got;
            // A line such as "  JAHRGANG (String) = 40" gives the name from column 2 up to the
            // next blank and the value after the first " = ". A later " = " inside the value stays
            // part of it.
            for (const QString& line : features[qsizetype(k)].split(QLatin1Char('\n'))) {
                const qsizetype eq = line.indexOf(QStringLiteral(" = "));
                if (line.startsWith(QStringLiteral("  ")) && eq > 0)
                    got[line.mid(2, line.indexOf(QLatin1Char(' '), 2) - 2)] = line.mid(eq + 3);
            }
            for (std::size_t i = 0; i < p.fields.size(); ++i) {
                const QVariant& v = r.values[i];
                const QString& name = p.fields[i].name;
                SCOPED_TRACE(
                    QStringLiteral("ogrinfo record %1 field %2").arg(live[k]).arg(name).toStdString());
                // Must come before got[name], because the map's index operator would add an empty
                // entry for a column that is absent. Memo columns have to be listed as well,
                // though their content is not compared.
                ASSERT_TRUE(got.count(name));
                const QString& g = got[name];
                switch (p.fields[i].type) {
                case FieldType::Memo:
                    break;
                case FieldType::Float:
                    if (v.isValid())
                        EXPECT_NEAR(g.toDouble(), v.toDouble(), 1e-15);
                    else
                        EXPECT_EQ(g, QStringLiteral("(null)"));
                    break;
                case FieldType::Logical:
                    EXPECT_EQ(g, v.isValid() ? (v.toBool() ? QStringLiteral("T") : QStringLiteral("F"))
                                             : QStringLiteral("(null)"));
                    break;
                case FieldType::Numeric:
                    EXPECT_EQ(g, v.isValid() ? QString::number(v.toLongLong()) : QStringLiteral("(null)"));
                    break;
                default:
                    // GDAL shows an all-blank text field as no value.
                    EXPECT_EQ(g.toStdString(),
                              v.toString().isEmpty() ? "(null)" : v.toString().toStdString());
                }
            }
        }
    }

    // --- index_dump: all five tags, every live record once, in key order ---------------------
    // The file carries our fingerprint in header bytes the readers skip.
    EXPECT_TRUE(stamped(mdxPath));
    {
        const QByteArray tagList = tool(QStringLiteral("index_dump %1").arg(sh(mdxPath)));
        EXPECT_EQ(tagList, "LAUFWERT\nLISTNAME\nNAME\nSTARTNUM\nVEREIN\n");
        for (const TagDef& tag : records::teilnehmerTags()) {
            SCOPED_TRACE(tag.name.toStdString());
            // Deleted records are included by default, so each tag must list all 420 records and
            // not just the 412 live ones.
            const std::vector<quint32> expected = p.expectedOrder(tag);
            // The padding makes all keys of a tag equally long, so the first record is enough to
            // find the length.
            const int keyLength = int(p.key(tag, recs.front()).size());
            const auto rows = indexDump(mdxPath, tag.name, keyLength);
            std::vector<quint32> got;
            for (const auto& [key, recno] : rows) {
                got.push_back(recno);
                // Guards the access to recs. A number outside the range is still caught by the
                // comparison of the whole list below.
                if (recno >= 1 && recno <= recs.size()) {
                    EXPECT_EQ(key.toHex(' '), p.key(tag, recs[recno - 1]).toHex(' ')) << "record " << recno;
                }
            }
            EXPECT_EQ(got, expected);
        }
    }

    // --- and our own engine reads it all back ------------------------------------------------
    {
        Table t;
        t.setFileName(dbf);
        t.open(OpenMode::ReadOnly);
        // The engine must accept the index it wrote itself. After a rebuild, the orders below
        // would say nothing about the file on disk.
        EXPECT_FALSE(t.indexWasRebuilt());
        EXPECT_EQ(t.recordCount(), int(live.size()));
        for (const TagDef& tag : records::teilnehmerTags()) {
            t.setIndexName(tag.name);
            // Unlike index_dump, the engine hides deleted records, so they are left out of the
            // expected order.
            EXPECT_EQ(t.visibleRecords(), p.expectedOrder(tag, false)) << tag.name.toStdString();
        }
        t.close();
    }
}

// --- the reverse direction ----------------------------------------------------------------

// A table written by Perl XBase: version 3 or 4, with or without a memo.
struct PerlTable {
    int version;
    bool memo;
};

// Writes four records and deletes the last. Between them they cover a missing number, a missing
// logical, a true zero and, with a memo column, a long, a missing and a short memo.
// checkPerlTable() repeats these values, so both must change together.
void writePerlTable(const QString& dbf, PerlTable spec) {
    const QString script = dbf + QStringLiteral(".pl");
    QByteArray pl = "use XBase;\n"
                    "my @n = ('NAME','NUM','OK','WERT'); my @t = ('C','N','L','F');\n"
                    "my @l = (20, 6, 1, 12); my @d = (0, 0, 0, 3);\n";
    if (spec.memo) pl += "push @n, 'TXT'; push @t, 'M'; push @l, 10; push @d, 0;\n";
    // The doubled backslashes reach Perl as escapes such as \xfc, so the script is plain ASCII
    // while the table gets cp1252 bytes. Perl XBase counts records from 0: its record 3 is record
    // 4 in our engine.
    pl += "my $t = XBase->create(name => $ARGV[0], version => " + QByteArray::number(spec.version) +
          ", field_names => \\@n, field_types => \\@t, field_lengths => \\@l, field_decimals => \\@d)"
          " or die XBase->errstr;\n"
          "my $long = join('', map { \"Zeile $_: Gr\\xfcsse aus Z\\xfcrich \\x80\\r\\n\" } 1 .. 60);\n"
          "$t->set_record(0, \"M\\xfcller\", 12, 1, 1.5, $long) or die $t->errstr;\n"
          "$t->set_record(1, 'Zoe', undef, 0, -2.25, undef) or die $t->errstr;\n"
          "$t->set_record(2, \"\\xc4bi J\\xe4ger\", 0, undef, 0, 'kurz') or die $t->errstr;\n"
          "$t->set_record(3, 'geloescht', 3, 1, 1, 'weg') or die $t->errstr;\n"
          "$t->delete_record(3) or die $t->errstr;\n"
          "$t->close;\n";
    dateiSchreiben(script, pl);
    tool(QStringLiteral("perl %1 %2").arg(sh(script), sh(dbf)));
}

// Must match the join in the Perl script character by character, with 0x80 there being the euro
// sign here.
QString perlLongMemo() {
    QString s;
    for (int i = 1; i <= 60; ++i)
        s += QStringLiteral("Zeile %1: Grüsse aus Zürich €\r\n").arg(i);
    return s;
}

// Reads every visible record of a table through the engine, as text, in the current order.
std::vector<QStringList> readAll(Table& t, const QStringList& fields) {
    std::vector<QStringList> rows;
    // Follows the selected index, or the record order without one, and leaves the table behind its
    // last record. Missing values become a marker so that they differ from empty text and from 0.
    for (t.first(); !t.eof(); t.next()) {
        QStringList row;
        for (const QString& f : fields)
            row << (t.field(f).isNull() ? QStringLiteral("<NULL>") : t.field(f).asString());
        rows.push_back(row);
    }
    return rows;
}

// Writes a table with Perl XBase and reads it back through the engine. relabel8B sets the
// version byte dBase IV itself writes for a table with a memo.
void checkPerlTable(const QString& dbf, PerlTable spec, bool relabel8B) {
    writePerlTable(dbf, spec);
    if (relabel8B) {
        // Only the first byte changes; the layout stays as Perl XBase wrote it.
        QByteArray bytes = dateiInhalt(dbf);
        bytes[0] = char(0x8B);
        dateiSchreiben(dbf, bytes);
    }
    Table t;
    t.setFileName(dbf);
    // Turns a refused table into a test failure with the engine's message, and returns before
    // anything reads from a table that is not open.
    try {
        t.open(OpenMode::ReadOnly);
    } catch (const TableError& e) {
        ADD_FAILURE() << "not opened: " << e.message().toStdString();
        return;
    }
    QStringList fields = {QStringLiteral("NAME"), QStringLiteral("NUM"), QStringLiteral("OK"),
                          QStringLiteral("WERT")};
    if (spec.memo) fields << QStringLiteral("TXT");
    EXPECT_EQ(t.fieldCount(), fields.size());
    // Three visible records, but four in the file: the deleted one still takes up its place, as
    // the physical count below confirms.
    EXPECT_EQ(t.recordCount(), 3);
    // WERT has three decimals in the file, yet its text has no trailing zeros: 1.5 and not 1.500.
    QStringList r0 = {QStringLiteral("Müller"), QStringLiteral("12"), QStringLiteral("True"),
                      QStringLiteral("1.5")};
    QStringList r1 = {QStringLiteral("Zoe"), QStringLiteral("<NULL>"), QStringLiteral("False"),
                      QStringLiteral("-2.25")};
    QStringList r2 = {QStringLiteral("Äbi Jäger"), QStringLiteral("0"), QStringLiteral("<NULL>"),
                      QStringLiteral("0")};
    if (spec.memo) {
        r0 << perlLongMemo();
        r1 << QStringLiteral("<NULL>");
        r2 << QStringLiteral("kurz");
    }
    EXPECT_EQ(readAll(t, fields), (std::vector<QStringList>{r0, r1, r2}));
    EXPECT_EQ(t.physicalRecordCount(), 4u);
    EXPECT_TRUE(t.isDeleted(4));
    t.close();
}

TEST_F(Interop, TablesWrittenByPerlXBaseOpenInOurEngine) {
    ASSERT_TRUE(dir.isValid());
    {
        SCOPED_TRACE("dBase III without memo (0x03)");
        checkPerlTable(path(QStringLiteral("iii.dbf")), {3, false}, false);
    }
    {
        SCOPED_TRACE("dBase III with memo (0x83)");
        checkPerlTable(path(QStringLiteral("iiim.dbf")), {3, true}, false);
    }
    {
        SCOPED_TRACE("dBase IV with memo (0x8B)");
        checkPerlTable(path(QStringLiteral("ivm.dbf")), {4, true}, true);
    }
}

// Perl XBase labels its "version 4" tables 0x84 (0x04 without a memo), which is dBase 7's
// version number; the layout is still dBase IV's (32-byte field descriptors).
TEST_F(Interop, TableLabelledVersion4ByPerlXBaseOpens) {
    ASSERT_TRUE(dir.isValid());
    // Without relabelling, the version byte reaches the engine just as Perl XBase wrote it.
    checkPerlTable(path(QStringLiteral("v4.dbf")), {4, true}, false);
}

TEST_F(Interop, TableWrittenByGdalOpensInOurEngine) {
    ASSERT_TRUE(dir.isValid());
    dateiSchreiben(path(QStringLiteral("in.csv")),
                   "NAME,NUM,WERT\n\"Müller\",12,1.5\n\"Zoë Ärni\",0,-2.25\n");
    // CSV columns are text unless type detection is on, and NUM and WERT have to arrive as number
    // fields. The layer option makes GDAL convert the UTF-8 input to cp1252.
    tool(QStringLiteral("cd %1 && ogr2ogr -f 'ESRI Shapefile' -lco ENCODING=CP1252 gdal.dbf in.csv "
                        "-oo AUTODETECT_TYPE=YES")
             .arg(sh(dir.path())));
    Table t;
    t.setFileName(path(QStringLiteral("gdal.dbf")));
    ASSERT_NO_THROW(t.open(OpenMode::ReadOnly));
    const auto rows = readAll(t, {QStringLiteral("NAME"), QStringLiteral("NUM"), QStringLiteral("WERT")});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (QStringList{QStringLiteral("Müller"), QStringLiteral("12"), QStringLiteral("1.5")}));
    EXPECT_EQ(rows[1],
              (QStringList{QStringLiteral("Zoë Ärni"), QStringLiteral("0"), QStringLiteral("-2.25")}));
    // No index came with the table, and opening it must not invent one.
    EXPECT_TRUE(t.tagNames().isEmpty());
}

// GDAL (shapelib) writes a number without value as a field full of '*'.
TEST_F(Interop, GdalNumberWithoutValueReadsAsNoValue) {
    ASSERT_TRUE(dir.isValid());
    dateiSchreiben(path(QStringLiteral("in.csv")), "NAME,NUM\n\"Zoë\",\nAnna,7\n");
    tool(QStringLiteral("cd %1 && ogr2ogr -f 'ESRI Shapefile' -lco ENCODING=CP1252 gdal.dbf in.csv "
                        "-oo AUTODETECT_TYPE=YES")
             .arg(sh(dir.path())));
    // Makes sure that GDAL really wrote the asterisks. Otherwise the test could pass without
    // meeting the case it is about.
    ASSERT_TRUE(dateiInhalt(path(QStringLiteral("gdal.dbf"))).contains("*****"));
    Table t;
    t.setFileName(path(QStringLiteral("gdal.dbf")));
    ASSERT_NO_THROW(t.open(OpenMode::ReadOnly));
    EXPECT_EQ(readAll(t, {QStringLiteral("NAME"), QStringLiteral("NUM")}),
              (std::vector<QStringList>{{QStringLiteral("Zoë"), QStringLiteral("<NULL>")},
                                        {QStringLiteral("Anna"), QStringLiteral("7")}}));
}

// Drops a tag, adds it again and empties the table, each time through a separate open and close,
// so that index_dump sees the finished files and not the engine's state in memory.
TEST_F(Interop, StructureChangesReachTheFilesOnDisk) {
    ASSERT_TRUE(dir.isValid());
    Participants p;
    const QString dbf = path(QStringLiteral("Teilnehmer.DBF"));
    const QString mdxPath = path(QStringLiteral("Teilnehmer.MDX"));
    writeParticipants(dbf, p, 80);
    // Picked by position: the list expected after the deletion lacks VEREIN, so a new tag order in
    // records must be followed here.
    const TagDef verein = records::teilnehmerTags()[3];
    {
        Table t;
        t.setFileName(dbf);
        t.open(OpenMode::Exclusive);
        t.deleteIndex(verein.name);
        t.close();
    }
    EXPECT_EQ(tool(QStringLiteral("index_dump %1").arg(sh(mdxPath))), "LAUFWERT\nLISTNAME\nNAME\nSTARTNUM\n");
    {
        Table t;
        t.setFileName(dbf);
        t.open(OpenMode::Exclusive);
        t.addIndex(verein);
        t.close();
    }
    std::vector<quint32> got;
    // 75 is the key length of this tag. If the fields in its expression change width, indexDump()
    // reports unreadable lines.
    for (const auto& row : indexDump(mdxPath, verein.name, 75))
        got.push_back(row.second);
    // The index is rebuilt from the records, deleted ones (11 and 64) included.
    EXPECT_EQ(got, p.expectedOrder(verein));
    {
        Table t;
        t.setFileName(dbf);
        t.open(OpenMode::Exclusive);
        t.emptyTable();
        t.close();
    }
    // The count drops to 0, so emptying also removes records that were only marked as deleted. The
    // tags remain, without any keys.
    EXPECT_TRUE(tool(QStringLiteral("dbf_dump --info %1").arg(sh(dbf))).contains("Num of records:\t0\n"));
    EXPECT_EQ(tool(QStringLiteral("index_dump %1").arg(sh(mdxPath))),
              "LAUFWERT\nLISTNAME\nNAME\nSTARTNUM\nVEREIN\n");
    for (const TagDef& tag : records::teilnehmerTags())
        EXPECT_EQ(tool(QStringLiteral("index_dump --tag %1 %2").arg(tag.name, sh(mdxPath))), "");
}

// Builds an index by hand beside a Perl table, so the engine meets one that did not come from its
// own table code. The two files differ in upper and lower case, and the index must still be found.
TEST_F(Interop, ForeignTableWithProductionIndexUsesItsTags) {
    ASSERT_TRUE(dir.isValid());
    const QString dbf = path(QStringLiteral("fremd.dbf")); // Perl XBase wants a lower-case suffix
    writePerlTable(dbf, {4, true});
    QByteArray bytes = dateiInhalt(dbf);
    bytes[0] = char(0x8B);
    bytes[28] = 1; // the table has a production index
    dateiSchreiben(dbf, bytes);
    // Tag NAME over the three live records and the deleted one, as dBase keeps them.
    mdx::TagKeys tag;
    tag.name = QStringLiteral("NAME");
    tag.expression = "NAME";
    tag.keyLength = 20;
    // In record order, so names[n - 1] belongs to record n.
    const QByteArray names[] = {cp1252(QStringLiteral("Müller")), "Zoe", cp1252(QStringLiteral("Äbi Jäger")),
                                "geloescht"};
    // The entries are supplied already in key order: 0x4D, 0x5A, 0x67, 0xC4. Each key is padded to
    // the 20 bytes declared above.
    for (quint32 n : {1u, 2u, 4u, 3u}) // M < Z < g < Ä in cp1252 byte order
        tag.entries.emplace_back(names[n - 1].leftJustified(20, ' '), n);
    dateiSchreiben(path(QStringLiteral("FREMD.MDX")), mdx::build("FREMD", {tag}));

    Table t;
    t.setFileName(dbf);
    ASSERT_NO_THROW(t.open(OpenMode::ReadOnly));
    EXPECT_EQ(t.tagNames(), QStringList{QStringLiteral("NAME")});
    EXPECT_FALSE(t.indexWasRebuilt());
    t.setIndexName(QStringLiteral("NAME"));
    // Record 4 has an entry in the index but is deleted in the table, so the engine has to skip
    // it.
    EXPECT_EQ(t.visibleRecords(), (std::vector<Bookmark>{1, 2, 3}));
    t.close();
}

// Shows that the engine notices a table changed behind the back of its index, rebuilds the index
// on an exclusive open and leaves a correct one on disk.
TEST_F(Interop, RecordAddedByAnotherProgramMakesTheIndexStale) {
    ASSERT_TRUE(dir.isValid());
    Participants p;
    const QString dbf = path(QStringLiteral("Teilnehmer.DBF"));
    writeParticipants(dbf, p, 60);
    {
        Table t;
        t.setFileName(dbf);
        t.open(OpenMode::ReadOnly);
        ASSERT_TRUE(t.indexTrusted()) << "the fingerprint of the exclusive close matches";
    }
    // Perl XBase appends a record and changes a name without touching the .MDX.
    const QString script = path(QStringLiteral("add.pl"));
    // last_record counts from 0, so the new record is number 61 for the engine, and record 0 is
    // its number 1. The names go to the two ends of the order: "Aa" comes before "Amrein", and
    // 0xFF is the highest byte.
    dateiSchreiben(script,
                   "use XBase;\n"
                   "my $t = XBase->new($ARGV[0]) or die XBase->errstr;\n"
                   "my $n = $t->last_record + 1;\n"
                   "$t->set_record_hash($n, NAME => 'Aaberg', VORNAME => 'Ida', LISTNAME => 'Aaberg Ida',"
                   " VEREIN => 'LV Thun', STARTNUM => 1, LAUFWERT => 0.5) or die $t->errstr;\n"
                   "$t->update_record_hash(0, LISTNAME => \"\\xff\") or die $t->errstr;\n"
                   "$t->close;\n");
    tool(QStringLiteral("perl %1 %2").arg(sh(script), sh(dbf)));

    Table t;
    t.setFileName(dbf);
    t.open(OpenMode::Exclusive);
    // The index on disk lacks record 61 and still has the old key of record 1. Using it would give
    // the wrong first and last record below.
    EXPECT_FALSE(t.indexTrusted());
    EXPECT_TRUE(t.indexWasRebuilt());
    t.setIndexName(QStringLiteral("LISTNAME"));
    t.first();
    EXPECT_EQ(t.field(QStringLiteral("LISTNAME")).asString(), QStringLiteral("Aaberg Ida"));
    t.last();
    EXPECT_EQ(t.field(QStringLiteral("LISTNAME")).asString(), QStringLiteral("ÿ"));
    t.close();

    // After the close the file on disk is right again for the other tools.
    const auto rows = indexDump(path(QStringLiteral("Teilnehmer.MDX")), QStringLiteral("LISTNAME"), 50);
    // Must be fatal, since front() and back() need at least one row.
    ASSERT_FALSE(rows.empty());
    // Keys come back padded to full width, so the blanks are trimmed before comparing.
    EXPECT_EQ(rows.front().first.trimmed(), "Aaberg Ida");
    EXPECT_EQ(rows.front().second, 61u);
    EXPECT_EQ(rows.back().first.trimmed(), "\xff");
    EXPECT_EQ(rows.back().second, 1u);
    // The rebuilt index carries the fingerprint again, like one from a normal close.
    EXPECT_TRUE(stamped(path(QStringLiteral("Teilnehmer.MDX"))));
}

} // namespace
