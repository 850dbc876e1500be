// The diploma window in the running program: its controls from the INI section and back, the
// font dialog, edits that survive an activation, the print command by rank and for one start
// number (one job, the stored range kept, bad fields refused before anything is printed), and the
// two commands that open it: the main menu's "Diplome drucken" and the participant window's
// "aktuelles Diplom drucken" with the category table filtered.
#include "database/laufdatamodul.h"
#include "manager/printing/laufdiplom.h"
#include "manager/printing/schriftdialog.h"
#include "manager/registration/laufselectkategorie.h"
#include "manager/registration/laufteilnehmer.h"
#include "manager/shell/laufmain.h"
#include "platform/ini/inifile.h"
#include "platform/table/table.h"
#include "tests/common/ersetzungen.h"
#include "tests/common/testutil.h"
#include "tests/manager/printing/diplomfixture.h"
#include "tests/manager/printing/fenstergroesse.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFontDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace diplomtest {
namespace {

using diplom::DiplomLayout;
using shelltest::Antwort;
using shelltest::mitDialogen;

QString ini(const QString& datei, const char* schluessel) {
    return ini::IniFile(datei).readString(QStringLiteral("Diplom"), QString::fromUtf8(schluessel),
                                          QStringLiteral("<fehlt>"));
}

class DiplomFenster : public DiplomTest {
protected:
    void SetUp() override {
        DiplomTest::SetUp();
        standardStart();
        F = FrmLaufDiplom;
        ASSERT_NE(F, nullptr);
        // The print dialog answers with a PDF file; each call counts.
        F->DruckerWaehlen = [this]() -> QPrinter* {
            ++m_dialoge;
            m_drucker = pdfDrucker(pfad(QStringLiteral("diplome%1.pdf").arg(m_dialoge)));
            return m_abbrechen ? nullptr : m_drucker.get();
        };
    }
    void TearDown() override {
        if (F && F->isVisible()) F->close();
        DiplomTest::TearDown();
    }
    void zeigen() {
        F->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(F));
    }
    pdfwords::Pdf pdf(int n) const { return pdfwords::read(pfad(QStringLiteral("diplome%1.pdf").arg(n))); }
    QString iniDatei() const { return pfad(QStringLiteral("Quorvel.INI")); }

    TFrmLaufDiplom* F = nullptr;
    int m_dialoge = 0;
    bool m_abbrechen = false;
    std::unique_ptr<QPrinter> m_drucker;
};

TEST_F(DiplomFenster, OhneIniDieVorgabenUndDasSchliessenSchreibtAlle58Schluessel) {
    zeigen();
    for (int k = 0; k < DiplomLayout::Zeilen; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(F->cbZeile[k]->isChecked());
        EXPECT_EQ(F->edPosX[k]->text(), k < 7 ? QStringLiteral("10") : QStringLiteral("0"));
        EXPECT_EQ(F->edPosY[k]->text(), k < 7 ? QString::number(20 * k) : QStringLiteral("0"));
        if (k < 7) {
            EXPECT_EQ(F->lbZeile[k]->font().family(), QStringLiteral("Arial"));
            EXPECT_EQ(F->lbZeile[k]->font().pointSize(), 12);
            EXPECT_FALSE(F->lbZeile[k]->font().bold());
        }
    }
    EXPECT_TRUE(F->rbTextLinks->isChecked());
    EXPECT_EQ(F->edStart->text(), QStringLiteral("1"));
    EXPECT_EQ(F->edStop->text(), QStringLiteral("10"));
    EXPECT_EQ(F->lbZeile[7]->text(), QStringLiteral("Filename Bilddatei"));
    EXPECT_EQ(F->edGraph7X->text(), QStringLiteral("4500"));
    EXPECT_TRUE(F->Image1.isNull());
    EXPECT_EQ(F->lbZeile[3]->text(), QStringLiteral("Vorname, Name"));
    EXPECT_EQ(F->windowTitle(), QStringLiteral("Diplome drucken"));
    F->Fensterschliessen->trigger();
    EXPECT_FALSE(F->isVisible());
    ini::IniFile datei(iniDatei());
    EXPECT_EQ(datei.readSection(QStringLiteral("Diplom")).size(), 58);
    EXPECT_EQ(diplom::layoutLaden(datei), DiplomLayout());
}

TEST_F(DiplomFenster, SchriftAusDemDialogGiltSofortUndWirdGespeichert) {
    zeigen();
    auto waehlen = [](bool ok) {
        return Antwort{QStringLiteral("FontDialog"), [ok](QWidget* w) {
                           auto* d = static_cast<SchriftDialog*>(w);
                           QFont f(QStringLiteral("Liberation Serif"), 20);
                           f.setBold(true);
                           f.setUnderline(true);
                           d->setzen(f, Qt::blue);
                           ok ? d->accept() : d->reject();
                       }};
    };
    // Confirmed unchanged: Arial stays Arial (the dialog shows its substitute), regular stays
    // regular; a bold font stays bold (not italic) under the German translation.
    const Antwort unveraendert{QStringLiteral("FontDialog"),
                               [](QWidget* w) { static_cast<QDialog*>(w)->accept(); }};
    mitDialogen({unveraendert}, [&] { F->LabelClick(F->lbZeile[2]); });
    EXPECT_EQ(blatt::ausFont(F->lbZeile[2]->font(), Qt::black), blatt::Schrift());
    QFont fett(QStringLiteral("Liberation Sans"), 14);
    fett.setBold(true);
    blatt::LabelSchrift(F->lbZeile[4], fett, Qt::black);
    mitDialogen({unveraendert}, [&] { F->LabelClick(F->lbZeile[4]); });
    EXPECT_EQ(blatt::ausFont(F->lbZeile[4]->font(), Qt::black).stil, blatt::Fett);
    // Cancelled: nothing changes.
    mitDialogen({waehlen(false)}, [&] { F->LabelClick(F->lbZeile[3]); });
    EXPECT_EQ(F->lbZeile[3]->font().pointSize(), 12);
    mitDialogen({waehlen(true)}, [&] { F->LabelClick(F->lbZeile[3]); });
    EXPECT_EQ(F->lbZeile[3]->font().pointSize(), 20);
    EXPECT_TRUE(F->lbZeile[3]->font().bold());
    // An activation after the dialog keeps the edits; only the next showing reads the file.
    F->edPosX[1]->setText(QStringLiteral("abc"));
    QEvent aktivieren(QEvent::WindowActivate); // sendEvent does not take the event over
    QApplication::sendEvent(F, &aktivieren);
    EXPECT_EQ(F->edPosX[1]->text(), QStringLiteral("abc"));
    F->close();
    EXPECT_EQ(ini(iniDatei(), "FontStyle3"), QStringLiteral("5"));
    EXPECT_EQ(ini(iniDatei(), "FontSize3"), QStringLiteral("20"));
    EXPECT_EQ(ini(iniDatei(), "FontColor3"), QString::number(0xFF0000)); // blue * 65536
    EXPECT_EQ(ini(iniDatei(), "PosX1"), QStringLiteral("abc"));
    zeigen();
    EXPECT_EQ(F->edPosX[1]->text(), QStringLiteral("abc"));
    EXPECT_EQ(F->lbZeile[3]->font().family(), QStringLiteral("Liberation Serif"));
}

TEST_F(DiplomFenster, NachRangAlleDiplomeInEinemAuftragUndDasFensterBleibtOffen) {
    zeigen();
    F->edStart->setText(QStringLiteral("1"));
    F->edStop->setText(QStringLiteral("3"));
    QTest::mouseClick(F->btDiplome, Qt::LeftButton);
    EXPECT_TRUE(F->isVisible());
    ASSERT_EQ(m_dialoge, 1);
    const pdfwords::Pdf p = pdf(1);
    ASSERT_EQ(p.pages, 4);
    EXPECT_TRUE(p.findPhrase(QStringLiteral("den 1. Rang belegt"), 0));
    EXPECT_TRUE(p.findPhrase(QStringLiteral("hat in der Kategorie H1, Herren 1"), 3));
    EXPECT_TRUE(m_meldungen.empty());
    // Nobody in the range: the print dialog, then the message.
    F->edStart->setText(QStringLiteral("7"));
    F->edStop->setText(QStringLiteral("9"));
    QTest::mouseClick(F->btDiplome, Qt::LeftButton);
    EXPECT_EQ(m_dialoge, 2);
    ASSERT_EQ(m_meldungen.size(), 1u);
    EXPECT_EQ(m_meldungen[0].kind, ui::Kind::Information);
    EXPECT_TRUE(m_meldungen[0].text.startsWith(QStringLiteral("In den gewählten Kategorien hat niemand")));
}

TEST_F(DiplomFenster, FalscheFelderWerdenVorDemDruckGemeldet) {
    zeigen();
    for (QLineEdit* feld : {F->edPosY[4], F->edGraph7Y, F->edStop}) {
        SCOPED_TRACE(feld->objectName().toStdString());
        const QString vorher = feld->text();
        feld->setText(QStringLiteral("x1"));
        m_meldungen.clear();
        QTest::mouseClick(F->btDiplome, Qt::LeftButton);
        ASSERT_EQ(m_meldungen.size(), 1u);
        EXPECT_EQ(m_meldungen[0].kind, ui::Kind::Error);
        EXPECT_TRUE(m_meldungen[0].text.startsWith(QStringLiteral("'x1' ist kein gültiger Integerwert")));
        EXPECT_EQ(m_dialoge, 0); // no print dialog, nothing printed
        EXPECT_TRUE(F->isVisible());
        EXPECT_EQ(feld->text(), QStringLiteral("x1"));
        feld->setText(vorher);
    }
}

TEST_F(DiplomFenster, EinzelnesDiplomLaesstDenGespeichertenBereichStehen) {
    zeigen();
    F->edStart->setText(QStringLiteral("2"));
    F->edStop->setText(QStringLiteral("5"));
    F->close();
    F->EinzelDiplom = true;
    F->DiplomStartnummer = 4;
    zeigen();
    EXPECT_EQ(F->edStart->text(), QStringLiteral("4"));
    EXPECT_EQ(F->edStop->text(), QStringLiteral("4"));
    EXPECT_FALSE(F->edStart->isEnabled());
    QTest::mouseClick(F->btDiplome, Qt::LeftButton);
    // Printed and closed; the flag is cleared.
    EXPECT_FALSE(F->isVisible());
    EXPECT_FALSE(F->EinzelDiplom);
    const pdfwords::Pdf p = pdf(1);
    ASSERT_EQ(p.pages, 1);
    EXPECT_TRUE(p.findPhrase(QStringLiteral("Dora Dubach"), 0));
    EXPECT_TRUE(p.findPhrase(QStringLiteral("den 3. Rang belegt"), 0));
    // The file keeps the range of the mode by rank, and the next showing offers it.
    EXPECT_EQ(ini(iniDatei(), "Start"), QStringLiteral("2"));
    EXPECT_EQ(ini(iniDatei(), "Stop"), QStringLiteral("5"));
    zeigen();
    EXPECT_EQ(F->edStart->text(), QStringLiteral("2"));
    EXPECT_TRUE(F->edStart->isEnabled());
}

TEST_F(DiplomFenster, EinzelnesDiplomSchliesstAuchNachAbgebrochenemDruckdialog) {
    m_abbrechen = true;
    F->EinzelDiplom = true;
    F->DiplomStartnummer = 11;
    zeigen();
    QTest::mouseClick(F->btDiplome, Qt::LeftButton);
    EXPECT_EQ(m_dialoge, 1);
    EXPECT_FALSE(F->isVisible());
    EXPECT_FALSE(QFile::exists(pfad(QStringLiteral("diplome1.pdf"))));
    // A number nobody holds: said so after the print dialog, and the window closes.
    m_abbrechen = false;
    F->EinzelDiplom = true;
    F->DiplomStartnummer = 99;
    zeigen();
    QTest::mouseClick(F->btDiplome, Qt::LeftButton);
    EXPECT_FALSE(F->isVisible());
    ASSERT_EQ(m_meldungen.size(), 1u);
    EXPECT_EQ(m_meldungen[0].text,
              QStringLiteral("Die Startnummer 99 hat niemand.\rEs wurde kein Diplom gedruckt."));
}

// The printer is asked for before the tables are read, as in the start-number window: a cancelled
// print dialog says nothing, and "nothing to print" comes after the printer was chosen. Closing
// writes Quorvel.INI once, with all 58 keys.
TEST_F(DiplomFenster, ErstDerDruckerDannDieDiplomeUndEinSchreibenBeimSchliessen) {
    std::vector<size_t> meldungenBeimFragen;
    F->DruckerWaehlen = [this, &meldungenBeimFragen]() -> QPrinter* {
        meldungenBeimFragen.push_back(m_meldungen.size());
        m_drucker = pdfDrucker(pfad(QStringLiteral("diplome.pdf")));
        return m_abbrechen ? nullptr : m_drucker.get();
    };
    zeigen();
    F->edStart->setText(QStringLiteral("7"));
    F->edStop->setText(QStringLiteral("9"));
    m_abbrechen = true;
    QTest::mouseClick(F->btDiplome, Qt::LeftButton);
    EXPECT_EQ(meldungenBeimFragen, std::vector<size_t>{0});
    EXPECT_TRUE(m_meldungen.empty());
    m_abbrechen = false;
    QTest::mouseClick(F->btDiplome, Qt::LeftButton);
    EXPECT_EQ(meldungenBeimFragen, (std::vector<size_t>{0, 0}));
    ASSERT_EQ(m_meldungen.size(), 1u);
    EXPECT_TRUE(m_meldungen[0].text.startsWith(QStringLiteral("In den gewählten Kategorien hat niemand")));
    EXPECT_FALSE(QFile::exists(pfad(QStringLiteral("diplome.pdf"))));

    testutil::Ersetzungen ersetzungen(iniDatei());
    F->close();
    EXPECT_EQ(ersetzungen.neue(), 1);
    EXPECT_EQ(ini::IniFile(iniDatei()).readSection(QStringLiteral("Diplom")).size(), 58);
}

// --- the commands that open the window -----------------------------------------------------------

Antwort druckenUndSchliessen(bool schliessen) {
    return {QStringLiteral("FrmLaufDiplom"), [schliessen](QWidget*) {
                QTest::mouseClick(FrmLaufDiplom->btDiplome, Qt::LeftButton);
                if (schliessen) FrmLaufDiplom->Fensterschliessen->trigger();
            }};
}

TEST_F(DiplomFenster, TeilnehmerfensterMitGefilterterKategorientabelle) {
    beenden();
    // Dora was entered as a man: the participant window shows the men's categories only, and D1
    // is hidden from the category table.
    QVariantMap dora = laeufer("Dora", "Dubach", "D1", 4, "00:45:12,3", 0.0314);
    dora[QStringLiteral("SEX")] = QStringLiteral("m");
    QVariantMap d1 = kategorie("D1", "Damen 1", false);
    d1[QStringLiteral("SEX")] = QStringLiteral("w");
    QVariantMap h1 = kategorie("H1", "Herren 1", true);
    h1[QStringLiteral("SEX")] = QStringLiteral("m");
    starten({d1, h1}, {laeufer("Anna", "Amrein", "D1", 1, "00:40:00,0", 0.0277), dora,
                       laeufer("Frieda", "Frei", "D1", 0, "", 0)});
    F = FrmLaufDiplom;
    F->DruckerWaehlen = [this]() -> QPrinter* {
        ++m_dialoge;
        m_drucker = pdfDrucker(pfad(QStringLiteral("diplome%1.pdf").arg(m_dialoge)));
        return m_drucker.get();
    };
    TFrmLaufTeilnehmer* T = FrmLaufTeilnehmer;
    T->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(T));
    tbl::Table& t = *DM->TableTeilnehmer;
    for (t.first(); !t.eof() && DM->TableTeilnehmerVORNAME.asString() != QStringLiteral("Dora"); t.next()) {
    }
    ASSERT_EQ(DM->TableTeilnehmerSTARTNUM.asFloat(), 4.0);
    T->KategorienFiltern();
    ASSERT_TRUE(DM->TableKategorie->filtered());
    ASSERT_EQ(DM->KategorieVon(QStringLiteral("D1")) != 0, true);

    mitDialogen({druckenUndSchliessen(false)}, [&] { T->DruckenDiplom->trigger(); });
    EXPECT_FALSE(F->isVisible());
    EXPECT_FALSE(F->EinzelDiplom);
    const pdfwords::Pdf p = pdf(1);
    ASSERT_EQ(p.pages, 1);
    EXPECT_TRUE(p.findPhrase(QStringLiteral("hat in der Kategorie D1, Damen 1"), 0));
    EXPECT_TRUE(p.findPhrase(QStringLiteral("den 2. Rang belegt"), 0));
    EXPECT_EQ(DM->TableTeilnehmerVORNAME.asString(), QStringLiteral("Dora"));

    // A participant without a number: the box, and no window.
    for (t.first(); !t.eof() && DM->TableTeilnehmerVORNAME.asString() != QStringLiteral("Frieda"); t.next()) {
    }
    m_meldungen.clear();
    T->DruckenDiplom->trigger();
    ASSERT_EQ(m_meldungen.size(), 1u);
    EXPECT_EQ(m_meldungen[0].text, QStringLiteral("Die Startnummer muss >0 sein"));
    EXPECT_EQ(m_dialoge, 1);
    T->close();
}

TEST_F(DiplomFenster, HauptmenueRechnetDieLaufzeitenUndDrucktNachRang) {
    beenden();
    // Run times come from the computation: the category starts at 10:00; Berta gave up (her own
    // start, no finish) with a ranking value left from before.
    auto mitZeit = [](const char* vorname, const char* name, double nummer, const char* ziel, double laufwert,
                      const char* start = "") {
        QVariantMap m = laeufer(vorname, name, "D1", nummer, "", laufwert);
        m[QStringLiteral("ZIELZEIT")] = QString::fromUtf8(ziel);
        m[QStringLiteral("STARTZEIT")] = QString::fromUtf8(start);
        return m;
    };
    starten({kategorie("D1", "Damen 1", false, "10:00:00:000")},
            {mitZeit("Anna", "Amrein", 1, "10:40:00:000", 0.999999),
             mitZeit("Berta", "Brunner", 2, "", 0.0001, "10:00:00:000"),
             mitZeit("Clara", "Christen", 3, "10:45:12:389", 0.999999)});
    F = FrmLaufDiplom;
    F->DruckerWaehlen = [this]() -> QPrinter* {
        ++m_dialoge;
        m_drucker = pdfDrucker(pfad(QStringLiteral("diplome%1.pdf").arg(m_dialoge)));
        return m_drucker.get();
    };
    ASSERT_TRUE(FrmLaufMain->Diplome->isEnabled());
    mitDialogen({{QStringLiteral("FrmSelectKategorie"),
                  [](QWidget*) {
                      EXPECT_EQ(FrmSelectKategorie->windowTitle(),
                                QStringLiteral("Kategorien für den Druck der Diplome auswählen"));
                      FrmSelectKategorie->cbKategorie.at(0)->setChecked(true);
                      FrmSelectKategorie->btOK->click();
                  }},
                 druckenUndSchliessen(true)},
                [] { FrmLaufMain->Diplome->trigger(); });
    const pdfwords::Pdf p = pdf(1);
    ASSERT_EQ(p.pages, 2);
    EXPECT_TRUE(p.findPhrase(QStringLiteral("Anna Amrein"), 0));
    EXPECT_TRUE(p.findPhrase(QStringLiteral("mit einer Laufzeit von 00:40:00,0"), 0));
    EXPECT_TRUE(p.findPhrase(QStringLiteral("den 2. Rang belegt"), 1));
    EXPECT_TRUE(p.findPhrase(QStringLiteral("mit einer Laufzeit von 00:45:12,3"), 1));
    EXPECT_EQ(DM->TableTeilnehmer->indexName(), QStringLiteral("NAME"));
    EXPECT_FALSE(DM->TableTeilnehmer->filtered());

    // A cancelled selection opens no window.
    mitDialogen({shelltest::abbrechen(QStringLiteral("FrmSelectKategorie"))},
                [] { FrmLaufMain->Diplome->trigger(); });
    EXPECT_EQ(m_dialoge, 1);
}

TEST_F(DiplomFenster, EscSchliesstUndSpeichert) {
    F->show();
    F->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == F; }));
    F->edPosY[6]->setText(QStringLiteral("133"));
    QTest::keyClick(F->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(F->isVisible());
    EXPECT_EQ(ini(iniDatei(), "PosY6"), QStringLiteral("133"));
}

// The diploma window fits a 1280 x 800 screen with the shipped layouts and with every font at
// 200 pt, its print button in view; the caption labels keep the fonts that are stored and printed.
TEST_F(DiplomFenster, PasstMitDenMitgeliefertenLayoutsUndJederSchriftBis200PunktAufDenBildschirm) {
    for (const char* demo : {"demo/daten/Quorvel.INI", "demo/leer/Quorvel.INI"}) {
        SCOPED_TRACE(demo);
        testutil::dateiSchreiben(iniDatei(), testutil::dateiInhalt(testutil::sourceDir() + QLatin1Char('/') +
                                                                   QString::fromUtf8(demo)));
        fenstertest::passtAufDenBildschirm(F, {14, 32, 16, 36, 18, 26, 18, 0});
        F->close();

        ini::IniFile datei(iniDatei());
        DiplomLayout gross = diplom::layoutLaden(datei);
        for (int k = 0; k < DiplomLayout::Zeilen; ++k)
            gross.zeilen[size_t(k)].schrift.groesse = 200;
        diplom::layoutSpeichern(gross, datei);
        fenstertest::passtAufDenBildschirm(F, {200, 200, 200, 200, 200, 200, 200, 0});
        EXPECT_TRUE(F->Zeilenbereich->verticalScrollBar()->isVisible());
        F->close();
        EXPECT_EQ(ini(iniDatei(), "FontSize3"), QStringLiteral("200")) << "stored as chosen";
    }
}

} // namespace
} // namespace diplomtest
