// The key routing: Esc, Up and Down each act once per key press, pressed as a user does (through
// the window, with ShortcutOverride, propagation and KeyRelease).
#include "manager/printing/laufdiplom.h"
#include "manager/printing/laufstartnummer.h"
#include "manager/registration/laufmemo.h"
#include "manager/registration/laufsuchememotext.h"
#include "manager/shell/laufdatentest.h"
#include "manager/shell/laufinfo.h"
#include "manager/shell/laufmain.h"
#include "manager/shell/tastenverteilung.h"
#include "tests/manager/shell/shellfixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace shelltest;

namespace {

QVariantMap teilnehmer(const char* name, const char* sex) {
    return {{QStringLiteral("NAME"), QString::fromUtf8(name)},
            {QStringLiteral("VORNAME"), QStringLiteral("X")},
            {QStringLiteral("SEX"), QString::fromUtf8(sex)}};
}

// The key goes to the QWindow, not to a widget, so Qt itself finds the receiver through the focus.
// The handle exists once the window has been shown, so aktivieren must run first. One call sends
// both press and release.
void druecken(QWidget* fenster, Qt::Key taste, Qt::KeyboardModifiers mod = Qt::NoModifier) {
    QTest::keyClick(fenster->windowHandle(), taste, mod);
}

// ASSERT_TRUE returns only from this helper: if the window never becomes active, the failure is
// recorded and the calling test still runs on.
void aktivieren(QWidget* w) {
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

class TastenTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        tabellenAnlegen();
        // The sexes alternate in name order, so each step to a neighbour also changes the sex that
        // the category filter has to use.
        datensaetzeAnhaengen(pfad(QStringLiteral("Teilnehmer.DBF")),
                             {teilnehmer("Amsel", "w"), teilnehmer("Bach", "m"), teilnehmer("Cuno", "w"),
                              teilnehmer("Dorn", "m")});
        // One category per sex and none with "u": the filter built for Bach, SEX = 'm' or SEX =
        // 'u', leaves only H1.
        datensaetzeAnhaengen(
            pfad(QStringLiteral("Kategorien.DBF")),
            {{{QStringLiteral("CODE"), QStringLiteral("D1")}, {QStringLiteral("SEX"), QStringLiteral("w")}},
             {{QStringLiteral("CODE"), QStringLiteral("H1")}, {QStringLiteral("SEX"), QStringLiteral("m")}}});
        starten();
        // Name order and the first record give each test the same starting point, Amsel, with
        // Bach, Cuno and Dorn following on Down.
        DM->TableTeilnehmer->setIndexName(QStringLiteral("NAME"));
        DM->TableTeilnehmer->first();

        // A stand-in for the participant window: a window with a multi-line memo that has the
        // focus, registered as the routing's participant window. Its category filter is the
        // participant window's rule (the current participant's sex and "u").
        m_fenster = std::make_unique<QWidget>();
        auto* lay = new QVBoxLayout(m_fenster.get());
        m_memo = new QPlainTextEdit(m_fenster.get());
        lay->addWidget(m_memo);
        FrmLaufMain->Tasten->TeilnehmerFenster(m_fenster.get(), [this] {
            ++m_filterAufrufe;
            // The sex is read when the callback runs, not when it is registered, so the filter
            // follows whichever participant is current at that moment.
            DM->TableKategorie->setFilter(
                QStringLiteral("SEX = '%1' or SEX = 'u'").arg(DM->TableTeilnehmerSEX.asString()));
            DM->TableKategorie->setFiltered(true);
        });
    }
    void TearDown() override {
        // The window goes before the base teardown. The memo is its child and is deleted with it.
        m_fenster.reset();
        ShellTest::TearDown();
    }
    QString name() const { return DM->TableTeilnehmerNAME.asString(); }

    std::unique_ptr<QWidget> m_fenster;
    QPlainTextEdit* m_memo = nullptr;
    int m_filterAufrufe = 0;
};

TEST_F(TastenTest, AbUndAufBewegenGenauEinenTeilnehmer) {
    aktivieren(m_fenster.get());
    // With the focus in the memo, Down and Up would normally be the memo's own cursor keys, so
    // this is where a key could be handled twice.
    m_memo->setFocus();
    ASSERT_EQ(name(), QStringLiteral("Amsel"));

    druecken(m_fenster.get(), Qt::Key_Down);
    EXPECT_EQ(name(), QStringLiteral("Bach"));
    EXPECT_EQ(m_filterAufrufe, 1);
    EXPECT_EQ(DM->TableKategorie->recordCount(), 1); // filtered again by the new sex "m"

    druecken(m_fenster.get(), Qt::Key_Down);
    druecken(m_fenster.get(), Qt::Key_Up);
    EXPECT_EQ(name(), QStringLiteral("Bach"));
    // Down to Cuno and Up back to Bach add one call each to the first: 1 + 2 = 3.
    EXPECT_EQ(m_filterAufrufe, 3);

    // Shift makes no difference; the memo never sees the keys.
    druecken(m_fenster.get(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(name(), QStringLiteral("Cuno"));
    EXPECT_TRUE(m_memo->toPlainText().isEmpty());
    EXPECT_EQ(m_memo->textCursor().position(), 0);
}

TEST_F(TastenTest, AbAmEndeBleibtStehenUndFiltertNeu) {
    aktivieren(m_fenster.get());
    DM->TableTeilnehmer->last();
    // The filter is switched off first, so it can be on at the end only if the callback ran.
    DM->TableKategorie->setFiltered(false);
    druecken(m_fenster.get(), Qt::Key_Down);
    EXPECT_EQ(name(), QStringLiteral("Dorn"));
    // The callback runs for the key press even though Dorn is the last record and the cursor
    // cannot move.
    EXPECT_EQ(m_filterAufrufe, 1);
    EXPECT_TRUE(DM->TableKategorie->filtered());
}

// The participant keys belong to the registered window. Down in the main window neither moves the
// record nor calls the filter.
TEST_F(TastenTest, AbInAnderenFensternUnberuehrt) {
    aktivieren(FrmLaufMain);
    druecken(FrmLaufMain, Qt::Key_Down);
    EXPECT_EQ(name(), QStringLiteral("Amsel"));
    EXPECT_EQ(m_filterAufrufe, 0);
}

// Unlike Shift, Alt takes the key out of the routing, and the participant stays.
TEST_F(TastenTest, AltKombinationenGehenVorbei) {
    aktivieren(m_fenster.get());
    druecken(m_fenster.get(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(name(), QStringLiteral("Amsel"));
}

TEST_F(TastenTest, WaehrendEinBefehlArbeitetBleibtDerTeilnehmerStehen) {
    aktivieren(m_fenster.get());
    {
        // The busy state lasts as long as this object, so the closing brace of the block ends it.
        TFrmLaufMain::Warten warten(FrmLaufMain);
        druecken(m_fenster.get(), Qt::Key_Down);
        EXPECT_EQ(name(), QStringLiteral("Amsel"));
        EXPECT_EQ(m_filterAufrufe, 0);
    }
    druecken(m_fenster.get(), Qt::Key_Down);
    // Bach and not Cuno: the press made during the wait was dropped, not kept and carried out
    // later.
    EXPECT_EQ(name(), QStringLiteral("Bach"));
}

TEST_F(TastenTest, EscSchliesstDasInfofensterEinmal) {
    int geschlossen = 0;
    QObject::connect(FrmLaufInfo, &QDialog::finished, [&] { ++geschlossen; });
    mitDialogen({{QStringLiteral("FrmLaufInfo"),
                  [](QWidget* w) {
                      aktivieren(w);
                      druecken(w, Qt::Key_Escape);
                  }}},
                [] { FrmLaufMain->InfoClick(); });
    EXPECT_FALSE(FrmLaufInfo->isVisible());
    // Visibility alone would not show a second close, because the window is hidden after the
    // first. The count of finished signals does.
    EXPECT_EQ(geschlossen, 1);
}

// The start-number window, the memo tool and the diploma window close on Esc too.
TEST_F(TastenTest, EscSchliesstStartnummernMemoUndDiplomfenster) {
    // The element type is spelled out because the three pointers have different classes and could
    // not be deduced to one.
    for (QWidget* w : std::initializer_list<QWidget*>{FrmLaufStartnummer, FrmLaufMemo, FrmLaufDiplom}) {
        SCOPED_TRACE(w->objectName().toStdString());
        aktivieren(w);
        druecken(w, Qt::Key_Escape);
        EXPECT_FALSE(w->isVisible());
    }
}

TEST_F(TastenTest, EscVerstecktDenDatenTest) {
    FrmLaufDatenTest->Zeigen();
    aktivieren(FrmLaufDatenTest);
    druecken(FrmLaufDatenTest, Qt::Key_Escape);
    EXPECT_FALSE(FrmLaufDatenTest->isVisible());
    // The main window is not in the table.
    aktivieren(FrmLaufMain);
    druecken(FrmLaufMain, Qt::Key_Escape);
    EXPECT_TRUE(FrmLaufMain->isVisible());
}

TEST_F(TastenTest, EscImMemoFilterSchliesstNicht) {
    // Starts as false, so the test also fails if the window's handler never runs.
    bool nachEscOffen = false;
    mitDialogen({{QStringLiteral("FrmSucheMemoText"),
                  [&](QWidget* w) {
                      aktivieren(w);
                      druecken(w, Qt::Key_Escape);
                      nachEscOffen = w->isVisible();
                      // Esc leaves this window open, so the button has to end exec(); otherwise
                      // the call would not return.
                      FrmSucheMemoText->BitBtn1->click();
                  }}},
                [] { FrmSucheMemoText->exec(); });
    EXPECT_TRUE(nachEscOffen);
}

TEST_F(TastenTest, EscUeberEinerMeldungSchliesstNichtsDarunter) {
    // A box over the info window is the active window: the routing closes nothing.
    auto* box = new QDialog(FrmLaufInfo);
    box->setObjectName(QStringLiteral("Meldung"));
    bool infoOffen = false;
    // open() returns at once, unlike exec(), so this handler can finish and the box gets its own
    // handler next.
    mitDialogen({{QStringLiteral("FrmLaufInfo"), [&](QWidget*) { box->open(); }},
                 {QStringLiteral("Meldung"),
                  [&](QWidget* w) {
                      aktivieren(w);
                      druecken(w, Qt::Key_Escape); // the box's own Esc closes the box only
                      infoOffen = FrmLaufInfo->isVisible();
                      // The info window's state is recorded before this close, which lets
                      // InfoClick return.
                      FrmLaufInfo->close();
                  }}},
                [] { FrmLaufMain->InfoClick(); });
    EXPECT_TRUE(infoOffen);
    delete box;
}

TEST_F(TastenTest, FunktionstastenDrueckenNurFreigegebeneKnoepfe) {
    // A stand-in for the registration import window with two of its buttons.
    QWidget meldung;
    auto* lay = new QVBoxLayout(&meldung);
    auto* f2 = new QPushButton(QStringLiteral("neuen Datensatz erzeugen  (F2)"), &meldung);
    auto* f3 = new QPushButton(QStringLiteral("bestehenden Datensatz überschreiben  (F3)"), &meldung);
    auto* edit = new QLineEdit(&meldung);
    lay->addWidget(f2);
    lay->addWidget(f3);
    lay->addWidget(edit);
    // Ties a key to a button for this one window. Pressing the key there should act as a click on
    // that button.
    FrmLaufMain->Tasten->FunktionsTaste(&meldung, Qt::Key_F2, f2);
    FrmLaufMain->Tasten->FunktionsTaste(&meldung, Qt::Key_F3, f3);
    int n2 = 0, n3 = 0;
    QObject::connect(f2, &QPushButton::clicked, [&] { ++n2; });
    QObject::connect(f3, &QPushButton::clicked, [&] { ++n3; });
    aktivieren(&meldung);
    // The focus is in the text field, so a click on a button can come only from the routing and
    // not from the button's own key handling.
    edit->setFocus();

    druecken(&meldung, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(n3, 1);
    druecken(&meldung, Qt::Key_F3, Qt::AltModifier);
    // Still 1: Shift+F3 counted as F3, Alt+F3 did not.
    EXPECT_EQ(n3, 1);
    f2->setEnabled(false);
    druecken(&meldung, Qt::Key_F2);
    EXPECT_EQ(n2, 0);
}

} // namespace
