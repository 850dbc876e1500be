// The committed demo data opens with our engine, holds what the generator writes, and is what the
// generator writes today.
#include "database/records.h"
#include "demo/demodaten.h"
#include "manager/printing/diplomlayout.h"
#include "manager/printing/startnummernlayout.h"
#include "platform/ini/inifile.h"

#include "tests/common/testutil.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Copies the committed set, so that opening it never touches the files in the source tree.
QString kopie(const QString& quelle, const QTemporaryDir& ziel) {
    for (const QString& n : QDir(quelle).entryList(QDir::Files))
        EXPECT_TRUE(QFile::copy(QDir(quelle).filePath(n), ziel.filePath(n))) << n.toStdString();
    return ziel.path();
}

QString committed(const char* sub) {
    return QStringLiteral(QUORVEL_DEMO_DIR "/") + QLatin1String(sub);
}

// Every field of every record in stored order, as text.
QStringList inhalt(const QString& dbf) {
    tbl::Table t;
    t.setFileName(dbf);
    t.open(tbl::OpenMode::ReadOnly);
    EXPECT_FALSE(t.indexWasRebuilt()) << dbf.toStdString();
    QStringList zeilen;
    for (t.first(); !t.eof(); t.next()) {
        QStringList felder;
        for (int i = 0; i < t.fieldCount(); ++i) {
            const tbl::Field f = t.fieldByIndex(i);
            felder.append(f.isNull() ? QStringLiteral("<null>") : f.asString());
        }
        zeilen.append(felder.join(QLatin1Char('|')));
    }
    return zeilen;
}

std::vector<QString> namen(const std::vector<tbl::FieldDef>& defs) {
    std::vector<QString> n;
    for (const auto& d : defs)
        n.push_back(
            QStringLiteral("%1 %2 %3 %4").arg(d.name).arg(QChar(char(d.type))).arg(d.length).arg(d.decimals));
    return n;
}

} // namespace

TEST(Demo, EmptySetHasExactlyTheSchema) {
    QTemporaryDir dir;
    kopie(committed("leer"), dir);
    tbl::Table kat, tn;
    kat.setFileName(dir.filePath(records::KategorienDatei));
    tn.setFileName(dir.filePath(records::TeilnehmerDatei));
    kat.open(tbl::OpenMode::Exclusive);
    tn.open(tbl::OpenMode::Exclusive);
    EXPECT_EQ(kat.recordCount(), 0);
    EXPECT_EQ(tn.recordCount(), 0);
    EXPECT_EQ(namen(kat.fieldDefs()), namen(records::kategorienFelder()));
    EXPECT_EQ(namen(tn.fieldDefs()), namen(records::teilnehmerFelder()));
    QStringList tags;
    for (const auto& t : records::teilnehmerTags())
        tags.append(t.name);
    QStringList got = tn.tagNames();
    got.sort();
    tags.sort();
    EXPECT_EQ(got, tags);
}

TEST(Demo, CompetitionHasTheExpectedRecords) {
    QTemporaryDir dir;
    kopie(committed("daten"), dir);
    tbl::Table kat, tn;
    kat.setFileName(dir.filePath(records::KategorienDatei));
    tn.setFileName(dir.filePath(records::TeilnehmerDatei));
    kat.open(tbl::OpenMode::Exclusive);
    tn.open(tbl::OpenMode::Exclusive);
    EXPECT_FALSE(tn.indexWasRebuilt());
    EXPECT_EQ(kat.recordCount(), demo::AnzahlKategorien);
    EXPECT_EQ(tn.recordCount(), demo::AnzahlTeilnehmer);

    struct Filter {
        const char* text;
        int anzahl;
    };
    for (const Filter& f : {Filter{"STARTNUM > 0", demo::AnzahlMitStartnummer},
                            Filter{"STARTNUM = 0", demo::AnzahlOhneStartnummer},
                            Filter{"STARTNUM = -1", demo::AnzahlDeaktiviert}}) {
        tn.setFilter(QString::fromLatin1(f.text));
        tn.setFiltered(true);
        EXPECT_EQ(tn.recordCount(), f.anzahl) << f.text;
    }
    tn.setFiltered(false);

    // Every participant: LISTNAME from the names, no run time yet, a category that exists.
    QStringList codes;
    for (kat.first(); !kat.eof(); kat.next())
        codes.append(kat.field(QStringLiteral("CODE")).asString());
    tn.setIndexName(QStringLiteral("LISTNAME"));
    int memos = 0;
    for (tn.first(); !tn.eof(); tn.next()) {
        const QString name = tn.field(QStringLiteral("NAME")).asString();
        const QString listname = tn.field(QStringLiteral("LISTNAME")).asString();
        EXPECT_EQ(listname, name + QLatin1Char(' ') + tn.field(QStringLiteral("VORNAME")).asString());
        EXPECT_EQ(tn.field(QStringLiteral("LAUFWERT")).asFloat(), records::LaufwertFehlt);
        EXPECT_TRUE(codes.contains(tn.field(QStringLiteral("KATEGORIE")).asString()));
        EXPECT_TRUE(tn.field(QStringLiteral("ZIELZEIT")).asString().isEmpty());
        memos += tn.field(QStringLiteral("MEMO1")).asString().isEmpty() ? 0 : 1;
    }
    EXPECT_GE(memos, 5);
    // Umlauts survive, and the memo that spans several blocks of the memo file.
    ASSERT_TRUE(tn.locate({QStringLiteral("STARTNUM")}, {1}));
    EXPECT_EQ(tn.field(QStringLiteral("NAME")).asString(), QStringLiteral("Müller"));
    EXPECT_GT(tn.field(QStringLiteral("MEMO1")).asString().size(), 512);
    EXPECT_TRUE(tn.locate({QStringLiteral("NAME"), QStringLiteral("VORNAME")},
                          {QStringLiteral("Schäfer"), QStringLiteral("Bärbel")}));
}

TEST(Demo, IniIsWindows1252WithCrLf) {
    const QByteArray bytes = testutil::dateiInhalt(committed("daten") + QStringLiteral("/Quorvel.INI"));
    EXPECT_TRUE(bytes.startsWith("[Wettkampf]\r\n"
                                 "Titel=Dorflauf Gr\xFCningen 2025\r\n"
                                 "Datum=Samstag, 13. September 2025\r\n"
                                 "Veranstalter=LV Gr\xFCningen, Laufgruppe M\xFChlbach\r\n"));
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
}

// The demo prints designed sheets, not the bare defaults: both layout sections whole, as the
// program reads them.
TEST(Demo, IniHoldsTheSheetLayouts) {
    const ini::IniFile datei(committed("daten") + QStringLiteral("/Quorvel.INI"));
    EXPECT_EQ(datei.readSection(StartnummernLayout::abschnitt()).size(), 66);
    EXPECT_EQ(datei.readSection(diplom::DiplomLayout::abschnitt()).size(), 58);

    const StartnummernLayout s = layoutLaden(datei);
    EXPECT_TRUE(s.zentriert);
    EXPECT_TRUE(s.startnumKat);
    EXPECT_EQ(s.zeilen[5].schrift.groesse, 150);
    EXPECT_EQ(s.zeilen[5].schrift.stil, blatt::Fett);
    EXPECT_TRUE(s.zeilen[StartnummernLayout::BarcodeZeile].sichtbar);
    EXPECT_FALSE(s.zeilen[StartnummernLayout::BildZeile].sichtbar); // the demo ships no picture
    EXPECT_NE(s, StartnummernLayout());

    const diplom::DiplomLayout d = diplom::layoutLaden(datei);
    EXPECT_TRUE(d.zentriert);
    EXPECT_FALSE(d.zeilen[diplom::DiplomLayout::BildZeile].sichtbar);
    EXPECT_NE(d, diplom::DiplomLayout());
}

// A new competition starts from demo/leer and prints designed sheets at once: the demo's two
// layout sections, every key and value, and nothing of the demo's competition.
TEST(Demo, EmptySetCarriesTheDemoLayouts) {
    const QString leer = committed("leer") + QStringLiteral("/Quorvel.INI");
    const ini::IniFile neu(leer);
    const ini::IniFile demo(committed("daten") + QStringLiteral("/Quorvel.INI"));
    for (const QString& abschnitt : {StartnummernLayout::abschnitt(), diplom::DiplomLayout::abschnitt()})
        EXPECT_EQ(neu.readSection(abschnitt), demo.readSection(abschnitt)) << abschnitt.toStdString();
    EXPECT_TRUE(neu.readSection(QStringLiteral("Wettkampf")).empty()) << "no title, date or organizer";

    const StartnummernLayout s = layoutLaden(neu);
    EXPECT_EQ(s.zeilen[5].schrift.groesse, 150) << "the big number";
    EXPECT_EQ(s.zeilen[5].schrift.stil, blatt::Fett);
    EXPECT_EQ(s, layoutLaden(demo));
    EXPECT_EQ(diplom::layoutLaden(neu), diplom::layoutLaden(demo));

    const QByteArray bytes = testutil::dateiInhalt(leer);
    EXPECT_TRUE(bytes.startsWith("[Startnummer]\r\n"));
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
}

TEST(Demo, CommittedFilesAreWhatTheGeneratorWrites) {
    QTemporaryDir neu, alt;
    QDir(neu.path()).mkpath(QStringLiteral("daten"));
    QDir(neu.path()).mkpath(QStringLiteral("leer"));
    demo::leerAnlegen(neu.filePath(QStringLiteral("leer")));
    demo::datenAnlegen(neu.filePath(QStringLiteral("daten")));
    kopie(committed("daten"), alt);
    for (const QString& datei : {records::KategorienDatei, records::TeilnehmerDatei})
        EXPECT_EQ(inhalt(QDir(neu.filePath(QStringLiteral("daten"))).filePath(datei)),
                  inhalt(alt.filePath(datei)))
            << datei.toStdString();
    EXPECT_EQ(
        testutil::dateiInhalt(QDir(neu.filePath(QStringLiteral("daten"))).filePath(records::IniDateiName)),
        testutil::dateiInhalt(alt.filePath(records::IniDateiName)));
    // The same set of files, no more.
    EXPECT_EQ(QDir(neu.filePath(QStringLiteral("daten"))).entryList(QDir::Files),
              QDir(alt.path()).entryList(QDir::Files));

    const QDir leerNeu(neu.filePath(QStringLiteral("leer")));
    const QDir leerAlt(committed("leer"));
    EXPECT_EQ(leerNeu.entryList(QDir::Files), leerAlt.entryList(QDir::Files));
    EXPECT_EQ(testutil::dateiInhalt(leerNeu.filePath(records::IniDateiName)),
              testutil::dateiInhalt(leerAlt.filePath(records::IniDateiName)));
}
