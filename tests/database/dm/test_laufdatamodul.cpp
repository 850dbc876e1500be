// Start-up, record rules, title/date/organizer and the category of a participant.
#include "database/zeittext.h"
#include "platform/ini/inifile.h"
#include "platform/text/dateigruppe.h"
#include "tests/common/ersetzungen.h"
#include "tests/database/dm/dmfixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace dmtest;

namespace {

const QString KategorieFehlt = QStringLiteral("Die Tabelle Kategorie kann nicht geöffnet werden");
const QString TeilnehmerFehlt = QStringLiteral("Die Tabelle Teilnehmer kann nicht geöffnet werden");
const QString EineDefekt = QStringLiteral("Die Tabelle ist entweder nicht vorhanden, oder defekt.");
const QString KeineOffen =
    QStringLiteral("Sie versuchen das Programm gleichzeitig 2x zu starten, was nicht erlaubt "
                   "ist,\roder die Tabellen sind im aktuellen Verzeichnis nicht vorhanden.");

struct StartFall {
    const char* name;
    bool kategorien;
    bool teilnehmer;
    std::vector<Meldung> meldungen;
};

} // namespace

class StartTest : public DmTest, public ::testing::WithParamInterface<StartFall> {};

TEST_P(StartTest, MeldungenUndOffeneTabellen) {
    const StartFall& f = GetParam();
    tabellenAnlegen();
    if (!f.kategorien) QFile::remove(pfad(records::KategorienDatei));
    if (!f.teilnehmer) {
        for (const char* ext : {"DBF", "DBT", "MDX"})
            QFile::remove(pfad(QStringLiteral("Teilnehmer.") + QLatin1String(ext)));
    }

    starten();
    EXPECT_EQ(m_meldungen, f.meldungen);
    EXPECT_EQ(m_dm->TabellenFehler, !(f.kategorien && f.teilnehmer));
    EXPECT_EQ(m_dm->TableKategorie->isOpen(), f.kategorien);
    EXPECT_EQ(m_dm->TableTeilnehmer->isOpen(), f.teilnehmer);
    if (f.kategorien) {
        EXPECT_EQ(m_dm->TableKategorie->openMode(), tbl::OpenMode::Exclusive);
    }
    if (f.teilnehmer) {
        EXPECT_EQ(m_dm->TableTeilnehmer->openMode(), tbl::OpenMode::Exclusive);
        EXPECT_EQ(m_dm->TableTeilnehmer->indexName(), QString()); // stored order until a command chooses
    }
    EXPECT_EQ(QDir(m_dm->Verzeichnis).canonicalPath(), QDir(m_dir.path()).canonicalPath());
    EXPECT_EQ(QFileInfo(m_dm->IniDatei).fileName().toLower(), QStringLiteral("quorvel.ini"));
    EXPECT_FALSE(QFile::exists(pfad(records::KategorienDatei)) && !f.kategorien)
        << "the program creates no table";
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, StartTest,
    ::testing::Values(StartFall{"beide", true, true, {}},
                      StartFall{"keine",
                                false,
                                false,
                                {{ui::Kind::Error, KategorieFehlt},
                                 {ui::Kind::Error, TeilnehmerFehlt},
                                 {ui::Kind::Information, KeineOffen}}},
                      StartFall{"nurKategorien",
                                true,
                                false,
                                {{ui::Kind::Error, TeilnehmerFehlt}, {ui::Kind::Information, EineDefekt}}},
                      StartFall{"nurTeilnehmer",
                                false,
                                true,
                                {{ui::Kind::Error, KategorieFehlt}, {ui::Kind::Information, EineDefekt}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DmTest, ZweiterStartFindetBeideTabellenGesperrt) {
    tabellenAnlegen();
    starten();
    ASSERT_FALSE(m_dm->TabellenFehler);
    TDM zweiter;
    ui::zeigen(zweiter.DataModuleCreate());
    EXPECT_TRUE(zweiter.TabellenFehler);
    // The usual note, then what the start knows: another program holds both tables.
    EXPECT_EQ(m_meldungen,
              (std::vector<Meldung>{{ui::Kind::Error, KategorieFehlt},
                                    {ui::Kind::Error, TeilnehmerFehlt},
                                    {ui::Kind::Information, KeineOffen},
                                    {ui::Kind::Information,
                                     QStringLiteral("Die Tabellen Kategorie und Teilnehmer werden von einem "
                                                    "anderen Programm benutzt (zum Beispiel von QuorvelPro, "
                                                    "das schon läuft).\rBeenden Sie jenes Programm und "
                                                    "starten Sie QuorvelPro dann neu.")}}));
}

// A participant group that a replacement left half done (its table file new, memo and index file
// old), whose settling the start is refused too: the table stays closed rather than show records
// with another copy's memos, and no repair is offered for it.
TEST_F(DmTest, UnbereinigteGruppeBleibtZu) {
    tabellenAnlegen();
    QTemporaryDir neu;
    std::vector<std::pair<QString, QString>> dateien;
    for (const char* ext : {"DBF", "DBT", "MDX"}) {
        const QString name = QStringLiteral("Teilnehmer.") + QLatin1String(ext);
        ASSERT_TRUE(QFile::copy(pfad(name), QDir(neu.path()).filePath(name)));
        dateien.emplace_back(QDir(neu.path()).filePath(name), pfad(name));
    }
    {
        tbl::Table t; // the new group differs in every file
        t.setFileName(QDir(neu.path()).filePath(QStringLiteral("Teilnehmer.DBF")));
        t.open(tbl::OpenMode::Exclusive);
        t.append();
        t.field(QStringLiteral("NAME")).setAsString(QStringLiteral("Neu"));
        t.field(QStringLiteral("MEMO1")).setAsString(QString(700, QLatin1Char('n')));
        t.post();
        t.close();
    }
    text::Dateizugriff io = text::Dateizugriff::system();
    // The memo file does not go aside, and no old file comes back: table file new, the rest old.
    io.rename = [echt = io.rename](const char* von, const char* nach) {
        if (QByteArray(nach).endsWith(".DBT.alt~") || QByteArray(von).endsWith(".alt~"))
            return errno = EIO, -1;
        return echt(von, nach);
    };
    bool offen = false;
    ASSERT_FALSE(text::copyFilesAtomically(dateien, nullptr, io, QStringLiteral("Eine Probe"), &offen));
    ASSERT_TRUE(offen);

    // The start may not move the new files in either.
    io.rename = [echt = io.rename](const char* von, const char* nach) {
        if (QByteArray(von).endsWith(".neu~")) return errno = EIO, -1;
        return echt(von, nach);
    };
    m_dm = std::make_unique<TDM>();
    m_dm->setDateizugriff(io);
    ui::zeigen(m_dm->DataModuleCreate());
    EXPECT_FALSE(m_dm->TableTeilnehmer->isOpen());
    EXPECT_TRUE(m_dm->TabellenFehler);
    EXPECT_TRUE(m_dm->ReparaturAngebot.isEmpty());
    ASSERT_EQ(m_meldungen.size(), 4u);
    EXPECT_TRUE(m_meldungen[0].text.startsWith(QStringLiteral("Eine Probe kann nicht bereinigt werden")))
        << m_meldungen[0].text.toStdString();
    EXPECT_EQ(m_meldungen[1], (Meldung{ui::Kind::Error, TeilnehmerFehlt}));
    EXPECT_EQ(m_meldungen[2], (Meldung{ui::Kind::Information, EineDefekt}));
    EXPECT_TRUE(m_meldungen[3].text.startsWith(
        QStringLiteral("Die Dateien der Tabelle Teilnehmer werden gerade ersetzt, oder ihre unterbrochene "
                       "Ersetzung ist noch nicht abgeschlossen:\r")))
        << m_meldungen[3].text.toStdString();
}

TEST_F(DmTest, TabellennamenOhneRuecksichtAufGrossKlein) {
    tabellenAnlegen();
    QFile::rename(pfad(QStringLiteral("Kategorien.DBF")), pfad(QStringLiteral("kategorien.dbf")));
    QFile::rename(pfad(QStringLiteral("Teilnehmer.DBF")), pfad(QStringLiteral("TEILNEHMER.dbf")));
    starten();
    EXPECT_FALSE(m_dm->TabellenFehler);
    EXPECT_TRUE(m_meldungen.empty());
}

TEST_F(DmTest, DmIstDieErsteInstanz) {
    EXPECT_EQ(DM, nullptr);
    {
        TDM a;
        TDM b;
        EXPECT_EQ(DM, &a);
    }
    EXPECT_EQ(DM, nullptr);
}

// ---- record rules ---------------------------------------------------------------------------------

class RegelTest : public DmTest {
protected:
    void SetUp() override {
        DmTest::SetUp();
        tabellenAnlegen();
        starten();
        ASSERT_FALSE(m_dm->TabellenFehler);
    }
};

TEST_F(RegelTest, NeueKategorieUndSpeicherregeln) {
    tbl::Table& k = *m_dm->TableKategorie;
    k.append();
    EXPECT_TRUE(m_dm->TableKategorieDRUCKEN.asBoolean()) << "before the user touches it";
    EXPECT_TRUE(m_dm->TableKategorieLAUFZEIT.asBoolean());
    EXPECT_EQ(m_dm->TableKategorieSEX.asString(), QStringLiteral("u"));
    EXPECT_TRUE(m_dm->TableKategorieSTARTGELD.isNull());
    m_dm->TableKategorieDRUCKEN.clear();
    m_dm->TableKategorieCODE.setAsString(QStringLiteral("a1"));
    k.post();
    EXPECT_EQ(m_dm->TableKategorieCODE.asString(), QStringLiteral("A1"));
    EXPECT_FALSE(m_dm->TableKategorieDRUCKEN.isNull());
    EXPECT_FALSE(m_dm->TableKategorieDRUCKEN.asBoolean());
    EXPECT_TRUE(m_dm->TableKategorieLAUFZEIT.asBoolean());
    EXPECT_FALSE(m_dm->TableKategorieSTARTGELD.isNull());
    EXPECT_EQ(m_dm->TableKategorieSTARTGELD.asInteger(), 0);
}

TEST_F(RegelTest, KategorieCodeUndGeschlechtNormalisiert) {
    struct Fall {
        QString code, sex, codeDanach, sexDanach;
    };
    const std::vector<Fall> faelle{
        {QStringLiteral("a1"), QStringLiteral("W"), QStringLiteral("A1"), QStringLiteral("w")},
        {QStringLiteral("Ab"), QStringLiteral("m"), QStringLiteral("AB"), QStringLiteral("m")},
        {QStringLiteral("äx"), QStringLiteral("M"), QStringLiteral("äX"), QStringLiteral("m")}, // a to z only
        {QStringLiteral("1-"), QStringLiteral("x"), QStringLiteral("1-"), QStringLiteral("u")},
        {QStringLiteral("c"), QString(), QStringLiteral("C"), QStringLiteral("u")},
        {QStringLiteral("d"), QStringLiteral("U"), QStringLiteral("D"), QStringLiteral("u")},
    };
    tbl::Table& k = *m_dm->TableKategorie;
    for (const Fall& f : faelle) {
        k.append();
        m_dm->TableKategorieCODE.setAsString(f.code);
        m_dm->TableKategorieSEX.setAsString(f.sex);
        m_dm->TableKategorieLAUFZEIT.setAsBoolean(false);
        k.post();
        EXPECT_EQ(m_dm->TableKategorieCODE.asString(), f.codeDanach) << f.code.toStdString();
        EXPECT_EQ(m_dm->TableKategorieSEX.asString(), f.sexDanach) << f.sex.toStdString();
        EXPECT_FALSE(m_dm->TableKategorieLAUFZEIT.asBoolean());
    }
    // The rules run on every save, also of a changed record.
    k.first();
    k.edit();
    m_dm->TableKategorieCODE.setAsString(QStringLiteral("zz"));
    m_dm->TableKategorieSEX.setAsString(QStringLiteral("Q"));
    k.post();
    EXPECT_EQ(m_dm->TableKategorieCODE.asString(), QStringLiteral("ZZ"));
    EXPECT_EQ(m_dm->TableKategorieSEX.asString(), QStringLiteral("u"));
}

TEST_F(RegelTest, NeuerTeilnehmerSofortGespeichert) {
    tbl::Table& t = *m_dm->TableTeilnehmer;
    t.append();
    t.post();
    EXPECT_EQ(t.recordCount(), 1);
    EXPECT_FALSE(m_dm->TableTeilnehmerSTARTNUM.isNull());
    EXPECT_EQ(m_dm->TableTeilnehmerSTARTNUM.asInteger(), 0);
    EXPECT_DOUBLE_EQ(m_dm->TableTeilnehmerLAUFWERT.asFloat(), 0.999999);
    EXPECT_EQ(m_dm->TableTeilnehmerLAUFZEIT.asString(), QString());
    EXPECT_FALSE(m_dm->TableTeilnehmerRANGLISTE.isNull());
    EXPECT_FALSE(m_dm->TableTeilnehmerRANGLISTE.asBoolean());
    EXPECT_FALSE(m_dm->TableTeilnehmerBEZAHLT.isNull());
    EXPECT_FALSE(m_dm->TableTeilnehmerBEZAHLT.asBoolean());
    EXPECT_EQ(m_dm->TableTeilnehmerSTARTGELD.asInteger(), 0);
    EXPECT_TRUE(m_dm->TableTeilnehmerNAME.isNull() || m_dm->TableTeilnehmerNAME.asString().isEmpty());
    EXPECT_EQ(m_dm->TableTeilnehmerSTARTZEIT.asString(), QString());
}

TEST_F(RegelTest, TeilnehmerListnameKategorieUndLeereZahlen) {
    tbl::Table& t = *m_dm->TableTeilnehmer;
    t.append();
    m_dm->TableTeilnehmerNAME.setAsString(QStringLiteral("Müller"));
    m_dm->TableTeilnehmerVORNAME.setAsString(QStringLiteral("Anna"));
    m_dm->TableTeilnehmerLISTNAME.setAsString(QStringLiteral("von Hand"));
    m_dm->TableTeilnehmerKATEGORIE.setAsString(QStringLiteral("a1"));
    m_dm->TableTeilnehmerSTARTNUM.clear();
    m_dm->TableTeilnehmerSTARTGELD.clear();
    m_dm->TableTeilnehmerRANGLISTE.clear();
    t.post();
    EXPECT_EQ(m_dm->TableTeilnehmerLISTNAME.asString(), QStringLiteral("Müller Anna"));
    EXPECT_EQ(m_dm->TableTeilnehmerKATEGORIE.asString(), QStringLiteral("A1"));
    EXPECT_FALSE(m_dm->TableTeilnehmerSTARTNUM.isNull());
    EXPECT_EQ(m_dm->TableTeilnehmerSTARTNUM.asInteger(), 0);
    EXPECT_FALSE(m_dm->TableTeilnehmerSTARTGELD.isNull());
    EXPECT_TRUE(m_dm->TableTeilnehmerRANGLISTE.isNull()) << "only new records get false";

    t.edit();
    m_dm->TableTeilnehmerVORNAME.setAsString(QStringLiteral("Berta"));
    m_dm->TableTeilnehmerKATEGORIE.setAsString(QStringLiteral("äb"));
    t.post();
    EXPECT_EQ(m_dm->TableTeilnehmerLISTNAME.asString(), QStringLiteral("Müller Berta"));
    EXPECT_EQ(m_dm->TableTeilnehmerKATEGORIE.asString(), QStringLiteral("äB"));

    // 25 + 1 + 25 characters: the last character of the first name is cut.
    t.edit();
    m_dm->TableTeilnehmerNAME.setAsString(QString(25, QLatin1Char('N')));
    m_dm->TableTeilnehmerVORNAME.setAsString(QString(24, QLatin1Char('V')) + QLatin1Char('Z'));
    t.post();
    EXPECT_EQ(m_dm->TableTeilnehmerLISTNAME.asString(),
              QString(25, QLatin1Char('N')) + QLatin1Char(' ') + QString(24, QLatin1Char('V')));
}

TEST_F(RegelTest, GespeicherterSatzStehtSofortAufDerPlatte) {
    tbl::Table& t = *m_dm->TableTeilnehmer;
    t.append();
    m_dm->TableTeilnehmerNAME.setAsString(QStringLiteral("Plattentest"));
    t.post();
    const QByteArray dbf = dateiInhalt(pfad(records::TeilnehmerDatei));
    ASSERT_GE(dbf.size(), 8);
    EXPECT_EQ(quint8(dbf[4]), 1) << "record count in the header";
    EXPECT_TRUE(dbf.contains("Plattentest"));
}

// ---- category of a participant --------------------------------------------------------------------

TEST_F(RegelTest, KategorieEinesTeilnehmers) {
    tbl::Table& k = *m_dm->TableKategorie;
    auto anlegen = [&](const char* code, const char* name) {
        k.append();
        m_dm->TableKategorieCODE.setAsString(QString::fromUtf8(code));
        m_dm->TableKategorieKATEGORIE.setAsString(QString::fromUtf8(name));
        k.post();
    };
    anlegen("B", "Erste B");
    anlegen("A", "Aktive");
    anlegen("b", "Zweite B"); // stored as "B": the first in table order wins
    anlegen("X", "Gelöscht");
    k.deleteRecord();

    k.setFilter(QStringLiteral("CODE = 'A'"));
    k.setFiltered(true);
    const tbl::Bookmark vorher = k.bookmark();

    EXPECT_EQ(m_dm->KategorieName(QStringLiteral("a")), QStringLiteral("Aktive"));
    EXPECT_EQ(m_dm->KategorieName(QStringLiteral("b")), QStringLiteral("Erste B")) << "ignores the filter";
    EXPECT_EQ(m_dm->KategorieVon(QStringLiteral("B")), tbl::Bookmark(1));
    EXPECT_EQ(m_dm->KategorieVon(QStringLiteral("X")), tbl::Bookmark(0)) << "deleted";
    EXPECT_EQ(m_dm->KategorieVon(QStringLiteral("Q")), tbl::Bookmark(0));
    EXPECT_EQ(m_dm->KategorieWert(0, QStringLiteral("KATEGORIE")), QVariant());
    EXPECT_EQ(m_dm->KategorieWert(2, QStringLiteral("SEX")).toString(), QStringLiteral("u"));
    EXPECT_EQ(k.bookmark(), vorher) << "the category cursor does not move";
    EXPECT_TRUE(k.filtered());
}

TEST_F(DmTest, KategorieOhneOffeneTabelle) {
    starten();
    EXPECT_EQ(m_dm->KategorieVon(QStringLiteral("A")), tbl::Bookmark(0));
    EXPECT_EQ(m_dm->KategorieName(QStringLiteral("A")), QString());
}

// ---- title, date, organizer -----------------------------------------------------------------------

TEST_F(RegelTest, OhneIniDateiDieVorgabenUndDerErsteSchreibvorgangLegtSieAn) {
    ASSERT_FALSE(QFile::exists(m_dm->IniDatei));
    EXPECT_TRUE(m_dm->Titel.isEmpty()) << "empty until read";
    m_dm->WettkampfLesen();
    EXPECT_EQ(m_dm->Titel, QStringLiteral("Wettkampftitel"));
    EXPECT_EQ(m_dm->Datum, QStringLiteral("Wettkampfdatum"));
    EXPECT_EQ(m_dm->Veranstalter, QString());
    EXPECT_FALSE(QFile::exists(m_dm->IniDatei)) << "reading creates nothing";

    m_dm->Titel = QStringLiteral("Dorflauf Grüningen");
    testutil::Ersetzungen ersetzungen(m_dm->IniDatei);
    m_dm->WettkampfSchreiben();
    EXPECT_EQ(dateiInhalt(m_dm->IniDatei),
              QByteArray("[Wettkampf]\r\nTitel=Dorflauf Gr\xfcningen\r\nDatum=Wettkampfdatum\r\n"));
    EXPECT_EQ(ersetzungen.neue(), 1) << "title and date in one write";
    EXPECT_TRUE(QFile::exists(pfad(QStringLiteral("Quorvel.INI"))));
}

TEST_F(DmTest, IniWerteLesenUndSchreibenBehaeltDenRest) {
    QFile f(pfad(QStringLiteral("quorvel.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Startnummer]\r\nZeile0=x\r\n[wettkampf]\r\nveranstalter=TV Beispiel\r\nDatum=1. Mai\r\n"
            "Titel=" +
            QByteArray(3000, 'T') + "\r\n");
    f.close();
    tabellenAnlegen();
    starten(); // IniDatei is found without regard to letter case
    TDM& dm = *m_dm;
    dm.WettkampfLesen();
    EXPECT_EQ(dm.Titel, QString(2047, QLatin1Char('T')));
    EXPECT_EQ(dm.Datum, QStringLiteral("1. Mai"));
    EXPECT_EQ(dm.Veranstalter, QStringLiteral("TV Beispiel"));
    dm.Titel = QStringLiteral("Neu");
    dm.WettkampfSchreiben();
    const ini::IniFile danach(pfad(QStringLiteral("quorvel.ini")));
    EXPECT_EQ(danach.readString(QStringLiteral("Startnummer"), QStringLiteral("Zeile0"), QString()),
              QStringLiteral("x"));
    EXPECT_EQ(danach.readString(QStringLiteral("Wettkampf"), QStringLiteral("Titel"), QString()),
              QStringLiteral("Neu"));
    EXPECT_EQ(danach.readString(QStringLiteral("Wettkampf"), QStringLiteral("Veranstalter"), QString()),
              QStringLiteral("TV Beispiel"))
        << "nothing writes the organizer";
}

TEST_F(RegelTest, ZeitAusTextLeitetWeiter) {
    EXPECT_DOUBLE_EQ(m_dm->ZeitAusText(QStringLiteral("12:00:00:000")), 0.5);
    EXPECT_THROW(m_dm->ZeitAusText(QStringLiteral("24:00:00:000")), zeit::KonvertierungsFehler);
}

TEST_F(RegelTest, IniNichtSchreibbarMeldetDenPfad) {
    // A directory where the settings file should be: the write fails and the command learns why.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("Quorvel.INI")));
    m_dm->Titel = QStringLiteral("Neu");
    try {
        m_dm->WettkampfSchreiben();
        FAIL() << "the failed write must reach the caller";
    } catch (const ini::IniWriteError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("In %1 kann nicht geschrieben werden").arg(m_dm->IniDatei));
    }
    EXPECT_EQ(m_dm->Titel, QStringLiteral("Neu"));
    EXPECT_TRUE(QFileInfo(m_dm->IniDatei).isDir()) << "nothing replaced";
}
