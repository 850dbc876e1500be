// The registration import window: real-looking files and clipboard texts read, reviewed and turned
// into participants; the person search and the match test; F2, F3 and F4; a failed read.
#include "manager/registration/laufmeldung.h"

#include "manager/registration/personensuche.h"
#include "platform/text/fehler.h"
#include "platform/ui/befehl.h"
#include "tests/common/testutil.h"
#include "tests/manager/registration/regfixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QTest>

#include <cmath>

using namespace regtest;

// Failures print the text, not its UTF-16 code units.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

QString daten(const char* name) {
    return testutil::sourceDir() + QStringLiteral("/tests/manager/registration/daten/") + QLatin1String(name);
}

QVariantMap person(const char* name, const char* vorname, const char* jg, const char* sex, int nummer = 0) {
    return {{QStringLiteral("NAME"), u(name)},
            {QStringLiteral("VORNAME"), u(vorname)},
            {QStringLiteral("LISTNAME"), u(name) + QLatin1Char(' ') + u(vorname)},
            {QStringLiteral("JAHRGANG"), u(jg)},
            {QStringLiteral("SEX"), u(sex)},
            {QStringLiteral("STARTNUM"), nummer},
            {QStringLiteral("STRASSE"), QStringLiteral("Altweg 1")},
            {QStringLiteral("VEREIN"), QStringLiteral("Alter Verein")},
            {QStringLiteral("KATEGORIE"), QStringLiteral("XX")},
            {QStringLiteral("STARTGELD"), 99},
            {QStringLiteral("RANGLISTE"), true},
            {QStringLiteral("BEZAHLT"), true}};
}

QVariantMap kat(const char* code, int geld) {
    QVariantMap k = kategorie(QLatin1String(code), false);
    k.insert(QStringLiteral("STARTGELD"), geld);
    return k;
}

class MeldungTest : public RegTest {
protected:
    void SetUp() override {
        RegTest::SetUp();
        kategorien({kat("D4", 30), kat("M4", 25), kat("M2", 20), kat("D3", 22), kat("M", 15)});
        teilnehmer({person("MUSTER", "Hans", "75", "m", 57), person("MÜLLER", "Käthi", "75", "w"),
                    person("Beispiel", "Erika", "80", "w", -1), person("Amsel", "Anna", "90", "w")});
        oeffnen();
        DM->TableTeilnehmer->setIndexName(QStringLiteral("LISTNAME"));
        DM->TableTeilnehmer->first();
        FrmLaufMeldung = new TFrmLaufMeldung();
        m = FrmLaufMeldung;
    }
    void TearDown() override {
        delete FrmLaufMeldung;
        FrmLaufMeldung = nullptr;
        RegTest::TearDown();
    }

    void csvWaehlen(const QString& datei) {
        mitDialog(
            QStringLiteral("OpenDialog"),
            [datei](QWidget* w) {
                auto* d = qobject_cast<QFileDialog*>(w);
                ASSERT_NE(d, nullptr);
                d->setDirectory(QFileInfo(datei).absolutePath());
                d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                    ->setText(QFileInfo(datei).fileName());
                QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
            },
            [this] { m->btReadCSV->click(); });
    }

    // The participant with this LISTNAME, as field name -> text.
    std::map<QString, QString> satz(const QString& listname) {
        std::map<QString, QString> s;
        tbl::Table& t = *DM->TableTeilnehmer;
        const int f = DM->TableTeilnehmerLISTNAME.index();
        for (tbl::Bookmark b = 1; b <= t.physicalRecordCount(); ++b) {
            if (t.isDeleted(b) || t.recordValue(b, f).toString() != listname) continue;
            for (int i = 0; i < t.fieldCount(); ++i) {
                const QVariant v = t.recordValue(b, i);
                s[t.fieldDefs()[size_t(i)].name] = v.typeId() == QMetaType::Double
                                                       ? QString::number(std::llround(v.toDouble()))
                                                       : v.toString();
            }
        }
        return s;
    }
    int anzahlTeilnehmer() const { return int(DM->TableTeilnehmer->visibleRecords().size()); }
    QString aktuell() const { return DM->TableTeilnehmerLISTNAME.asString(); }
    QStringList memo() const { return m->Memo->toPlainText().split(QLatin1Char('\n')); }
    // F2, F3, F4 enabled, and the match mark.
    std::string knoepfe() const {
        std::string s;
        s += m->btNew->isEnabled() ? "2" : "-";
        s += m->btUpdate->isEnabled() ? "3" : "-";
        s += m->btCancel->isEnabled() ? "4" : "-";
        s += m->lbPersonGefunden->isHidden() ? "" : " gefunden";
        return s;
    }

    TFrmLaufMeldung* m = nullptr;
};

// Centred on the screen by its whole size, also as the program creates it, with the main window
// as its parent; the last button inside it.
TEST_F(MeldungTest, FensterMittigAufDemBildschirm) {
    QWidget hauptfenster;
    TFrmLaufMeldung f(&hauptfenster);
    const QRect bildschirm = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect fenster(f.pos(), f.size());
    EXPECT_LE((fenster.center() - bildschirm.center()).manhattanLength(), 2)
        << fenster.x() << "," << fenster.y() << " " << fenster.width() << "x" << fenster.height();
    EXPECT_TRUE(
        QRect(QPoint(), f.size()).contains(QRect(f.btCancel->mapTo(&f, QPoint()), f.btCancel->size())));
}

TEST_F(MeldungTest, Windows1252DateiUeberprueftUndUebernommen) {
    csvWaehlen(daten("anmeldungen_cp1252.csv"));
    EXPECT_EQ(m->Anzahl, 5);
    EXPECT_EQ(m->btNextMeldung->text(), u("nächste Meldung anzeigen [5]  (F1)"));
    // The first registration as written, its year already read from the file.
    EXPECT_EQ(memo().mid(0, 9), (QStringList{u("Müller"), u("Käthi"), u("75"), u("Damen"), u("Dorfstrasse 3"),
                                             u("8400 Winterthur"), u("kaethi.mueller@example.ch"),
                                             u("TV Töss"), u("D40 Damen 40")}));
    // MÜLLER in the table is found by the case-blind search but is no match: only a to z change case.
    EXPECT_EQ(aktuell(), u("MÜLLER Käthi"));
    EXPECT_EQ(knoepfe(), "2-4");
    m->btNew->click();
    EXPECT_EQ(m->Anzahl, 4);
    EXPECT_EQ(m->Memo->toPlainText(), QString());
    EXPECT_EQ(knoepfe(), "---");
    auto neu = satz(u("Müller Käthi"));
    EXPECT_EQ(neu[QStringLiteral("JAHRGANG")], u("75"));
    EXPECT_EQ(neu[QStringLiteral("SEX")], u("w")); // "Damen" is a woman
    EXPECT_EQ(neu[QStringLiteral("KATEGORIE")], u("D4"));
    EXPECT_EQ(neu[QStringLiteral("STARTGELD")], u("30"));
    EXPECT_EQ(neu[QStringLiteral("STARTNUM")], u("0"));
    EXPECT_EQ(neu[QStringLiteral("VEREIN")], u("TV Töss"));
    EXPECT_EQ(neu[QStringLiteral("BEZAHLT")], u("false"));

    // Zürcher: "Herren", ISO birth date, category m50 gives M5, which no category has: fee 0.
    m->btNextMeldung->click();
    EXPECT_EQ(memo()[0], u("Zürcher"));
    EXPECT_EQ(knoepfe(), "2-4");
    m->btNew->click();
    neu = satz(u("Zürcher Hans-Peter"));
    EXPECT_EQ(neu[QStringLiteral("JAHRGANG")], u("58"));
    EXPECT_EQ(neu[QStringLiteral("SEX")], u("m"));
    EXPECT_EQ(neu[QStringLiteral("KATEGORIE")], u("M5"));
    EXPECT_EQ(neu[QStringLiteral("STARTGELD")], u("0"));

    // The rest: Näf (männlich), "Keller" with its quotes, Odermatt (HERR, ca. 1949).
    for (int i = 0; i < 3; ++i) {
        m->btNextMeldung->click();
        m->btNew->click();
    }
    EXPECT_EQ(m->Anzahl, 0);
    EXPECT_EQ(m->btNextMeldung->text(), u("nächste Meldung anzeigen [0]  (F1)"));
    EXPECT_EQ(satz(u("Näf Régis"))[QStringLiteral("SEX")], u("m"));
    EXPECT_EQ(satz(u("\"Keller\" Susi"))[QStringLiteral("JAHRGANG")], u("12"));
    EXPECT_EQ(satz(u("Odermatt Ueli"))[QStringLiteral("JAHRGANG")], u("49"));
    EXPECT_EQ(satz(u("Odermatt Ueli"))[QStringLiteral("SEX")], u("m"));
    EXPECT_EQ(anzahlTeilnehmer(), 4 + 5);
    EXPECT_TRUE(m_meldungen.empty());
}

TEST_F(MeldungTest, Utf8MitBomOhneVerloreneZeichen) {
    csvWaehlen(daten("anmeldungen_utf8_bom.csv"));
    ASSERT_EQ(m->Anzahl, 4);
    // Shown as written, with what will be stored instead.
    EXPECT_EQ(memo()[0], u("Dvořák"));
    EXPECT_TRUE(memo().contains(u("Gespeichert als:")));
    EXPECT_TRUE(memo().contains(u("Dvorák")));
    for (int i = 0; i < 4; ++i) {
        m->btNew->click();
        m->btNextMeldung->click();
    }
    EXPECT_EQ(satz(u("Dvorák Antonín"))[QStringLiteral("PLZ_ORT")], u("602 00 Brno"));
    EXPECT_EQ(satz(u("Lukasz Walesa"))[QStringLiteral("VEREIN")], u("KS Gdansk"));
    EXPECT_EQ(satz(u("Öztürk Zeynep"))[QStringLiteral("STRASSE")], u("Domstraße 2"));
    EXPECT_EQ(satz(u("Søreide Øystein"))[QStringLiteral("SEX")], u("m"));

    // Read again: each registration now finds its participant and matches it.
    csvWaehlen(daten("anmeldungen_utf8_bom.csv"));
    EXPECT_EQ(aktuell(), u("Dvorák Antonín"));
    EXPECT_EQ(knoepfe(), "234 gefunden");
    m->btNextMeldung->click();
    EXPECT_EQ(aktuell(), u("Lukasz Walesa"));
    EXPECT_EQ(knoepfe(), "234 gefunden");
}

TEST_F(MeldungTest, StvExport) {
    csvWaehlen(daten("stv_export.csv"));
    ASSERT_EQ(m->Anzahl, 4);
    for (int i = 0; i < 4; ++i) {
        m->btNew->click();
        m->btNextMeldung->click();
    }
    const auto brunner = satz(u("Brunner Reto"));
    EXPECT_EQ(brunner.at(QStringLiteral("PLZ_ORT")), u("8800 Thalwil"));
    EXPECT_EQ(brunner.at(QStringLiteral("JAHRGANG")), u("75"));
    EXPECT_EQ(brunner.at(QStringLiteral("VEREIN")), u("TV Thalwil"));
    EXPECT_EQ(brunner.at(QStringLiteral("STARTGELD")), u("25"));
    EXPECT_EQ(satz(u("Rüegg Lea")).at(QStringLiteral("PLZ_ORT")), u("Zug"));
    EXPECT_EQ(satz(u("Rüegg Lea")).at(QStringLiteral("JAHRGANG")), u("99"));
}

TEST_F(MeldungTest, ZwischenablageNurNummernZwanzigBisVierundzwanzig) {
    QFile f(daten("anmeldung_20_24.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QGuiApplication::clipboard()->setText(QString::fromUtf8(f.readAll()));
    m->btReadClipboard->click();
    ASSERT_EQ(m->Anzahl, 5);
    for (int i = 0; i < 5; ++i) {
        m->btNew->click();
        m->btNextMeldung->click();
    }
    EXPECT_EQ(m->Anzahl, 0);
    EXPECT_EQ(satz(u("Amrein Urs"))[QStringLiteral("SEX")], u("m"));  // Herr
    EXPECT_EQ(satz(u("Bieri Vreni"))[QStringLiteral("SEX")], u("w")); // Frau
    EXPECT_EQ(satz(u("Eggli Paul"))[QStringLiteral("KATEGORIE")], u("M"));
    EXPECT_EQ(satz(u("Eggli Paul"))[QStringLiteral("STARTGELD")], u("15"));
    EXPECT_EQ(anzahlTeilnehmer(), 4 + 5);

    // Nothing tagged in the clipboard: the instructions stay, nothing is pending any more.
    QGuiApplication::clipboard()->setText(QStringLiteral("nur Text"));
    m->btReadClipboard->click();
    EXPECT_EQ(m->Anzahl, 0);
    EXPECT_EQ(memo(), (QStringList{u("Bitte speichern Sie zuerst"), u("die gewünschten Meldungen"),
                                   u("im Clipboard"), QString(), u("Text markieren + Ctrl-C")}));
    EXPECT_EQ(knoepfe(), "---");
}

TEST_F(MeldungTest, TausendzweihundertZeilenDurchgearbeitet) {
    QByteArray csv = "Name;Vorname;Jahrgang;Geschlecht;Kategorie\r\n";
    for (int i = 1; i <= 1200; ++i)
        csv += QStringLiteral("Läufer%1;Vorname;%2;m;M2 Männer\r\n")
                   .arg(i, 4, 10, QLatin1Char('0'))
                   .arg(1950 + i % 50)
                   .toLatin1();
    const QString datei = pfad(QStringLiteral("gross.csv"));
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(csv);
    f.close();
    csvWaehlen(datei);
    ASSERT_EQ(m->Anzahl, 1200);
    for (int i = 0; i < 1200; ++i) {
        ASSERT_TRUE(m->btNew->isEnabled()) << i;
        m->btNew->click();
        m->btNextMeldung->click();
    }
    EXPECT_EQ(m->Anzahl, 0);
    EXPECT_EQ(anzahlTeilnehmer(), 4 + 1200);
    EXPECT_EQ(satz(u("Läufer1200 Vorname"))[QStringLiteral("JAHRGANG")], u("50"));
}

TEST_F(MeldungTest, SucheUndVergleich) {
    struct Fall {
        const char* text;    // one registration for the clipboard
        const char* aktuell; // the current participant afterwards
        const char* knoepfe;
    };
    const Fall faelle[] = {
        // Letter case of a to z is ignored: MUSTER matches Muster.
        {"Name_1: Muster\nVorname_1: Hans\nJahrgang_1: 1975\nGeschlecht_1: männlich", "MUSTER Hans",
         "234 gefunden"},
        // Same person with another year: the second search finds it, no match.
        {"Name_1: Beispiel\nVorname_1: Erika\nJahrgang_1: 1982\nGeschlecht_1: w", "Beispiel Erika", "2-4"},
        // Only the surname: the third search.
        {"Name_1: Amsel\nVorname_1: Berta\nJahrgang_1: 1990\nGeschlecht_1: w", "Amsel Anna", "2-4"},
        // A sex nobody can read is shown and keeps the match from being made.
        {"Name_1: Muster\nVorname_1: Hans\nJahrgang_1: 1975\nGeschlecht_1: x", "MUSTER Hans", "2-4"},
        // Nobody: the current participant stays where it was.
        {"Name_1: Niemand\nVorname_1: Nie", "MUSTER Hans", "2-4"},
    };
    for (const Fall& f : faelle) {
        m->ZwischenablageLesen(u(f.text));
        EXPECT_EQ(aktuell(), u(f.aktuell)) << f.text;
        EXPECT_EQ(knoepfe(), f.knoepfe) << f.text;
        if (QByteArray(f.text).endsWith(": x")) {
            EXPECT_TRUE(memo().contains(u("Geschlecht unklar: \"x\"")))
                << m->Memo->toPlainText().toStdString();
        }
    }
}

TEST_F(MeldungTest, UeberschreibenDesGefundenen) {
    m->ZwischenablageLesen(u("Name_1: Muster\nVorname_1: Hans\nJahrgang_1: 75\nGeschlecht_1: m\nStrasse_1:\n"
                             "PLZ_Ort_1: 9999 Neudorf\nVerein_1:   \nKategorie_1: m4 Männer 40\n"
                             "Name_2: Beispiel\nVorname_2: Erika\nJahrgang_2: 1980\nGeschlecht_2: Frau\n"));
    ASSERT_EQ(knoepfe(), "234 gefunden");
    m->btUpdate->click();
    const auto muster = satz(u("MUSTER Hans"));
    EXPECT_EQ(muster.at(QStringLiteral("NAME")), u("MUSTER"));         // the stored letter case stays
    EXPECT_EQ(muster.at(QStringLiteral("STRASSE")), u("Altweg 1"));    // empty in the registration: kept
    EXPECT_EQ(muster.at(QStringLiteral("VEREIN")), u("Alter Verein")); // blanks are no value
    EXPECT_EQ(muster.at(QStringLiteral("PLZ_ORT")), u("9999 Neudorf"));
    EXPECT_EQ(muster.at(QStringLiteral("KATEGORIE")), u("M4"));
    EXPECT_EQ(muster.at(QStringLiteral("STARTGELD")), u("25"));
    EXPECT_EQ(muster.at(QStringLiteral("STARTNUM")), u("0")); // was 57
    EXPECT_EQ(muster.at(QStringLiteral("RANGLISTE")), u("false"));
    EXPECT_EQ(muster.at(QStringLiteral("BEZAHLT")), u("false"));
    EXPECT_EQ(knoepfe(), "---");
    EXPECT_EQ(anzahlTeilnehmer(), 4);

    // A deactivated participant (-1) becomes registered without number; no category: fee stays.
    m->btNextMeldung->click();
    ASSERT_EQ(knoepfe(), "234 gefunden");
    m->btUpdate->click();
    const auto erika = satz(u("Beispiel Erika"));
    EXPECT_EQ(erika.at(QStringLiteral("STARTNUM")), u("0"));
    EXPECT_EQ(erika.at(QStringLiteral("KATEGORIE")), u("XX"));
    EXPECT_EQ(erika.at(QStringLiteral("STARTGELD")), u("99"));
    EXPECT_EQ(m->Anzahl, 0);
}

TEST_F(MeldungTest, VerwerfenUndWeiterblaettern) {
    m->ZwischenablageLesen(u("Name_1: A\nName_2: B\nName_3: C\n"));
    EXPECT_EQ(memo()[0], u("A"));
    m->btNextMeldung->click();
    m->btNextMeldung->click();
    m->btNextMeldung->click(); // after the last comes the first again
    EXPECT_EQ(memo()[0], u("A"));
    m->btCancel->click(); // F4 removes it and shows the next
    EXPECT_EQ(memo()[0], u("B"));
    EXPECT_EQ(m->Anzahl, 2);
    m->btCancel->click();
    m->btCancel->click();
    EXPECT_EQ(m->Anzahl, 0);
    EXPECT_EQ(m->btNextMeldung->text(), u("nächste Meldung anzeigen [0]  (F1)"));
    EXPECT_EQ(knoepfe(), "---");
    const QString vorher = aktuell();
    m->btNextMeldung->click(); // nothing pending: the current participant stays
    EXPECT_EQ(aktuell(), vorher);
}

// With none shown (after F2, closing and opening again) F2 and F4 must not act on the emptied row:
// that would create an empty participant or lose count of the registration still pending.
TEST_F(MeldungTest, OhneAngezeigteMeldungHandeltNichts) {
    m->ZwischenablageLesen(u("Name_1: Erster\nName_2: Zweiter\n"));
    m->btNew->click();
    m->show();
    m->FensterSchliessenClick();
    m->show(); // opening again runs the match test
    EXPECT_EQ(knoepfe(), "---");
    m->btNewClick();
    m->btCancelClick();
    EXPECT_EQ(m->Anzahl, 1);
    EXPECT_EQ(anzahlTeilnehmer(), 4 + 1);
    m->btNextMeldung->click();
    EXPECT_EQ(memo()[0], u("Zweiter")); // still there after closing and opening
    m->FensterSchliessenClick();
}

// A name of which Windows-1252 holds nothing (Cyrillic, Chinese, a zero-width space) would be
// stored empty, and so would one the table reads back as nothing (a NUL, control characters, a
// soft hyphen): F2 says why and creates nothing, the registration stays pending, F4 discards it.
TEST_F(MeldungTest, NameOhneSpeicherbaresZeichenWirdKeinTeilnehmer) {
    const QString namen[] = {u("Иванов"), u("王"),       u("\u200b"), QString(QChar(0)),
                             u("\x01"),   u("\x7f\x01"), u("\u00ad"), QString(QChar(0)) + u("Meier")};
    for (const QString& name : namen) {
        m_meldungen.clear();
        m->ZwischenablageLesen(QStringLiteral("Name_1: ") + name + QStringLiteral("\nVorname_1: Иван\n"));
        ASSERT_EQ(m->Anzahl, 1);
        EXPECT_EQ(memo()[0], name);
        EXPECT_TRUE(memo().contains(u("Ohne speicherbaren Namen: kein neuer Teilnehmer (F4 löscht)")));
        EXPECT_EQ(knoepfe(), "2-4");
        m->btNew->click();
        ASSERT_EQ(m_meldungen.size(), 1u);
        EXPECT_EQ(m_meldungen[0].kind, ui::Kind::Error);
        EXPECT_TRUE(m_meldungen[0].text.contains(u("kein Zeichen, das die Tabelle speichern kann")))
            << m_meldungen[0].text.toStdString();
        EXPECT_EQ(anzahlTeilnehmer(), 4);
        EXPECT_EQ(m->Anzahl, 1);
        EXPECT_EQ(memo()[0], name);
        EXPECT_EQ(knoepfe(), "2-4");
        m->btCancel->click();
        EXPECT_EQ(m->Anzahl, 0);
    }
    // A name with one storable letter is stored with it.
    m->ZwischenablageLesen(u("Name_1: Иванов-A\n"));
    m->btNew->click();
    EXPECT_EQ(anzahlTeilnehmer(), 5);
}

TEST_F(MeldungTest, FehlgeschlagenesLesenLaesstAllesWieVorher) {
    m->ZwischenablageLesen(u("Name_1: Bleibt\nName_2: Auch\n"));
    const auto vorher = m->Meldungen;
    // Read fails midway.
    m->DateiLesen = [](const QString& datei) -> QByteArray {
        throw plat::Fehler(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(datei));
    };
    csvWaehlen(daten("stv_export.csv"));
    ASSERT_EQ(m_meldungen.size(), 1u);
    EXPECT_EQ(m_meldungen[0].kind, ui::Kind::Error);
    EXPECT_TRUE(m_meldungen[0].text.contains(QStringLiteral("stv_export.csv")));
    EXPECT_EQ(m->Meldungen, vorher);
    EXPECT_EQ(m->Anzahl, 2);
    EXPECT_EQ(memo()[0], u("Bleibt"));

    // The real reader on a file that is gone: the German message names it.
    m->DateiLesen = &TFrmLaufMeldung::DateiEinlesen;
    ui::befehl([&] { m->CsvLesen(pfad(QStringLiteral("weg.csv"))); });
    ASSERT_EQ(m_meldungen.size(), 2u);
    EXPECT_TRUE(m_meldungen[1].text.contains(QStringLiteral("weg.csv"))) << m_meldungen[1].text.toStdString();
    EXPECT_TRUE(m_meldungen[1].text.contains(QStringLiteral("kann nicht geöffnet werden")));
    EXPECT_EQ(m->Meldungen, vorher);

    // A cancelled file choice leaves nothing pending.
    mitDialog(
        QStringLiteral("OpenDialog"), [](QWidget* w) { static_cast<QDialog*>(w)->reject(); },
        [this] { m->btReadCSV->click(); });
    EXPECT_EQ(m->Anzahl, 0);
    EXPECT_EQ(knoepfe(), "---");
}

// The search gives what the table's own case-blind, partial locate gives, in any order, after
// records were added and deleted.
TEST_F(MeldungTest, PersonensucheWieLocate) {
    QRandomGenerator zufall(12);
    const QStringList namen = {u("muster"), u("Muster"), u("MUSTER"), u("Müller"), u("MÜLLER"),
                               u("Mü"),     u("Meier"),  u("Ärni"),   u("ärni"),   u("Zwahlen")};
    tbl::Table& t = *DM->TableTeilnehmer;
    auto anhaengen = [&](int n) {
        for (int i = 0; i < n; ++i) {
            t.append();
            DM->TableTeilnehmerNAME.setAsString(namen[zufall.bounded(int(namen.size()))]);
            DM->TableTeilnehmerVORNAME.setAsString(i % 3 ? QStringLiteral("Hans") : QStringLiteral("hANS"));
            DM->TableTeilnehmerJAHRGANG.setAsString(QString::number(70 + zufall.bounded(5)));
            t.post();
        }
    };
    anhaengen(150);
    Personensuche suche(&t);
    const QStringList anfaenge = {u("muster hans"), u("MÜLLER H"),     u("mü"),
                                  u("ärni hans"),   u("meier"),        u("muster"),
                                  u("x"),           u("Zwahlen hans"), QString()};
    auto vergleichen = [&](const char* wo) {
        for (const QString& a : anfaenge)
            for (const QString& jg : {QString(), QStringLiteral("72")}) {
                QStringList felder = {QStringLiteral("LISTNAME")};
                QVariantList werte = {a};
                if (!jg.isEmpty()) {
                    felder << QStringLiteral("JAHRGANG");
                    werte << jg;
                }
                const bool da = t.locate(felder, werte, {true, true});
                EXPECT_EQ(suche.suchen(a, jg), da ? t.bookmark() : 0)
                    << wo << " " << a.toStdString() << " " << jg.toStdString();
            }
    };
    vergleichen("LISTNAME");
    t.setIndexName(QStringLiteral("VEREIN"));
    vergleichen("VEREIN");
    anhaengen(40);
    t.first();
    for (int i = 0; i < 30; ++i) {
        t.moveBy(zufall.bounded(3));
        t.deleteRecord();
    }
    vergleichen("nach Aenderungen");
    t.setIndexName(QString());
    vergleichen("Satzfolge");
}

// A search that knows every name follows a bulk command that saves each participant without
// changing a name (numbers, times) at the cost of the saves alone: taking each entry out of its
// sorted list and in again would move the list behind it twice per record.
TEST_F(MeldungTest, PersonensucheFolgtEinemSammelbefehlZumPreisDerSpeicherungen) {
    tbl::Table& t = *DM->TableTeilnehmer;
    constexpr int Anzahl = 20000;
    for (int i = 0; i < Anzahl; ++i) {
        t.append();
        DM->TableTeilnehmerNAME.setAsString(QStringLiteral("Name%1x").arg(i * 7919 % Anzahl));
        DM->TableTeilnehmerJAHRGANG.setAsString(QString::number(70 + i % 30));
        t.post();
    }
    auto nummern = [&](int basis) {
        QElapsedTimer uhr;
        uhr.start();
        for (t.first(); !t.eof(); t.next()) {
            t.edit();
            DM->TableTeilnehmerSTARTNUM.setAsInteger(basis + t.bookmark());
            t.post();
        }
        return uhr.elapsed();
    };
    const qint64 ohneSuche = nummern(1);
    Personensuche suche(&t);
    const tbl::Bookmark b = suche.suchen(QStringLiteral("name123x"));
    ASSERT_NE(b, 0u);
    const qint64 mitSuche = nummern(Anzahl + 1);
    EXPECT_LT(mitSuche, 3 * ohneSuche + 100) << ohneSuche << " ms without the search";
    EXPECT_EQ(suche.suchen(QStringLiteral("name123x")), b);

    // A changed name and a changed year are still taken in.
    t.gotoBookmark(b);
    t.edit();
    DM->TableTeilnehmerNAME.setAsString(QStringLiteral("Zahn"));
    t.post();
    EXPECT_EQ(suche.suchen(QStringLiteral("name123x")), 0u);
    EXPECT_EQ(suche.suchen(QStringLiteral("zahn")), b);
    t.edit();
    DM->TableTeilnehmerJAHRGANG.setAsString(QStringLiteral("2001"));
    t.post();
    EXPECT_EQ(suche.suchen(QStringLiteral("zahn"), QStringLiteral("20")), b);
}

} // namespace
