// The registration windows in the running program: Esc through the key routing closes the
// category selection as cancelled and the duplicate report.
#include "manager/registration/laufdoppeltestartnummer.h"
#include "manager/registration/laufkategorien.h"
#include "manager/registration/laufselectkategorie.h"
#include "manager/shell/laufmain.h"
#include "platform/dbui/dbui.h"
#include "tests/manager/shell/shellfixture.h"

#include <QAction>

#include <QCheckBox>
#include <QTest>

using namespace shelltest;

namespace {

// Runs the started program on prepared category and participant tables and checks what a
// registration window leaves behind when it closes. The fixture writes its rows before starten(),
// so the program opens tables that already hold them. A case hands mitDialogen an answer for a
// named window along with the action that opens it, then reads the widgets and DM. escWennAktiv
// builds the answers that end in Esc, with an optional step run inside the open window first.
QVariantMap kategorie(const char* code, bool drucken) {
    return {{QStringLiteral("CODE"), QString::fromUtf8(code)}, {QStringLiteral("DRUCKEN"), drucken}};
}

// One name fills both NAME and LISTNAME, so the expected report text is the same whichever of the
// two is read.
QVariantMap teilnehmer(const char* name, int nummer) {
    return {{QStringLiteral("NAME"), QString::fromUtf8(name)},
            {QStringLiteral("LISTNAME"), QString::fromUtf8(name)},
            {QStringLiteral("STARTNUM"), nummer}};
}

// Presses Esc as a user does, once the window is the active one.
Antwort escWennAktiv(const QString& dialog, const std::function<void(QWidget*)>& vorher = {}) {
    // vorher is captured by value, because the answer is called after this function has returned.
    return {dialog, [vorher](QWidget* w) {
                if (vorher) vorher(w);
                // A failed ASSERT leaves just this lambda: Esc is then not sent, and the test body
                // goes on.
                ASSERT_TRUE(QTest::qWaitForWindowActive(w));
                // Sent to the QWindow, not the widget, so the key takes the delivery path that
                // passes the program's key routing.
                QTest::keyClick(w->windowHandle(), Qt::Key_Escape);
            }};
}

class RegistrierungStartTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        tabellenAnlegen();
        datensaetzeAnhaengen(pfad(records::KategorienDatei), {kategorie("A", true), kategorie("B", false)});
        // Amsel and Bach share number 4, while Cuno's 5 is unique and must stay out of the report.
        datensaetzeAnhaengen(pfad(records::TeilnehmerDatei),
                             {teilnehmer("Amsel", 4), teilnehmer("Bach", 4), teilnehmer("Cuno", 5)});
        starten();
    }
};

TEST_F(RegistrierungStartTest, EscSchliesstDieAuswahlAlsAbgebrochenMitGespeichertenHaken) {
    // Starts as true, so the false expected below has to come from the call.
    bool bestaetigt = true;
    // Index 1 is category B, stored with DRUCKEN false; A is already true.
    mitDialogen({escWennAktiv(QStringLiteral("FrmSelectKategorie"),
                              [](QWidget*) { FrmSelectKategorie->cbKategorie.at(1)->setChecked(true); })},
                [&] { bestaetigt = kategorienAuswaehlen(QStringLiteral("Kategorien auswählen")); });
    EXPECT_FALSE(bestaetigt);
    EXPECT_TRUE(FrmSelectKategorie->Abgebrochen);
    EXPECT_FALSE(FrmSelectKategorie->isVisible());
    EXPECT_TRUE(DM->AlleKategorien);
    // Cancelling does not take the tick back: B is stored as true.
    EXPECT_TRUE(DM->KategorieWert(DM->KategorieVon(QStringLiteral("B")), QStringLiteral("DRUCKEN")).toBool());
}

TEST_F(RegistrierungStartTest, EscSchliesstDenBerichtDerDoppeltenStartnummern) {
    bool frei = true;
    mitDialogen({escWennAktiv(QStringLiteral("FrmDoppelteStartnummer"))}, [&] {
        frei =
            FrmDoppelteStartnummer->StartnummernPruefen(TFrmDoppelteStartnummer::Anlass::LaufzeitenEinlesen);
    });
    EXPECT_FALSE(frei);
    EXPECT_FALSE(FrmDoppelteStartnummer->isVisible());
    EXPECT_EQ(FrmDoppelteStartnummer->Ergebnis.zeilen(),
              QStringList({QStringLiteral("Startnummer 4 gefunden bei: Amsel und Bach")}));
}

TEST_F(RegistrierungStartTest, KategorienfensterAusDemHauptmenueEscVerwirftDieNeueZeile) {
    ASSERT_TRUE(FrmLaufMain->KategorienErfassen->isEnabled());
    // A new row filled and left: Esc lets the grid cancel it before the close rule looks at it,
    // while "Fenster schliessen" saves it.
    const auto neueZeile = [](const char* code) {
        return [code](QWidget*) {
            FrmLaufKategorien->DBNavigator1->ausfuehren(dbui::DBNavigator::Knopf::Insert);
            dbui::RecordModel* m = FrmLaufKategorien->DBGridKategorie->recordModel();
            // The inserted row is the last one of the model and the code sits in column 0; nothing
            // here posts the row.
            ASSERT_TRUE(m->setData(m->index(m->rowCount() - 1, 0), QString::fromUtf8(code)));
        };
    };
    mitDialogen({escWennAktiv(QStringLiteral("FrmLaufKategorien"), neueZeile("X"))},
                [] { FrmLaufMain->KategorienErfassen->trigger(); });
    EXPECT_FALSE(FrmLaufKategorien->isVisible());
    // KategorieVon gives 0 for a code it does not find, so X was never stored.
    EXPECT_EQ(DM->KategorieVon(QStringLiteral("X")), 0u);
    EXPECT_EQ(DM->TableKategorie->state(), tbl::State::Browse);

    mitDialogen({{QStringLiteral("FrmLaufKategorien"),
                  [&](QWidget* w) {
                      neueZeile("Y")(w);
                      FrmLaufKategorien->Fensterschliessen->trigger();
                  }}},
                [] { FrmLaufMain->KategorienErfassen->trigger(); });
    EXPECT_NE(DM->KategorieVon(QStringLiteral("Y")), 0u);
}

} // namespace
