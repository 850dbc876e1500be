// The key routing of the registration import window as the program start registers it: F1 to F4
// press the enabled review button and are consumed, a disabled one lets the key pass, Shift makes
// no difference, Alt is not seen; Esc closes the window.
#include "manager/registration/laufmeldung.h"
#include "manager/registration/laufteilnehmer.h"
#include "manager/shell/laufmain.h"
#include "manager/shell/tastenverteilung.h"
#include "platform/dbui/dbui.h"
#include "tests/manager/shell/shellfixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

using namespace shelltest;

namespace {

class MeldungsTastenTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        tabellenAnlegen();
        datensaetzeAnhaengen(pfad(QStringLiteral("Teilnehmer.DBF")),
                             {{{QStringLiteral("NAME"), QStringLiteral("Muster")},
                               {QStringLiteral("VORNAME"), QStringLiteral("Hans")},
                               {QStringLiteral("LISTNAME"), QStringLiteral("Muster Hans")},
                               {QStringLiteral("JAHRGANG"), QStringLiteral("75")},
                               {QStringLiteral("SEX"), QStringLiteral("m")},
                               {QStringLiteral("STARTNUM"), 12}}});
        starten();
        DM->TableTeilnehmer->setIndexName(QStringLiteral("LISTNAME"));
        FrmLaufMeldung->show();
        FrmLaufMeldung->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(FrmLaufMeldung));
        FrmLaufMeldung->ZwischenablageLesen(
            QStringLiteral("Name_1: Neu\nVorname_1: Nina\nName_2: Muster\nVorname_2: Hans\nJahrgang_2: 1975\n"
                           "Geschlecht_2: Herr\n"));
    }
    // Presses the key as the window system delivers it; true when the routing consumed it.
    bool druecken(Qt::Key taste, Qt::KeyboardModifiers mod = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, taste, mod);
        return FrmLaufMain->Tasten->ApplicationMessage(e);
    }
    int teilnehmer() const { return int(DM->TableTeilnehmer->visibleRecords().size()); }
};

TEST_F(MeldungsTastenTest, FunktionstastenDrueckenDieKnoepfe) {
    ASSERT_EQ(FrmLaufMeldung->Aktuell, 1);               // "Neu Nina": no match
    EXPECT_FALSE(druecken(Qt::Key_F3));                  // disabled: not consumed, nothing happens
    EXPECT_FALSE(druecken(Qt::Key_F2, Qt::AltModifier)); // Alt combinations are not seen
    EXPECT_EQ(teilnehmer(), 1);
    EXPECT_TRUE(druecken(Qt::Key_F2)); // creates "Neu Nina"
    EXPECT_EQ(teilnehmer(), 2);
    EXPECT_FALSE(druecken(Qt::Key_F4)); // disabled until F1 shows the next one
    EXPECT_TRUE(druecken(Qt::Key_F1));
    EXPECT_EQ(FrmLaufMeldung->Aktuell, 2);                // Muster Hans, found and matched
    EXPECT_TRUE(druecken(Qt::Key_F3, Qt::ShiftModifier)); // Shift+F3 acts like F3
    EXPECT_EQ(DM->TableTeilnehmerSTARTNUM.asInteger(), 0);
    EXPECT_EQ(FrmLaufMeldung->Anzahl, 0);
    EXPECT_EQ(teilnehmer(), 2);
}

TEST_F(MeldungsTastenTest, F4VerwirftUndEscSchliesst) {
    QTest::keyClick(FrmLaufMeldung->windowHandle(), Qt::Key_F4);
    EXPECT_EQ(FrmLaufMeldung->Anzahl, 1);
    EXPECT_EQ(FrmLaufMeldung->Aktuell, 2); // the next one is shown
    QTest::keyClick(FrmLaufMeldung->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(FrmLaufMeldung->isVisible());
    EXPECT_EQ(FrmLaufMeldung->Anzahl, 1); // closing keeps what is pending
}

// Ctrl+A in the participant window: the import opens with both filters off; the participant it
// made current is current again afterwards, also when the participant filter is back on.
TEST_F(MeldungsTastenTest, AusDemTeilnehmerfenster) {
    FrmLaufMeldung->hide();
    TFrmLaufTeilnehmer* t = FrmLaufTeilnehmer;
    ASSERT_TRUE(t->AnmeldungEinlesen->isEnabled());
    t->cbNichtteilnehmerAusblenden->setChecked(true);
    t->show();
    t->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(t));
    ASSERT_TRUE(DM->TableTeilnehmer->filtered());
    mitDialogen({{QStringLiteral("FrmLaufMeldung"),
                  [](QWidget* w) {
                      EXPECT_FALSE(DM->TableTeilnehmer->filtered());
                      EXPECT_FALSE(DM->TableKategorie->filtered());
                      EXPECT_EQ(FrmLaufMeldung->Aktuell, 1); // still pending from SetUp
                      FrmLaufMeldung->btNew->click(); // "Neu Nina" becomes a participant, the current one
                      EXPECT_EQ(DM->TableTeilnehmerNAME.asString(), QStringLiteral("Neu"));
                      ASSERT_TRUE(QTest::qWaitForWindowActive(w));
                      QTest::keyClick(w->windowHandle(), Qt::Key_Escape);
                  }}},
                [&] { t->AnmeldungEinlesen->trigger(); });
    EXPECT_TRUE(DM->TableTeilnehmer->filtered());
    EXPECT_EQ(DM->TableTeilnehmerNAME.asString(), QStringLiteral("Neu")); // not the first, Muster
    EXPECT_EQ(teilnehmer(), 2);
    t->FensterschliessenClick();
}

// Ctrl+A pressed while the cursor is in the name field, as it nearly always is in the record
// panel: the import opens, the field's text stays as it was, not selected.
TEST_F(MeldungsTastenTest, CtrlAImNamensfeld) {
    FrmLaufMeldung->hide();
    TFrmLaufTeilnehmer* t = FrmLaufTeilnehmer;
    t->show();
    t->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(t));
    t->DBEdit1->setFocus();
    bool geoeffnet = false;
    mitDialogen({{QStringLiteral("FrmLaufMeldung"),
                  [&](QWidget* w) {
                      geoeffnet = true;
                      static_cast<QDialog*>(w)->reject();
                  }}},
                [&] { QTest::keyClick(t->windowHandle(), Qt::Key_A, Qt::ControlModifier); });
    EXPECT_TRUE(geoeffnet);
    EXPECT_FALSE(t->DBEdit1->hasSelectedText());
    t->FensterschliessenClick();
}

} // namespace
