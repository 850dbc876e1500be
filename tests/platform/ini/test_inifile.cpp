/*
 * Exercises the INI reader and writer against real files in a temporary directory, covering
 * lookup, layout, encoding, errors and batching. Tests that need a starting file put raw bytes on
 * disk first and only then construct the ini::IniFile that works on them. Results are checked in
 * two ways: as exact bytes on disk, which pins line ends, order and encoding, and as values read
 * back, often through a second IniFile so that the answer comes from the file and not from the
 * writer's memory. Failure tests also check that neither the file nor the object has moved on.
 */
#include "platform/ini/inifile.h"
#include "tests/common/ersetzungen.h"
#include "tests/common/testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

using testutil::dateiInhalt;
using testutil::dateiSchreiben;

class IniTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, and QTemporaryDir deletes its directory on
    // destruction, so no test sees another's files.
    QTemporaryDir dir;
    // The mixed case matters: FileNameIgnoresCase puts a lower-case file on disk and then opens it
    // under this spelling.
    QString path() const { return dir.filePath(QStringLiteral("Quorvel.INI")); }
};

} // namespace

TEST_F(IniTest, MissingFileReadsDefaultsAndFirstWriteCreatesIt) {
    ini::IniFile f(path());
    EXPECT_EQ(
        f.readString(QStringLiteral("Wettkampf"), QStringLiteral("Titel"), QStringLiteral("Wettkampftitel")),
        QStringLiteral("Wettkampftitel"));
    EXPECT_FALSE(f.sectionExists(QStringLiteral("Wettkampf")));
    f.writeString(QStringLiteral("Wettkampf"), QStringLiteral("Titel"), QStringLiteral("Dorflauf Grüningen"));
    f.writeString(QStringLiteral("Wettkampf"), QStringLiteral("Datum"), QStringLiteral("1. Mai"));
    // A new file is written in Windows-1252 with CRLF, so ü is the single byte FC. A hex escape in
    // C++ takes every hex digit that follows; this literal works because the next character, n, is
    // not one.
    EXPECT_EQ(dateiInhalt(path()),
              QByteArray("[Wettkampf]\r\nTitel=Dorflauf Gr\xFCningen\r\nDatum=1. Mai\r\n"));
    // Every IniFile reads the file anew.
    EXPECT_EQ(
        ini::IniFile(path()).readString(QStringLiteral("Wettkampf"), QStringLiteral("Titel"), QString()),
        QStringLiteral("Dorflauf Grüningen"));
}

TEST_F(IniTest, NamesIgnoreCaseAndEverythingElseIsKept) {
    // The section and key names here differ in case from the ones used below, and PosY1 has blanks
    // around both sides of its value, so that lookup and trimming are tested together.
    dateiSchreiben(path(), "; Einstellungen\r\n"
                           "[Startnummer]\r\n"
                           "PosX1=10\r\n"
                           "PosY1 = 20 \r\n"
                           "\r\n"
                           "[wettkampf]\r\n"
                           "datum=Samstag\r\n"
                           "; Kommentar bleibt\r\n"
                           "titel=Alt\r\n"
                           "\r\n"
                           "[Diplom]\r\n"
                           "Schrift=Arial\r\n");
    ini::IniFile f(path());
    EXPECT_EQ(f.readString(QStringLiteral("WETTKAMPF"), QStringLiteral("Titel"), QString()),
              QStringLiteral("Alt"));
    EXPECT_EQ(f.readString(QStringLiteral("startnummer"), QStringLiteral("posy1"), QString()),
              QStringLiteral("20"));
    // Keys come back in file order and in the file's own spelling; the comment line between them
    // is not listed.
    EXPECT_EQ(f.readSection(QStringLiteral("Wettkampf")),
              (QStringList{QStringLiteral("datum"), QStringLiteral("titel")}));

    // Three kinds of write: replacing a value keeps the key as spelled in the file (titel), a new
    // key goes after the section's last entry but before the blank line that ends it, and a new
    // section is appended at the end of the file.
    f.writeString(QStringLiteral("Wettkampf"), QStringLiteral("Titel"), QStringLiteral("Neu"));
    f.writeString(QStringLiteral("Wettkampf"), QStringLiteral("Veranstalter"), QStringLiteral("TV Dorf"));
    f.writeString(QStringLiteral("Neu"), QStringLiteral("A"), QStringLiteral("1"));
    EXPECT_EQ(dateiInhalt(path()), QByteArray("; Einstellungen\r\n"
                                              "[Startnummer]\r\n"
                                              "PosX1=10\r\n"
                                              "PosY1=20\r\n"
                                              "\r\n"
                                              "[wettkampf]\r\n"
                                              "datum=Samstag\r\n"
                                              "; Kommentar bleibt\r\n"
                                              "titel=Neu\r\n"
                                              "Veranstalter=TV Dorf\r\n"
                                              "\r\n"
                                              "[Diplom]\r\n"
                                              "Schrift=Arial\r\n"
                                              "[Neu]\r\n"
                                              "A=1\r\n"));

    f.deleteKey(QStringLiteral("WETTKAMPF"), QStringLiteral("DATUM"));
    f.eraseSection(QStringLiteral("diplom"));
    // A second object reads from disk, so these checks prove that the deletions reached the file.
    ini::IniFile g(path());
    EXPECT_FALSE(g.valueExists(QStringLiteral("Wettkampf"), QStringLiteral("Datum")));
    EXPECT_TRUE(g.valueExists(QStringLiteral("Wettkampf"), QStringLiteral("veranstalter")));
    EXPECT_FALSE(g.sectionExists(QStringLiteral("Diplom")));
    EXPECT_TRUE(g.sectionExists(QStringLiteral("Startnummer")));
}

TEST_F(IniTest, LongValueIsCutAt2047) {
    const QString longTitle(3000, QLatin1Char('x'));
    // Writing and reading use separate temporary objects, so the 2047 characters are what survives
    // the full round trip of the 3000 written.
    ini::IniFile(path()).writeString(QStringLiteral("Wettkampf"), QStringLiteral("Titel"), longTitle);
    EXPECT_EQ(
        ini::IniFile(path()).readString(QStringLiteral("Wettkampf"), QStringLiteral("Titel"), QString()),
        QString(2047, QLatin1Char('x')));
}

// A write keeps every other value byte for byte: the file stays in the encoding it was read in,
// and a value that Windows-1252 cannot hold is neither turned into "?" nor allowed to change others.
TEST_F(IniTest, WriteKeepsTheEncodingOfTheFile) {
    struct Fall {
        const char* name;
        QByteArray before;
        QString value; // written to Wettkampf/Layout
        QByteArray after;
    };
    const QByteArray bom("\xEF\xBB\xBF");
    // The first case also shows that LF line ends become CRLF on a write. In the last two the file
    // holds only ASCII, whose bytes are the same in both encodings, so the new value alone
    // decides: ü fits Windows-1252 and gives FC, while ř does not and makes the file UTF-8.
    const std::vector<Fall> faelle = {
        {"UTF-8 stays UTF-8", QStringLiteral("[Wettkampf]\nTitel=Dorflauf Třebíč\n").toUtf8(),
         QStringLiteral("Mai"),
         QStringLiteral("[Wettkampf]\r\nTitel=Dorflauf Třebíč\r\nLayout=Mai\r\n").toUtf8()},
        {"its BOM too", bom + QStringLiteral("[Wettkampf]\r\nTitel=Lauf 🏃\r\n").toUtf8(), QStringLiteral("ü"),
         bom + QStringLiteral("[Wettkampf]\r\nTitel=Lauf 🏃\r\nLayout=ü\r\n").toUtf8()},
        {"Windows-1252 stays Windows-1252", QByteArray("[Wettkampf]\r\nTitel=L\xE4ufer \x80\r\n"),
         QStringLiteral("Mai"), QByteArray("[Wettkampf]\r\nTitel=L\xE4ufer \x80\r\nLayout=Mai\r\n")},
        {"plain ASCII takes a new letter in Windows-1252", QByteArray("[Wettkampf]\r\nTitel=Lauf\r\n"),
         QStringLiteral("Zürich"), QByteArray("[Wettkampf]\r\nTitel=Lauf\r\nLayout=Z\xFCrich\r\n")},
        {"plain ASCII becomes UTF-8 for a letter beyond Windows-1252",
         QByteArray("[Wettkampf]\r\nTitel=Lauf\r\n"), QStringLiteral("Třebíč"),
         QStringLiteral("[Wettkampf]\r\nTitel=Lauf\r\nLayout=Třebíč\r\n").toUtf8()},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        dateiSchreiben(path(), f.before);
        // This variable hides the namespace of the same name, yet ini::IniFile below still
        // compiles, because lookup of a name before :: considers only namespaces and types.
        ini::IniFile ini(path());
        ini.writeString(QStringLiteral("Wettkampf"), QStringLiteral("Layout"), f.value);
        EXPECT_EQ(dateiInhalt(path()), f.after);
        EXPECT_EQ(
            ini::IniFile(path()).readString(QStringLiteral("Wettkampf"), QStringLiteral("Layout"), QString()),
            f.value);
    }
}

// A Windows-1252 file with letters beyond ASCII cannot take a value that Windows-1252 lacks without
// changing the bytes of the others: the write is refused with a message naming the letters, and the
// file and what the object reads stay as they were.
TEST_F(IniTest, ValueBeyondWindows1252InWindows1252FileIsRefused) {
    // The byte E4 is what fixes this file as Windows-1252; with plain ASCII the write below would
    // switch it to UTF-8 instead. Layout is the last key, so the later Datum line can be checked
    // as a simple suffix.
    const QByteArray before("[Wettkampf]\r\nTitel=L\xE4ufer\r\nLayout=3\r\n");
    dateiSchreiben(path(), before);
    ini::IniFile ini(path());
    try {
        ini.writeString(QStringLiteral("Wettkampf"), QStringLiteral("Layout"), QStringLiteral("Dvořák 🏃"));
        FAIL() << "not refused";
    } catch (const ini::IniWriteError& e) {
        // Only the letters that do not fit are named, run together: the á of the value exists in
        // Windows-1252 and is left out.
        EXPECT_TRUE(e.message().contains(QStringLiteral("ř🏃"))) << e.message().toStdString();
    }
    EXPECT_EQ(dateiInhalt(path()), before);
    EXPECT_EQ(ini.readString(QStringLiteral("Wettkampf"), QStringLiteral("Layout"), QString()),
              QStringLiteral("3"));
    // The object stays usable after a refusal. If the refused value had stayed in memory, this
    // write would fail too or carry it into the file.
    ini.writeString(QStringLiteral("Wettkampf"), QStringLiteral("Datum"), QStringLiteral("Mai"));
    EXPECT_EQ(dateiInhalt(path()), before + "Datum=Mai\r\n");
}

TEST_F(IniTest, LineBreakInValueStaysInItsKey) {
    ini::IniFile f(path());
    // CR and LF each become one blank, so "a\r\n[X]" reads back with two blanks and "\nb=c" with
    // one. Written raw, the middle line would be parsed as a section header at the next read.
    f.writeString(QStringLiteral("Wettkampf"), QStringLiteral("Titel"), QStringLiteral("a\r\n[X]\nb=c"));
    ini::IniFile g(path());
    EXPECT_EQ(g.readString(QStringLiteral("Wettkampf"), QStringLiteral("Titel"), QString()),
              QStringLiteral("a  [X] b=c"));
    EXPECT_FALSE(g.sectionExists(QStringLiteral("X")));
}

TEST_F(IniTest, FileNameIgnoresCase) {
    const QString lower = dir.filePath(QStringLiteral("quorvel.ini"));
    dateiSchreiben(lower, "[Wettkampf]\r\nTitel=T\r\n");
    ini::IniFile f(path());
    EXPECT_EQ(f.readString(QStringLiteral("Wettkampf"), QStringLiteral("Titel"), QString()),
              QStringLiteral("T"));
    f.writeString(QStringLiteral("Wettkampf"), QStringLiteral("Titel"), QStringLiteral("U"));
    // Exactly one entry proves that the write went to the existing file, with no second file in
    // the other spelling and no temporary left over, hidden ones included.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("quorvel.ini")});
    EXPECT_EQ(dateiInhalt(lower), QByteArray("[Wettkampf]\r\nTitel=U\r\n"));
}

TEST_F(IniTest, NumbersAndBooleans) {
    dateiSchreiben(path(), "[S]\r\na=42\r\nb=-7\r\nc=0x1F\r\nd=abc\r\ne=0\r\nf=\r\n");
    ini::IniFile f(path());
    // Expected results of readInteger and readBool for the same key. Any number other than zero is
    // true, so -7 counts as true, and 0x1F is read as hexadecimal 31. Key e matters most for the
    // boolean: it gives false although the default is true.
    struct Case {
        const char* key;
        int integer;
        bool boolean;
    };
    // Default 99 / true where the value is no number.
    const Case cases[] = {{"a", 42, true}, {"b", -7, true}, {"c", 31, true},      {"d", 99, true},
                          {"e", 0, false}, {"f", 99, true}, {"missing", 99, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(f.readInteger(QStringLiteral("S"), QString::fromLatin1(c.key), 99), c.integer) << c.key;
        EXPECT_EQ(f.readBool(QStringLiteral("S"), QString::fromLatin1(c.key), true), c.boolean) << c.key;
    }
    f.writeBool(QStringLiteral("S"), QStringLiteral("g"), true);
    f.writeInteger(QStringLiteral("S"), QStringLiteral("h"), -12);
    ini::IniFile g(path());
    // Reading the boolean as a string pins its stored form, 1.
    EXPECT_EQ(g.readString(QStringLiteral("S"), QStringLiteral("g"), QString()), QStringLiteral("1"));
    EXPECT_EQ(g.readInteger(QStringLiteral("S"), QStringLiteral("h"), 0), -12);
}

TEST_F(IniTest, FailedWriteRaisesGermanErrorAndKeepsFile) {
    const QString bad = dir.filePath(QStringLiteral("fehlt/Quorvel.INI"));
    // Opening a path whose directory does not exist must not throw; the error belongs to the first
    // write. The constructor is therefore outside the try block.
    ini::IniFile f(bad);
    try {
        f.writeString(QStringLiteral("Wettkampf"), QStringLiteral("Titel"), QStringLiteral("x"));
        FAIL() << "no error";
    } catch (const ini::IniWriteError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("In %1 kann nicht geschrieben werden").arg(bad));
    }

    // A path that is a directory: the rename fails after the temp was written; nothing stays behind.
    const QString asDir = dir.filePath(QStringLiteral("Quorvel.INI"));
    ASSERT_TRUE(QDir().mkdir(asDir));
    ini::IniFile g(asDir);
    EXPECT_THROW(g.writeString(QStringLiteral("Wettkampf"), QStringLiteral("Titel"), QStringLiteral("x")),
                 ini::IniWriteError);
    // The listing includes directories, so the one entry expected is the directory made above.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Quorvel.INI")});
}

// A batch rewrites the file once, with the same bytes as the writes one by one; a batch left
// without commit, or whose commit fails, leaves the file and what the object reads as they were.
TEST_F(IniTest, BatchWritesTheFileOnceWithTheSameBytes) {
    // E4 makes this file Windows-1252, which the refused commit at the end of the test relies on.
    const QByteArray vorher(
        "; Layouts\r\n[Wettkampf]\r\nTitel=L\xE4ufer\r\n\r\n[Startnummer]\r\nPosX1=5\r\n");
    const QString einzeln = dir.filePath(QStringLiteral("einzeln.ini"));
    testutil::dateiSchreiben(path(), vorher);
    testutil::dateiSchreiben(einzeln, vorher);
    // Runs the same 62 changes on either object: 30 rounds of two writes, plus one integer and one
    // deletion. Zeile3 is deleted after the loop has created it, and wettkampf has to find the
    // existing [Wettkampf].
    auto schreiben = [](ini::IniFile& f) {
        for (int k = 0; k < 30; ++k) {
            f.writeString(QStringLiteral("Startnummer"), QStringLiteral("PosX%1").arg(k), QString::number(k));
            f.writeBool(QStringLiteral("Diplom"), QStringLiteral("Zeile%1").arg(k), k % 2);
        }
        f.writeInteger(QStringLiteral("wettkampf"), QStringLiteral("runde"), 7);
        f.deleteKey(QStringLiteral("Diplom"), QStringLiteral("Zeile3"));
    };
    testutil::Ersetzungen ersetzungenEinzeln(einzeln);
    ini::IniFile e(einzeln);
    schreiben(e);
    EXPECT_EQ(ersetzungenEinzeln.neue(), 62); // one rewrite per write, as before

    testutil::Ersetzungen ersetzungen(path());
    ini::IniFile f(path());
    {
        ini::IniFile::Batch stapel(f);
        schreiben(f);
        // Inside a batch the object already answers with the pending values, while the file still
        // holds the old bytes.
        EXPECT_EQ(f.readString(QStringLiteral("Startnummer"), QStringLiteral("PosX29"), QString()),
                  QStringLiteral("29"));
        EXPECT_EQ(testutil::dateiInhalt(path()), vorher);
        EXPECT_EQ(ersetzungen.neue(), 0);
        stapel.commit();
    }
    // Counted after the batch is destroyed, so this also proves that its destructor does not write
    // a second time after a commit. The next call expects 0, so each call reports only the
    // replacements since the one before.
    EXPECT_EQ(ersetzungen.neue(), 1);
    EXPECT_EQ(testutil::dateiInhalt(path()), testutil::dateiInhalt(einzeln));

    // Left without commit: nothing written, the object reads the file again.
    const QByteArray geschrieben = testutil::dateiInhalt(path());
    {
        ini::IniFile::Batch stapel(f);
        f.writeString(QStringLiteral("Startnummer"), QStringLiteral("PosX1"), QStringLiteral("99"));
        f.eraseSection(QStringLiteral("Wettkampf"));
    }
    EXPECT_EQ(ersetzungen.neue(), 0);
    EXPECT_EQ(testutil::dateiInhalt(path()), geschrieben);
    // The loop stored k under PosXk, so the committed value is 1; the pending 99 went away with
    // the batch.
    EXPECT_EQ(f.readString(QStringLiteral("Startnummer"), QStringLiteral("PosX1"), QString()),
              QStringLiteral("1"));
    EXPECT_TRUE(f.sectionExists(QStringLiteral("Wettkampf")));

    // A value the file's code page lacks fails the commit: none of the batch's values stays.
    {
        ini::IniFile::Batch stapel(f);
        f.writeString(QStringLiteral("Startnummer"), QStringLiteral("PosX2"), QStringLiteral("22"));
        // Outside a batch this write would throw at once; here it is accepted, and the refusal
        // comes from commit.
        f.writeString(QStringLiteral("Startnummer"), QStringLiteral("Name"), QStringLiteral("Dvořák"));
        EXPECT_THROW(stapel.commit(), ini::IniWriteError);
    }
    EXPECT_EQ(ersetzungen.neue(), 0);
    EXPECT_EQ(testutil::dateiInhalt(path()), geschrieben);
    // PosX2=22 would have been writable on its own, but it falls with the rest of the batch and
    // the committed 2 is back.
    EXPECT_EQ(f.readString(QStringLiteral("Startnummer"), QStringLiteral("PosX2"), QString()),
              QStringLiteral("2"));
    EXPECT_FALSE(f.valueExists(QStringLiteral("Startnummer"), QStringLiteral("Name")));
}
