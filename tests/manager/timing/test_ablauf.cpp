// The whole road of the times: a file written by the capture station's own code, read in QuorvelPro
// through the menu, corrected in the correction window, accepted and computed; the corrected copy
// read again, versions counting on past 9, a cancelled reading, a file whose start line cannot be
// read.
#include "capture/zeitspeicher.h"
#include "database/records.h"
#include "manager/shell/laufmain.h"
#include "manager/timing/laufhandeingabe.h"
#include "manager/timing/laufzeitenbefehle.h"
#include "manager/timing/laufzieleinlauf.h"
#include "tests/manager/shell/shellfixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

using namespace shelltest;

namespace {

constexpr double Tag = 46000; // some race day, days since 1899

erfassung::DatumZeit um(int h, int m, int s, int ms) {
    return Tag + ((h * 60 + m) * 60 + s + ms / 1000.0) / 86400.0;
}

class Ablauf : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        tabellenAnlegen();
        datensaetzeAnhaengen(pfad(records::KategorienDatei),
                             {{{QStringLiteral("CODE"), QStringLiteral("A")}},
                              {{QStringLiteral("CODE"), QStringLiteral("B")}}});
        std::vector<QVariantMap> t;
        for (int n = 1; n <= 6; ++n)
            t.push_back({{QStringLiteral("NAME"), QStringLiteral("Läufer%1").arg(n)},
                         {QStringLiteral("LISTNAME"), QStringLiteral("Läufer%1 Eva").arg(n)},
                         {QStringLiteral("KATEGORIE"), n <= 3 ? QStringLiteral("A") : QStringLiteral("B")},
                         {QStringLiteral("STARTNUM"), n},
                         {QStringLiteral("LAUFWERT"), records::LaufwertFehlt}});
        datensaetzeAnhaengen(pfad(records::TeilnehmerDatei), t);

        // The capture station, on its own directory, writes and exports the file.
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("station")));
        erfassung::Zeitspeicher z(pfad(QStringLiteral("station")));
        ASSERT_TRUE(z.starten(um(9, 0, 0, 0)).isEmpty());
        z.startsignalUebernehmen(um(9, 30, 0, 4), QStringLiteral("A/B"), QString());
        z.startsignalUebernehmen(um(9, 31, 0, 0), QString(), QStringLiteral("5"));
        ASSERT_TRUE(z.einlaufSchreiben(QStringLiteral("1"), um(10, 15, 12, 104)));
        ASSERT_TRUE(z.einlaufSchreiben(QStringLiteral("2"), um(10, 20, 0, 999)));
        ASSERT_TRUE(z.einlaufSchreiben(QString(), um(10, 21, 0, 0))); // no number typed
        ASSERT_TRUE(z.einlaufSchreiben(QStringLiteral("5"), um(10, 1, 0, 500)));
        ASSERT_TRUE(z.einlaufSchreiben(QStringLiteral("4"), um(10, 2, 0, 0)));
        ASSERT_TRUE(z.exportieren(pfad(QStringLiteral("Lauf.txt")), um(11, 0, 0, 0)).ok);
        starten();
    }

    // Reads a file as the menu command does once the file is chosen; `pruefen` handles the
    // correction window (it must close it). With `menue` the file is chosen in the open dialog of
    // the menu command "einlesen".
    void einlesen(const QString& name, const std::function<void(TFrmLaufZieleinlauf*)>& pruefen,
                  bool menue = false) {
        Antwort fenster{QStringLiteral("FrmLaufZieleinlauf"), [&](QWidget*) { pruefen(FrmLaufZieleinlauf); }};
        if (menue)
            mitDialogen({dateiWaehlen(QStringLiteral("OpenDialog"), pfad(name)), fenster},
                        [] { FrmLaufMain->LaufzeitenEinlesen->trigger(); });
        else
            mitDialogen({fenster}, [&] {
                laufzeiten::Einlesen([](laufzeiten::Pruefanlass) { return true; }, [&] { return pfad(name); },
                                     *FrmLaufZieleinlauf, [] { FrmLaufMain->LaufzeitenBerechnenClick(); },
                                     FrmLaufMain);
            });
    }
    static void annehmen(TFrmLaufZieleinlauf* f) { f->btTransferZieleinlauf->click(); }

    QString feld(int nummer, const char* name) {
        tbl::Table& t = *DM->TableTeilnehmer;
        EXPECT_TRUE(t.locate({QStringLiteral("STARTNUM")}, {nummer}));
        return t.field(QString::fromLatin1(name)).asString();
    }
    QStringList laufzeiten() {
        QStringList l;
        for (int n = 1; n <= 6; ++n)
            l.append(feld(n, "LAUFZEIT") + QLatin1Char('/') + feld(n, "LAUFWERT"));
        return l;
    }
    // Only the finish without a number is reported on each reading; nothing is asked.
    void keineFrage() {
        for (const Meldung& m : m_meldungen)
            EXPECT_TRUE(
                m.text.startsWith(QStringLiteral("Der Zieleinlaufzeit 10:21:00:000 ist keine gültige")))
                << m.text.toStdString();
        m_meldungen.clear();
    }
    QByteArray kopie(int v) { return dateiInhalt(pfad(QStringLiteral("Lauf %V%1.txt").arg(v))); }
};

TEST_F(Ablauf, CapturedFileReadCorrectedAcceptedAndComputed) {
    QStringList gezeigt;
    einlesen(
        QStringLiteral("Lauf.txt"),
        [&](TFrmLaufZieleinlauf* f) {
            gezeigt = f->Zeilen();
            // The operator typed 4 for runner 3: corrected in the review.
            QStringList z = gezeigt;
            z.replaceInStrings(QStringLiteral("4   ;10:02:00:000"), QStringLiteral("3   ;10:02:00:000"));
            f->ZeilenSetzen(z);
            annehmen(f);
        },
        true);
    EXPECT_EQ(gezeigt,
              (QStringList{QStringLiteral("Start 5   ;09:31:00:000"), QStringLiteral("1   ;10:15:12:104"),
                           QStringLiteral("2   ;10:20:00:999"), QStringLiteral("    ;10:21:00:000"),
                           QStringLiteral("5   ;10:01:00:500"), QStringLiteral("4   ;10:02:00:000")}));
    // The finish without a number is reported when stored; nothing else is said.
    ASSERT_EQ(m_meldungen.size(), 1u);
    EXPECT_TRUE(
        m_meldungen[0].text.startsWith(QStringLiteral("Der Zieleinlaufzeit 10:21:00:000 ist keine gültige")));
    m_meldungen.clear();

    EXPECT_EQ(kopie(1),
              QByteArray("Startzeit;09:30:00:004;Kategorie A/B\r\nStart5;09:31:00:000\r\n1;10:15:12:104\r\n"
                         "2;10:20:00:999\r\n;10:21:00:000\r\n5;10:01:00:500\r\n3;10:02:00:000\r\n"));
    EXPECT_EQ(feld(1, "LAUFZEIT"), QStringLiteral("00:45:12,1")); // exact: stepped fractions say ,0
    EXPECT_EQ(feld(2, "LAUFZEIT"), QStringLiteral("00:50:00,9"));
    EXPECT_EQ(feld(3, "LAUFZEIT"), QStringLiteral("00:31:59,9"));
    EXPECT_EQ(feld(4, "LAUFZEIT"), QStringLiteral("keine Zeit"));
    EXPECT_EQ(feld(5, "LAUFZEIT"), QStringLiteral("00:30:00,5")); // own start before the category's
    EXPECT_EQ(feld(6, "LAUFZEIT"), QStringLiteral("keine Zeit"));
    const QStringList erste = laufzeiten();

    // The corrected copy read again gives the next version with the same lines, identical values
    // and no question.
    einlesen(QStringLiteral("Lauf %V1.txt"), annehmen);
    EXPECT_EQ(kopie(2), kopie(1));
    EXPECT_EQ(laufzeiten(), erste);
    keineFrage();

    // Versions count on past 9.
    ASSERT_TRUE(QFile::copy(pfad(QStringLiteral("Lauf %V2.txt")), pfad(QStringLiteral("Lauf %V9.txt"))));
    einlesen(QStringLiteral("Lauf %V9.txt"), annehmen);
    einlesen(QStringLiteral("Lauf %V10.txt"), annehmen);
    EXPECT_EQ(kopie(11), kopie(1));
    keineFrage();

    // Version 2 exists: reading version 1 again keeps it and writes version 3, and says so.
    const QByteArray v2 = kopie(2);
    einlesen(QStringLiteral("Lauf %V1.txt"), [](TFrmLaufZieleinlauf* f) {
        f->ZeilenSetzen({QStringLiteral("Start5;09:31:00:000")});
        annehmen(f);
    });
    EXPECT_EQ(kopie(2), v2);
    EXPECT_EQ(kopie(3), QByteArray("Startzeit;09:30:00:004;Kategorie A/B\r\nStart5;09:31:00:000\r\n"));
    ASSERT_EQ(m_meldungen.size(), 1u) << m_meldungen[0].text.toStdString();
    EXPECT_EQ(m_meldungen[0].kind, ui::Kind::Information);
    EXPECT_TRUE(m_meldungen[0].text.contains(QStringLiteral("Lauf %V3.txt")))
        << m_meldungen[0].text.toStdString();
}

TEST_F(Ablauf, CancellingKeepsEveryEarlierCopyAndStillComputes) {
    einlesen(QStringLiteral("Lauf.txt"), annehmen);
    const QByteArray v1 = kopie(1);
    ASSERT_FALSE(v1.isEmpty());
    // A runner's finish is removed meanwhile: the computation after the cancelled reading says so.
    ASSERT_TRUE(DM->TableTeilnehmer->locate({QStringLiteral("STARTNUM")}, {1}));
    DM->TableTeilnehmer->edit();
    DM->TableTeilnehmerZIELZEIT.setAsString(QString());
    DM->TableTeilnehmer->post();
    m_meldungen.clear();
    einlesen(QStringLiteral("Lauf.txt"), [](TFrmLaufZieleinlauf* f) {
        f->ZeilenSetzen({QStringLiteral("1;11:00:00:000")});
        f->close(); // the close box: not accepted
    });
    EXPECT_FALSE(FrmLaufZieleinlauf->Uebernommen);
    EXPECT_EQ(kopie(1), v1);
    EXPECT_FALSE(QFile::exists(pfad(QStringLiteral("Lauf %V2.txt"))));
    EXPECT_EQ(QDir(m_dir.path()).entryList({QStringLiteral(".*~")}, QDir::Files | QDir::Hidden).size(), 0);
    EXPECT_EQ(feld(1, "ZIELZEIT"), QString());
    EXPECT_EQ(feld(1, "LAUFZEIT"), QStringLiteral("keine Zeit"));
    EXPECT_EQ(feld(1, "LAUFWERT"), QStringLiteral("0.999999"));
    EXPECT_TRUE(m_meldungen.empty());
}

TEST_F(Ablauf, EditedTimesAreCheckedAndTheWindowStaysOpenUntilTheyAreRight) {
    int versuche = 0;
    einlesen(QStringLiteral("Lauf.txt"), [&](TFrmLaufZieleinlauf* f) {
        QStringList z = f->Zeilen();
        z[2] = QStringLiteral("2   ;10:20:0O:999");
        f->ZeilenSetzen(z);
        f->btTransferZieleinlauf->click();
        ++versuche;
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->MemoZieleinlauf->textCursor().blockNumber(), 2);
        z[2] = QStringLiteral("2   ;10:20:00:999");
        f->ZeilenSetzen(z);
        annehmen(f);
    });
    EXPECT_EQ(versuche, 1);
    ASSERT_GE(m_meldungen.size(), 1u);
    EXPECT_TRUE(m_meldungen[0].text.contains(QStringLiteral("Zeile 3: '10:20:0O:999'")))
        << m_meldungen[0].text.toStdString();
    EXPECT_EQ(feld(2, "ZIELZEIT"), QStringLiteral("10:20:00:999"));
}

TEST_F(Ablauf, AStartLineThatCannotBeReadStopsTheWholeFile) {
    dateiSchreiben(pfad(QStringLiteral("Kaputt.txt")),
                   "Startzeit;09:30:00:000;Kategorie A\r\n1;10:00:00:000\n"
                   "Startzeit;O9:40:00:000;Kategorie B\r\n");
    mitDialogen({dateiWaehlen(QStringLiteral("OpenDialog"), pfad(QStringLiteral("Kaputt.txt")))},
                [] { FrmLaufMain->LaufzeitenEinlesen->trigger(); });
    ASSERT_EQ(m_meldungen.size(), 1u);
    EXPECT_TRUE(m_meldungen[0].text.contains(QStringLiteral("Zeile 3: 'O9:40:00:000'")))
        << m_meldungen[0].text.toStdString();
    EXPECT_EQ(
        DM->KategorieWert(DM->KategorieVon(QStringLiteral("A")), QStringLiteral("STARTZEIT")).toString(),
        QString());
    EXPECT_FALSE(QFile::exists(pfad(QStringLiteral("Kaputt %V1.txt"))));
    EXPECT_EQ(feld(1, "LAUFZEIT"), QString()); // no computation either
}

// The duplicate start-number check goes before both commands of the menu: with a number held
// twice the report is shown, and neither the file choice nor the hand entry opens.
TEST_F(Ablauf, DoppelteStartnummernHaltenEinlesenUndHandeingabeAuf) {
    ASSERT_TRUE(DM->TableTeilnehmer->locate({QStringLiteral("STARTNUM")}, {2}));
    DM->TableTeilnehmer->edit();
    DM->TableTeilnehmerSTARTNUM.setAsInteger(1);
    DM->TableTeilnehmer->post();
    for (QAction* befehl : {FrmLaufMain->LaufzeitenEinlesen, FrmLaufMain->LaufzeitenHandeingabe}) {
        SCOPED_TRACE(befehl->objectName().toStdString());
        // Anything that opens after the report is closed at once and counted.
        QStringList geoeffnet;
        QTimer wache;
        wache.setInterval(5);
        QObject::connect(&wache, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() ||
                modal->objectName() == QStringLiteral("FrmDoppelteStartnummer"))
                return;
            geoeffnet << modal->objectName();
            static_cast<QDialog*>(modal)->reject();
        });
        wache.start();
        mitDialogen({{QStringLiteral("FrmDoppelteStartnummer"),
                      [](QWidget* w) { static_cast<QDialog*>(w)->close(); }}},
                    [befehl] { befehl->trigger(); });
        wache.stop();
        EXPECT_TRUE(geoeffnet.isEmpty()) << geoeffnet.join(QLatin1Char(' ')).toStdString();
    }
    EXPECT_EQ(feld(1, "LAUFZEIT"), QString()) << "nothing read, nothing computed";
}

// A way into the commands without a check stops at once, before any file is chosen.
TEST_F(Ablauf, OhnePruefungGehtNichtsWeiter) {
    bool gewaehlt = false;
    EXPECT_THROW(laufzeiten::Einlesen(
                     {}, [&] { return gewaehlt = true, pfad(QStringLiteral("Lauf.txt")); },
                     *FrmLaufZieleinlauf, {}, FrmLaufMain),
                 plat::Fehler);
    EXPECT_THROW(laufzeiten::Handeingabe({}, *FrmLaufHandeingabe), plat::Fehler);
    EXPECT_FALSE(gewaehlt);
    EXPECT_FALSE(QFile::exists(pfad(QStringLiteral("Lauf %V1.txt"))));
}

} // namespace
