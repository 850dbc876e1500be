// The database copy for the capture station: refusal of the data directory, missing participant
// files, overwriting older copies, and failures that must leave no mismatched group behind.
#include "manager/shell/laufmain.h"
#include "platform/text/dateigruppe.h"
#include "tests/manager/shell/shellfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace shelltest;

namespace {

const Meldung kTeilnehmerKopiert{ui::Kind::Information,
                                 QStringLiteral("Die Datenbank mit den Teilnehmern wurde kopiert.")};
const Meldung kKategorienKopiert{ui::Kind::Information,
                                 QStringLiteral("Die Datenbank mit den Kategorien wurde kopiert.")};

QStringList eintraege(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

class KopieTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(m_ziel.isValid());
        tabellenAnlegen();
        datensaetzeAnhaengen(pfad(QStringLiteral("Teilnehmer.DBF")),
                             {{{QStringLiteral("NAME"), QStringLiteral("Muster")},
                               {QStringLiteral("MEMO1"), QStringLiteral("Info")}},
                              {{QStringLiteral("NAME"), QStringLiteral("Abt")}}});
        datensaetzeAnhaengen(pfad(QStringLiteral("Kategorien.DBF")),
                             {{{QStringLiteral("CODE"), QStringLiteral("D1")}}});
        dateiSchreiben(pfad(QStringLiteral("Quorvel.INI")), "[Wettkampf]\r\nTitel=Lauf\r\n");
        starten();
        // The state the copy must restore: exclusive, index NAME, a filter on.
        DM->TableTeilnehmer->setIndexName(QStringLiteral("NAME"));
        DM->TableTeilnehmer->setFilter(QStringLiteral("NAME <> 'Abt'"));
        DM->TableTeilnehmer->setFiltered(true);
    }
    void kopieren(const QString& zielDatei) {
        mitDialogen({dateiWaehlen(QStringLiteral("SaveDialogDBF"), zielDatei)},
                    [] { FrmLaufMain->DateiDBspeichern->trigger(); });
    }
    QString ziel(const QString& name) const { return QDir(m_ziel.path()).filePath(name); }
    void erwarteTabellenWieVorher() {
        for (tbl::Table* t : {DM->TableTeilnehmer, DM->TableKategorie}) {
            EXPECT_TRUE(t->isOpen());
            EXPECT_EQ(t->openMode(), tbl::OpenMode::Exclusive);
        }
        EXPECT_EQ(DM->TableTeilnehmer->indexName(), QStringLiteral("NAME"));
        EXPECT_TRUE(DM->TableTeilnehmer->filtered());
        EXPECT_EQ(DM->TableTeilnehmer->recordCount(), 1);
        EXPECT_FALSE(FrmLaufMain->PanelWarten->isVisible());
    }
    void erwarteKopie(const QString& name) {
        EXPECT_EQ(dateiInhalt(ziel(name)), dateiInhalt(pfad(name))) << name.toStdString();
        EXPECT_GT(QFileInfo(ziel(name)).size(), 0) << name.toStdString();
    }

    QTemporaryDir m_ziel;
};

TEST_F(KopieTest, KopiertAlleDateienInDasGewaehlteVerzeichnis) {
    kopieren(ziel(QStringLiteral("egal.dbf"))); // only the directory counts
    EXPECT_EQ(m_meldungen, (std::vector<Meldung>{kTeilnehmerKopiert, kKategorienKopiert}));
    for (const char* n :
         {"Teilnehmer.DBF", "Teilnehmer.DBT", "Teilnehmer.MDX", "Kategorien.DBF", "Quorvel.INI"})
        erwarteKopie(QLatin1String(n));
    EXPECT_EQ(eintraege(m_ziel.path()).size(), 5)
        << eintraege(m_ziel.path()).join(QLatin1Char(' ')).toStdString();
    erwarteTabellenWieVorher();
}

TEST_F(KopieTest, UeberschreibtAeltereDateienUnterIhremNamen) {
    // Older copies, one of them in other letter case: it is replaced, not joined by a second file.
    dateiSchreiben(ziel(QStringLiteral("Teilnehmer.DBF")), "alt");
    dateiSchreiben(ziel(QStringLiteral("teilnehmer.dbt")), "alt");
    dateiSchreiben(ziel(QStringLiteral("Teilnehmer.MDX")), "alt");
    dateiSchreiben(ziel(QStringLiteral("Kategorien.DBF")), "alt");
    kopieren(ziel(QStringLiteral("Teilnehmer.dbf")));
    EXPECT_EQ(m_meldungen, (std::vector<Meldung>{kTeilnehmerKopiert, kKategorienKopiert}));
    EXPECT_EQ(dateiInhalt(ziel(QStringLiteral("teilnehmer.dbt"))),
              dateiInhalt(pfad(QStringLiteral("Teilnehmer.DBT"))));
    erwarteKopie(QStringLiteral("Teilnehmer.DBF"));
    erwarteKopie(QStringLiteral("Kategorien.DBF"));
    EXPECT_EQ(eintraege(m_ziel.path()),
              (QStringList{QStringLiteral("Kategorien.DBF"), QStringLiteral("Quorvel.INI"),
                           QStringLiteral("Teilnehmer.DBF"), QStringLiteral("Teilnehmer.MDX"),
                           QStringLiteral("teilnehmer.dbt")}));
}

TEST_F(KopieTest, DasDatenverzeichnisSelbstWirdAbgelehnt) {
    QDir().mkdir(pfad(QStringLiteral("unter")));
    const QString verweis = QDir(m_ziel.path()).filePath(QStringLiteral("verweis"));
    ASSERT_TRUE(QFile::link(m_dir.path(), verweis));
    const QStringList vorher = eintraege(m_dir.path());
    const QByteArray dbfVorher = dateiInhalt(pfad(QStringLiteral("Teilnehmer.DBF")));
    // The data directory itself, and the same directory reached through a link.
    for (const QString& datei :
         {pfad(QStringLiteral("Teilnehmer.dbf")), verweis + QStringLiteral("/Teilnehmer.dbf")}) {
        SCOPED_TRACE(datei.toStdString());
        m_meldungen.clear();
        kopieren(datei);
        EXPECT_EQ(m_meldungen,
                  (std::vector<Meldung>{
                      {ui::Kind::Error,
                       QStringLiteral("Das Quellen- und Zielverzeichnis ist das selbe Verzeichnis.\r"
                                      "Bitte wählen Sie ein anderes Verzeichnis für die neuen Dateien.")}}));
        EXPECT_EQ(eintraege(m_dir.path()), vorher);
        EXPECT_EQ(dateiInhalt(pfad(QStringLiteral("Teilnehmer.DBF"))), dbfVorher);
        erwarteTabellenWieVorher();
    }
}

TEST_F(KopieTest, AbbrechenLaesstAllesWieEsWar) {
    mitDialogen({abbrechen(QStringLiteral("SaveDialogDBF"))},
                [] { FrmLaufMain->DateiDBspeichern->trigger(); });
    EXPECT_TRUE(m_meldungen.empty());
    EXPECT_TRUE(eintraege(m_ziel.path()).isEmpty());
    erwarteTabellenWieVorher();
}

TEST_F(KopieTest, OhneIndexdateiWerdenNurKategorienUndEinstellungenKopiert) {
    // The index file vanishes while the program runs.
    ASSERT_TRUE(QFile::remove(pfad(QStringLiteral("Teilnehmer.MDX"))));
    kopieren(ziel(QStringLiteral("Teilnehmer.dbf")));
    ASSERT_GE(m_meldungen.size(), 2u);
    EXPECT_EQ(m_meldungen[0],
              (Meldung{ui::Kind::Error,
                       QStringLiteral("Die Datenbank mit den Teilnehmern wurde NICHT kopiert.\r"
                                      "Es müssen sich folgende Dateien im Quellenverzeichnis befinden:\r"
                                      "Teilnehmer.DBF, Teilnehmer.DBT und Teilnehmer.MDX")}));
    EXPECT_EQ(m_meldungen[1], kKategorienKopiert);
    EXPECT_EQ(eintraege(m_ziel.path()),
              (QStringList{QStringLiteral("Kategorien.DBF"), QStringLiteral("Quorvel.INI")}));
}

TEST_F(KopieTest, FehlerMittenInDerGruppeLaesstDieAlteGruppeStehen) {
    struct Fall {
        const char* name;
        std::function<void(const QString&)> vorbereiten; // on the target path of Teilnehmer.MDX
        const char* grund;
    };
    const Fall faelle[] = {
        {"Verzeichnis", [](const QString& p) { QDir().mkdir(p); }, "ist ein Verzeichnis."},
        {"schreibgeschützt",
         [](const QString& p) {
             dateiSchreiben(p, "alt mdx");
             ::chmod(QFile::encodeName(p).constData(), 0444);
         },
         "ist schreibgeschützt."},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        QTemporaryDir zielDir;
        const QString z = zielDir.path();
        dateiSchreiben(z + QStringLiteral("/Teilnehmer.DBF"), "alt dbf");
        dateiSchreiben(z + QStringLiteral("/Teilnehmer.DBT"), "alt dbt");
        f.vorbereiten(z + QStringLiteral("/Teilnehmer.MDX"));
        const QStringList vorher = eintraege(z);
        m_meldungen.clear();
        mitDialogen({dateiWaehlen(QStringLiteral("SaveDialogDBF"), z + QStringLiteral("/Teilnehmer.dbf"))},
                    [] { FrmLaufMain->DateiDBspeichern->trigger(); });

        ASSERT_EQ(m_meldungen.size(), 2u);
        EXPECT_EQ(m_meldungen[0].kind, ui::Kind::Error);
        EXPECT_TRUE(m_meldungen[0].text.startsWith(
            QStringLiteral("Die Datenbank mit den Teilnehmern wurde NICHT kopiert.\r")));
        EXPECT_TRUE(m_meldungen[0].text.contains(QString::fromUtf8(f.grund)))
            << m_meldungen[0].text.toStdString();
        EXPECT_EQ(m_meldungen[1], kKategorienKopiert);
        // The old group is whole: no file of the new copy beside it, no temporary file left.
        EXPECT_EQ(dateiInhalt(z + QStringLiteral("/Teilnehmer.DBF")), "alt dbf");
        EXPECT_EQ(dateiInhalt(z + QStringLiteral("/Teilnehmer.DBT")), "alt dbt");
        QStringList erwartet = vorher;
        erwartet << QStringLiteral("Kategorien.DBF") << QStringLiteral("Quorvel.INI");
        erwartet.sort();
        EXPECT_EQ(eintraege(z), erwartet);
        erwarteTabellenWieVorher();
        ::chmod(QFile::encodeName(z + QStringLiteral("/Teilnehmer.MDX")).constData(), 0755);
    }
}

TEST_F(KopieTest, EineTabelleDieSichNichtWiederOeffnenLaesstWirdGemeldet) {
    // While the dialog is open the participant files vanish: nothing of them is copied, and the
    // table cannot be opened again afterwards. The user is told, not left with a closed table.
    mitDialogen({{QStringLiteral("SaveDialogDBF"),
                  [this](QWidget* w) {
                      for (const char* ext : {"DBF", "DBT", "MDX"})
                          QFile::rename(pfad(QStringLiteral("Teilnehmer.%1").arg(QLatin1String(ext))),
                                        pfad(QStringLiteral("weg.%1").arg(QLatin1String(ext))));
                      dateiWaehlen(QStringLiteral("SaveDialogDBF"), ziel(QStringLiteral("Teilnehmer.dbf")))
                          .handeln(w);
                  }}},
                [] { FrmLaufMain->DateiDBspeichern->trigger(); });
    ASSERT_EQ(m_meldungen.size(), 3u);
    EXPECT_TRUE(m_meldungen[0].text.startsWith(
        QStringLiteral("Die Datenbank mit den Teilnehmern wurde NICHT kopiert.")));
    EXPECT_EQ(m_meldungen[1], kKategorienKopiert);
    EXPECT_EQ(m_meldungen[2].kind, ui::Kind::Error);
    EXPECT_TRUE(m_meldungen[2].text.startsWith(
        QStringLiteral("Die Tabelle Teilnehmer konnte nicht wieder geöffnet werden:\r")))
        << m_meldungen[2].text.toStdString();
    EXPECT_FALSE(DM->TableTeilnehmer->isOpen());
    EXPECT_TRUE(DM->TableKategorie->isOpen());
}

TEST_F(KopieTest, EinFehlerBeimSchliessenKopiertNichtsUndOeffnetWiederSoweitEsGeht) {
    // A changed name leaves the index file to be written when the table closes; in its place
    // stands a directory by then, so the close fails after it has closed the table.
    DM->TableTeilnehmer->first();
    DM->TableTeilnehmer->edit();
    DM->TableTeilnehmerVORNAME.setAsString(QStringLiteral("Zora"));
    DM->TableTeilnehmer->post();
    mitDialogen({{QStringLiteral("SaveDialogDBF"),
                  [this](QWidget* w) {
                      QFile::remove(pfad(QStringLiteral("Teilnehmer.MDX")));
                      QDir().mkdir(pfad(QStringLiteral("Teilnehmer.MDX")));
                      dateiWaehlen(QStringLiteral("SaveDialogDBF"), ziel(QStringLiteral("Teilnehmer.dbf")))
                          .handeln(w);
                  }}},
                [] { FrmLaufMain->DateiDBspeichern->trigger(); });
    ASSERT_EQ(m_meldungen.size(), 2u);
    EXPECT_EQ(m_meldungen[0].kind, ui::Kind::Error);
    EXPECT_TRUE(m_meldungen[0].text.startsWith(QStringLiteral("Die Datenbank wurde NICHT kopiert.\r")))
        << m_meldungen[0].text.toStdString();
    // The reopen is tried and its failure told, not left unsaid.
    EXPECT_TRUE(m_meldungen[1].text.startsWith(
        QStringLiteral("Die Tabelle Teilnehmer konnte nicht wieder geöffnet werden:\r")))
        << m_meldungen[1].text.toStdString();
    EXPECT_TRUE(eintraege(m_ziel.path()).isEmpty());
    EXPECT_TRUE(DM->TableKategorie->isOpen());
}

TEST(Dateigruppe, FehlerBeimEinsetzenStelltDieAltenDateienWiederHer) {
    QTemporaryDir quelle, ziel;
    std::vector<std::pair<QString, QString>> dateien;
    for (const char* n : {"a.dbf", "a.dbt", "a.mdx"}) {
        dateiSchreiben(quelle.filePath(QLatin1String(n)), QByteArray("neu ") + n);
        dateien.push_back({quelle.filePath(QLatin1String(n)), ziel.filePath(QLatin1String(n))});
    }
    dateiSchreiben(ziel.filePath(QStringLiteral("a.dbf")), "alt a.dbf");
    dateiSchreiben(ziel.filePath(QStringLiteral("a.mdx")), "alt a.mdx");

    // The third file refuses to go in place, after the first two have.
    int aufrufe = 0;
    QString fehler;
    text::Dateizugriff io = text::Dateizugriff::system();
    io.rename = [&](const char* von, const char* nach) {
        if (QByteArray(nach).endsWith("a.mdx") && QByteArray(von).endsWith(".neu~")) {
            errno = EIO;
            return -1;
        }
        ++aufrufe;
        return ::rename(von, nach);
    };
    const bool ok = text::copyFilesAtomically(dateien, &fehler, io);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(fehler.isEmpty());
    EXPECT_GT(aufrufe, 2);
    EXPECT_EQ(dateiInhalt(ziel.filePath(QStringLiteral("a.dbf"))), "alt a.dbf");
    EXPECT_EQ(dateiInhalt(ziel.filePath(QStringLiteral("a.mdx"))), "alt a.mdx");
    EXPECT_FALSE(QFile::exists(ziel.filePath(QStringLiteral("a.dbt"))));
    EXPECT_EQ(eintraege(ziel.path()), (QStringList{QStringLiteral("a.dbf"), QStringLiteral("a.mdx")}));

    // Without the fault the same call replaces all three.
    ASSERT_TRUE(text::copyFilesAtomically(dateien, &fehler)) << fehler.toStdString();
    for (const char* n : {"a.dbf", "a.dbt", "a.mdx"})
        EXPECT_EQ(dateiInhalt(ziel.filePath(QLatin1String(n))), QByteArray("neu ") + n);
    EXPECT_EQ(eintraege(ziel.path()).size(), 3);
}

} // namespace
