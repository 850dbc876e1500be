// The start-number print window in the running program: loading and saving the layout, the font
// dialog, the modes of its three callers and the participant window's single sheet.
#include "database/laufdatamodul.h"
#include "manager/printing/laufstartnummer.h"
#include "manager/printing/schriftdialog.h"
#include "manager/registration/laufselectkategorie.h"
#include "manager/registration/laufteilnehmer.h"
#include "manager/shell/laufmain.h"
#include "platform/ini/inifile.h"
#include "tests/common/ersetzungen.h"
#include "tests/common/testutil.h"
#include "tests/manager/printing/fenstergroesse.h"
#include "tests/manager/printing/startnummerfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontComboBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace startnummertest {
namespace {

using shelltest::Antwort;
using shelltest::mitDialogen;

// The print dialog confirmed, with a PDF file as its target.
Antwort druckenNach(const QString& datei) {
    return {QStringLiteral("PrintDialog"), [datei](QWidget* w) {
                auto* d = static_cast<QPrintDialog*>(w);
                d->accept();
                d->printer()->setOutputFormat(QPrinter::PdfFormat);
                d->printer()->setOutputFileName(datei);
            }};
}

// In the start-number window: first vorher, then a click on "Startnummern drucken" once the
// answer has returned (the print dialog it opens is the next answer).
Antwort imFenster(const std::function<void(TFrmLaufStartnummer*)>& vorher, bool drucken = true) {
    return {QStringLiteral("FrmLaufStartnummer"), [vorher, drucken](QWidget* w) {
                auto* f = static_cast<TFrmLaufStartnummer*>(w);
                if (vorher) vorher(f);
                if (drucken)
                    QMetaObject::invokeMethod(f->btStartnummern, &QPushButton::click, Qt::QueuedConnection);
                else
                    QMetaObject::invokeMethod(f, &TFrmLaufStartnummer::FensterschliessenClick,
                                              Qt::QueuedConnection);
            }};
}

class Fenster : public StartnummerTest {
protected:
    void SetUp() override {
        StartnummerTest::SetUp();
        standardStart();
    }
    QString ini(const char* schluessel) const {
        return ini::IniFile(DM->IniDatei)
            .readString(QStringLiteral("Startnummer"), QString::fromUtf8(schluessel),
                        QStringLiteral("(fehlt)"));
    }
    QString druckDatei() const { return pfad(QStringLiteral("druck.pdf")); }
};

TEST_F(Fenster, SchriftAusDemDialogUeberlebtEineMeldungUndWirdBeimSchliessenGespeichert) {
    TFrmLaufStartnummer* f = FrmLaufStartnummer;
    f->ReserveDruck = true;
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
    mitDialogen({{QStringLiteral("FontDialog"),
                  [](QWidget* w) {
                      auto* d = static_cast<SchriftDialog*>(w);
                      d->cbSchrift->setCurrentText(QStringLiteral("Liberation Serif"));
                      d->cbGroesse->setCurrentText(QStringLiteral("20"));
                      d->cbFett->setChecked(true);
                      d->cbFarbe->setCurrentText(QStringLiteral("Rot"));
                      d->cbFarbe->activated(d->cbFarbe->currentIndex());
                      d->accept();
                  }}},
                [&] { QTest::mouseClick(f->lbZeile[3], Qt::LeftButton); });
    EXPECT_EQ(f->lbZeile[3]->font().family(), QStringLiteral("Liberation Serif"));
    EXPECT_TRUE(f->lbZeile[3]->font().bold()) << f->lbZeile[3]->font().toString().toStdString();

    // A message box over the window, closed again: the window is activated once more.
    f->edPosX[3]->setText(QStringLiteral("42"));
    {
        QDialog meldung(f);
        meldung.setObjectName(QStringLiteral("Meldung"));
        QTimer::singleShot(20, &meldung, &QDialog::accept);
        meldung.exec();
    }
    f->activateWindow();
    QEvent aktiviert(QEvent::WindowActivate);
    QApplication::sendEvent(f, &aktiviert);
    QCoreApplication::processEvents();
    EXPECT_EQ(f->lbZeile[3]->font().family(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(f->lbZeile[3]->font().pointSize(), 20);
    EXPECT_EQ(blatt::LabelFarbe(f->lbZeile[3]), QColor(Qt::red));
    EXPECT_EQ(f->edPosX[3]->text(), QStringLiteral("42"));

    // A cancelled dialog changes nothing.
    mitDialogen({shelltest::abbrechen(QStringLiteral("FontDialog"))},
                [&] { QTest::mouseClick(f->lbZeile[3], Qt::LeftButton); });
    EXPECT_EQ(f->lbZeile[3]->font().pointSize(), 20);

    f->close();
    EXPECT_EQ(ini("FontName3"), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(ini("FontSize3"), QStringLiteral("20"));
    EXPECT_EQ(ini("FontStyle3"), QStringLiteral("1"));
    EXPECT_EQ(ini("FontColor3"), QStringLiteral("255"));
    EXPECT_EQ(ini("PosX3"), QStringLiteral("42"));
    EXPECT_EQ(ini::IniFile(DM->IniDatei).readSection(QStringLiteral("Startnummer")).size(), 66);
}

TEST_F(Fenster, NummernzeileBehaeltGroesseUndStilVonStartnummer169) {
    TFrmLaufStartnummer* f = FrmLaufStartnummer;
    f->show();
    const QFont vorher = f->lbStartnummer->font();
    mitDialogen({{QStringLiteral("FontDialog"),
                  [](QWidget* w) {
                      auto* d = static_cast<SchriftDialog*>(w);
                      d->cbSchrift->setCurrentText(QStringLiteral("Liberation Mono"));
                      d->cbGroesse->setCurrentText(QStringLiteral("20"));
                      d->cbFett->setChecked(true);
                      d->accept();
                  }}},
                [&] { QTest::mouseClick(f->lbStartnummer, Qt::LeftButton); });
    EXPECT_EQ(f->lbStartnummer->font().family(), QStringLiteral("Liberation Mono"));
    EXPECT_EQ(f->lbStartnummer->font().pointSize(), vorher.pointSize());
    EXPECT_EQ(f->lbStartnummer->font().bold(), vorher.bold());
    f->close();
    EXPECT_EQ(ini("FontSize5"), QStringLiteral("20"));
    EXPECT_EQ(ini("FontStyle5"), QStringLiteral("1"));
}

TEST_F(Fenster, ReservebereichWirdGespeichertUndDasNaechsteMalNeuVorgegeben) {
    TFrmLaufStartnummer* f = FrmLaufStartnummer;
    mitDialogen({imFenster(
                    [&](TFrmLaufStartnummer* w) {
                        EXPECT_TRUE(w->edStart->isEnabled());
                        EXPECT_EQ(w->edStop->text(), QStringLiteral("9999"));
                        w->edStart->setText(QStringLiteral("5"));
                        w->edStop->setText(QStringLiteral("20"));
                        w->cbZeile[8]->setChecked(false);
                    },
                    false)},
                [&] { FrmLaufMain->StartnummernReserveDrucken->trigger(); });
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(ini("Start"), QStringLiteral("5"));
    EXPECT_EQ(ini("Stop"), QStringLiteral("20"));
    EXPECT_EQ(ini("Zeile8"), QStringLiteral("0"));
    EXPECT_EQ(ini("Zeile4"), QStringLiteral("1"));

    // Category mode: 1 to 9999, fixed; line 8 still unticked.
    mitDialogen({{QStringLiteral("FrmSelectKategorie"),
                  [](QWidget* w) { static_cast<TFrmSelectKategorie*>(w)->btOKClick(); }},
                 imFenster(
                     [](TFrmLaufStartnummer* w) {
                         EXPECT_EQ(w->edStart->text(), QStringLiteral("1"));
                         EXPECT_EQ(w->edStop->text(), QStringLiteral("9999"));
                         EXPECT_FALSE(w->edStart->isEnabled());
                         EXPECT_FALSE(w->cbZeile[8]->isChecked());
                         EXPECT_TRUE(w->cbZeile[4]->isChecked());
                         // Esc through the key routing closes it.
                         ASSERT_TRUE(QTest::qWaitForWindowActive(w));
                         QTest::keyClick(w->windowHandle(), Qt::Key_Escape);
                     },
                     false)},
                [&] { FrmLaufMain->StartnummernKategorieDrucken->trigger(); });
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(ini("Stop"), QStringLiteral("9999"));
}

TEST_F(Fenster, ReserveAusDemHauptmenueVonMinus5Bis3) {
    mitDialogen({imFenster([](TFrmLaufStartnummer* w) {
                     w->edStart->setText(QStringLiteral("-5"));
                     w->edStop->setText(QStringLiteral("3"));
                 }),
                 druckenNach(druckDatei())},
                [&] { FrmLaufMain->StartnummernReserveDrucken->trigger(); });
    EXPECT_FALSE(FrmLaufStartnummer->isVisible());
    const pdfwords::Pdf pdf = pdfwords::read(druckDatei());
    ASSERT_EQ(pdf.pages, 3);
    EXPECT_TRUE(pdf.find(QStringLiteral("3"), 2));
    EXPECT_EQ(barcodes(QStringLiteral("druck.pdf")), (QStringList{"1", "2", "3"}));
    EXPECT_TRUE(m_meldungen.empty());

    // A range with no number above 0 prints nothing, says so, and closes the window.
    const QString leer = pfad(QStringLiteral("leer.pdf"));
    mitDialogen({imFenster([](TFrmLaufStartnummer* w) {
                     w->edStart->setText(QStringLiteral("5"));
                     w->edStop->setText(QStringLiteral("4"));
                 }),
                 druckenNach(leer)},
                [&] { FrmLaufMain->StartnummernReserveDrucken->trigger(); });
    EXPECT_FALSE(FrmLaufStartnummer->isVisible());
    EXPECT_FALSE(QFile::exists(leer));
    ASSERT_EQ(m_meldungen.size(), 1u);
    EXPECT_EQ(m_meldungen[0].text,
              QStringLiteral("Von 5 bis 4 gibt es keine Startnummer zu drucken.\rEs wurde nichts gedruckt."));
}

TEST_F(Fenster, KategorieModusMitAuswahlAusDemHauptmenue) {
    mitDialogen({{QStringLiteral("FrmSelectKategorie"),
                  [](QWidget* w) {
                      auto* d = static_cast<TFrmSelectKategorie*>(w);
                      for (QCheckBox* b : d->cbKategorie)
                          b->setChecked(b->text().startsWith(QLatin1Char('C')) ||
                                        b->text().startsWith(QLatin1Char('B')));
                      d->btOKClick();
                  }},
                 imFenster({}),
                 druckenNach(druckDatei())},
                [&] { FrmLaufMain->StartnummernKategorieDrucken->trigger(); });
    const pdfwords::Pdf pdf = pdfwords::read(druckDatei());
    ASSERT_EQ(pdf.pages, 2);
    // B (Herren) before C (Kinder) in table order; the code stands before the number.
    EXPECT_TRUE(pdf.find(QStringLiteral("B17"), 0));
    EXPECT_TRUE(pdf.findPhrase(QStringLiteral("Urs Zeller, 85, LV Wil"), 0));
    EXPECT_TRUE(pdf.findPhrase(QStringLiteral("B Herren"), 0));
    EXPECT_TRUE(pdf.find(QStringLiteral("C12"), 1));
    EXPECT_EQ(DM->TableTeilnehmer->indexName(), QStringLiteral("NAME"));
    EXPECT_FALSE(DM->TableTeilnehmer->filtered());

    // A cancelled selection shows no window.
    mitDialogen({shelltest::abbrechen(QStringLiteral("FrmSelectKategorie"))},
                [&] { FrmLaufMain->StartnummernKategorieDrucken->trigger(); });
}

TEST_F(Fenster, EinzelblattAusDemTeilnehmerfenster) {
    ASSERT_TRUE(DM->TableTeilnehmer->locate({"NAME"}, {"Amrein"}));
    mitDialogen({imFenster([](TFrmLaufStartnummer* w) {
                     EXPECT_EQ(w->edStart->text(), QStringLiteral("169"));
                     EXPECT_EQ(w->edStop->text(), QStringLiteral("169"));
                     EXPECT_FALSE(w->edStart->isEnabled());
                 }),
                 druckenNach(druckDatei())},
                [&] { FrmLaufTeilnehmer->DruckenStartnummer->trigger(); });
    EXPECT_FALSE(FrmLaufStartnummer->EinzelDruck);
    const pdfwords::Pdf pdf = pdfwords::read(druckDatei());
    ASSERT_EQ(pdf.pages, 1);
    EXPECT_TRUE(pdf.find(QStringLiteral("A169")));
    EXPECT_TRUE(pdf.findPhrase(QStringLiteral("Eva Amrein, 85, LV Wil")));
    EXPECT_TRUE(pdf.findPhrase(QStringLiteral("A Damen")));
    EXPECT_TRUE(pdf.findPhrase(QStringLiteral("TV Beispiel")));
    EXPECT_EQ(barcodes(QStringLiteral("druck.pdf")), QStringList{"169"});

    // Number 0: the message, no window.
    ASSERT_TRUE(DM->TableTeilnehmer->locate({"NAME"}, {"Ohne"}));
    FrmLaufTeilnehmer->StartnummerDrucken->trigger();
    ASSERT_EQ(m_meldungen.size(), 1u);
    EXPECT_EQ(m_meldungen[0].text, QStringLiteral("Die Startnummer muss >0 sein"));
}

TEST_F(Fenster, FalscheZahlMeldetSichVorDemDruckdialogUndDasFensterBleibt) {
    TFrmLaufStartnummer* f = FrmLaufStartnummer;
    f->AlleDruck = true;
    f->show();
    f->edPosY[0]->setText(QStringLiteral("zehn"));
    f->btStartnummern->click(); // no print dialog may open
    ASSERT_EQ(m_meldungen.size(), 1u);
    EXPECT_TRUE(m_meldungen[0].text.startsWith(QStringLiteral("'zehn' ist kein gültiger Integerwert")));
    EXPECT_TRUE(f->isVisible());
    f->edPosY[0]->setText(QStringLiteral("10"));
    f->edStop->setText(QStringLiteral("200000"));
    // Not a reserve range: all-assigned mode only filters by it, so the print dialog comes; a
    // cancelled print dialog closes the window.
    mitDialogen({shelltest::abbrechen(QStringLiteral("PrintDialog"))}, [&] { f->btStartnummern->click(); });
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(m_meldungen.size(), 1u);
    f->AlleDruck = false;
}

// The printer is asked for before the sheets are gathered, as in the diploma window: a cancelled
// print dialog says nothing, and "nothing to print" comes after the printer was chosen. Every
// close writes Quorvel.INI once, with all 66 keys.
TEST_F(Fenster, ErstDerDruckerDannDieBlaetterUndEinSchreibenBeimSchliessen) {
    TFrmLaufStartnummer* f = FrmLaufStartnummer;
    std::vector<size_t> meldungenBeimFragen;
    bool abbrechen = true;
    QPrinter drucker(QPrinter::HighResolution);
    drucker.setOutputFormat(QPrinter::PdfFormat);
    drucker.setOutputFileName(druckDatei());
    f->DruckerWaehlen = [&]() -> QPrinter* {
        meldungenBeimFragen.push_back(m_meldungen.size());
        return abbrechen ? nullptr : &drucker;
    };
    testutil::Ersetzungen ersetzungen(DM->IniDatei);
    for (bool abgebrochen : {true, false}) {
        abbrechen = abgebrochen;
        f->ReserveDruck = true;
        f->show();
        f->edStart->setText(QStringLiteral("5"));
        f->edStop->setText(QStringLiteral("4"));
        f->btStartnummern->click();
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(ersetzungen.neue(), 1);
    }
    f->ReserveDruck = false;
    EXPECT_EQ(meldungenBeimFragen, (std::vector<size_t>{0, 0}));
    ASSERT_EQ(m_meldungen.size(), 1u);
    EXPECT_EQ(m_meldungen[0].text,
              QStringLiteral("Von 5 bis 4 gibt es keine Startnummer zu drucken.\rEs wurde nichts gedruckt."));
    EXPECT_FALSE(QFile::exists(druckDatei()));
    EXPECT_EQ(ini::IniFile(DM->IniDatei).readSection(QStringLiteral("Startnummer")).size(), 66);
}

// The shipped layouts draw "Kategorie Code" and the number line in 150 pt: the window still fits a
// 1280 x 800 screen with its print button in view, and so it does with every font at 200 pt. The
// caption labels keep the fonts that are stored and printed.
TEST_F(Fenster, PasstMitDenMitgeliefertenLayoutsUndJederSchriftBis200PunktAufDenBildschirm) {
    TFrmLaufStartnummer* f = FrmLaufStartnummer;
    f->ReserveDruck = true;
    for (const char* demo : {"demo/daten/Quorvel.INI", "demo/leer/Quorvel.INI"}) {
        SCOPED_TRACE(demo);
        testutil::dateiSchreiben(
            DM->IniDatei,
            testutil::dateiInhalt(testutil::sourceDir() + QLatin1Char('/') + QString::fromUtf8(demo)));
        fenstertest::passtAufDenBildschirm(f, {12, 28, 14, 24, 18, 150, 0, 48, 150});
        EXPECT_TRUE(f->Zeilenbereich->horizontalScrollBar()->isVisible()) << "150 pt is wider";
        f->close();

        ini::IniFile datei(DM->IniDatei);
        StartnummernLayout gross = layoutLaden(datei);
        for (int k = 0; k < StartnummernLayout::Zeilen; ++k)
            gross.zeilen[size_t(k)].schrift.groesse = 200;
        layoutSpeichern(gross, datei);
        fenstertest::passtAufDenBildschirm(f, {200, 200, 200, 200, 200, 200, 0, 200, 200});
        f->close();
        EXPECT_EQ(ini("FontSize8"), QStringLiteral("200")) << "stored as chosen";
    }

    // The defaults show every row at once, as before.
    testutil::dateiSchreiben(DM->IniDatei, QByteArray());
    fenstertest::passtAufDenBildschirm(f, {12, 12, 12, 12, 12, 12, 0, 24, 12});
    EXPECT_FALSE(f->Zeilenbereich->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(f->Zeilenbereich->verticalScrollBar()->isVisible());
    f->close();
}

} // namespace
} // namespace startnummertest
