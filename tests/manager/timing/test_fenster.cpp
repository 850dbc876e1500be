// The two windows driven as a user does: the hand entry in both modes, and the keys and the
// close box of the correction window.
#include "manager/timing/laufhandeingabe.h"
#include "manager/timing/laufzieleinlauf.h"
#include "tests/manager/timing/timingfixture.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace timingtest;

namespace {

// Plays a user at the hand entry window with simulated keys and clicks, then checks what reached
// the record, the labels, the focus and the collected messages. Participant 101 starts with a run
// time but no finish, 102 with a captured finish as well. Single entries go through tippen, number
// first and then time; list lines go into the memo and wait for its button. The last test also
// opens the correction window.
class Handeingabe : public TimingTest {
protected:
    void SetUp() override {
        TimingTest::SetUp();
        starten({satz({{"CODE", "A"}, {"STARTZEIT", "09:30:00:000"}})},
                {laeufer(101, "A", {{"LAUFZEIT", "00:45:12,3"}, {"LAUFWERT", 0.0314}}),
                 laeufer(102, "A",
                         {{"ZIELZEIT", "10:15:12:389"}, {"LAUFZEIT", "00:45:12,3"}, {"LAUFWERT", 0.0314}})});
        m_fenster = std::make_unique<TFrmLaufHandeingabe>();
        m_fenster->show();
        m_fenster->activateWindow();
        // The tests check hasFocus(), which needs an active window. A failure here is fatal and
        // skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_fenster.get()));
    }
    void TearDown() override {
        m_fenster.reset();
        TimingTest::TearDown();
    }
    void tippen(QLineEdit* feld, const QString& text) {
        // Taking the focus also makes the other field lose it, and leaving the number field sets
        // off the lookup. The keys add to text already in the field.
        feld->setFocus();
        QTest::keyClicks(feld, text);
        QTest::keyClick(feld, Qt::Key_Return);
    }
    std::unique_ptr<TFrmLaufHandeingabe> m_fenster;
};

TEST_F(Handeingabe, NumberEnterTimeEnterStoresAndTheLookupFillsNoTime) {
    TFrmLaufHandeingabe& f = *m_fenster;
    EXPECT_TRUE(f.PanelEinzeleingabe->isVisible());
    EXPECT_FALSE(f.PanelListe->isVisible());
    tippen(f.edStartnummer, QStringLiteral("101"));
    EXPECT_EQ(f.lbName->text(), QStringLiteral("Muster101 Hans"));
    EXPECT_EQ(f.lbBisher->text(), QStringLiteral("bisherige Laufzeit: 00:45:12,3"));
    // The run time held so far is not put into the time field: a second Enter stores nothing.
    EXPECT_EQ(f.edLaufzeit->text(), QString());
    EXPECT_TRUE(f.edLaufzeit->hasFocus());
    QTest::keyClick(f.edLaufzeit, Qt::Key_Return);
    EXPECT_EQ(feld(101, "ZIELZEIT"), QString());

    tippen(f.edLaufzeit, QStringLiteral("2:34:23.123"));
    // A hand time is stored with the fixed start 01:00:00:000, not the category's 09:30:
    // 01:00:00:000 + 2:34:23.123 gives 03:34:23:123.
    EXPECT_EQ(feld(101, "ZIELZEIT"), QStringLiteral("03:34:23:123"));
    // Cut to tenths: ,123 becomes ,1.
    EXPECT_EQ(feld(101, "LAUFZEIT"), QStringLiteral("02:34:23,1"));
    EXPECT_EQ(f.edStartnummer->text(), QString());
    EXPECT_EQ(f.lbName->text(), QString());
    EXPECT_TRUE(f.edStartnummer->hasFocus());
    EXPECT_TRUE(m_meldungen.empty());
    EXPECT_EQ(m_dm->TableTeilnehmer->indexName(), QStringLiteral("LISTNAME"));
}

TEST_F(Handeingabe, CapturedTimesAreReplacedOnlyAfterYes) {
    TFrmLaufHandeingabe& f = *m_fenster;
    m_antwort = ui::Answer::No;
    tippen(f.edStartnummer, QStringLiteral("102"));
    tippen(f.edLaufzeit, QStringLiteral("4:45.6"));
    ASSERT_EQ(m_meldungen.size(), 1u);
    // Only the finish is named as captured; the run time that 102 also holds is not.
    EXPECT_EQ(m_meldungen[0].text,
              QStringLiteral("Der Teilnehmer Muster102 Hans mit der Startnummer 102 hat bereits "
                             "erfasste Zeiten (Zielzeit 10:15:12:389).\rSollen sie durch die "
                             "Handzeit 4:45.6 ersetzt werden?"));
    EXPECT_EQ(feld(102, "ZIELZEIT"), QStringLiteral("10:15:12:389"));

    m_antwort = ui::Answer::Yes;
    // setText replaces whatever the refused entry left in the fields, where tippen would add to
    // it.
    f.edStartnummer->setText(QStringLiteral("102"));
    f.edLaufzeit->setText(QStringLiteral("4:45.6"));
    f.btEinzelzeit->click();
    EXPECT_EQ(feld(102, "ZIELZEIT"), QStringLiteral("01:04:45:600"));
    // Start and finish change together; against 09:30 the new finish would lie before the start.
    EXPECT_EQ(feld(102, "STARTZEIT"), QStringLiteral("01:00:00:000"));
}

TEST_F(Handeingabe, MarksInSingleEntryAndNoUnhandledErrorForATypo) {
    TFrmLaufHandeingabe& f = *m_fenster;
    tippen(f.edStartnummer, QStringLiteral("1x1"));
    EXPECT_TRUE(f.lbFehlermeldung->isVisible());
    EXPECT_EQ(f.lbFehlermeldung->text(), QStringLiteral("Startnummer hat Tippfehler"));
    EXPECT_TRUE(m_meldungen.empty());

    f.edStartnummer->setText(QStringLiteral("101"));
    // Just past the limit: 01:00:00:000 + 23:00:00 would be 24:00, outside the day.
    f.edLaufzeit->setText(QStringLiteral("23:00:00"));
    f.btEinzelzeit->click();
    EXPECT_EQ(f.lbFehlermeldung->text(), QStringLiteral("Zeiteingabe hat Fehler"));
    EXPECT_TRUE(f.edLaufzeit->hasFocus());

    // Leaving the field with a number nobody holds: the box, then empty fields again.
    f.edStartnummer->setText(QStringLiteral("999"));
    // click() does not move the focus, and the time field had it. The number field must hold it
    // first, so that the next line counts as leaving it.
    f.edStartnummer->setFocus();
    f.edLaufzeit->setFocus();
    ASSERT_FALSE(m_meldungen.empty());
    EXPECT_EQ(m_meldungen.back().text, QStringLiteral("Die Startnummer 999 kann nicht gefunden werden."));
    EXPECT_TRUE(f.edStartnummer->hasFocus());
    EXPECT_EQ(f.edStartnummer->text(), QString());
    EXPECT_EQ(f.edLaufzeit->text(), QString());
    EXPECT_FALSE(f.lbFehlermeldung->isVisible()); // the earlier "Zeiteingabe hat Fehler" is gone
}

TEST_F(Handeingabe, ListModeMarksLinesAndEmptiesTheListWhenAllAreRight) {
    TFrmLaufHandeingabe& f = *m_fenster;
    f.EingabemodusGruppe->button(1)->click();
    EXPECT_TRUE(f.PanelListe->isVisible());
    EXPECT_FALSE(f.PanelEinzeleingabe->isVisible());
    EXPECT_TRUE(f.MemoHandzeiten->hasFocus());
    EXPECT_FALSE(f.btEinzelzeit->isDefault());
    QTest::keyClicks(f.MemoHandzeiten, QStringLiteral("101 2:34:23.123"));
    QTest::keyClick(f.MemoHandzeiten, Qt::Key_Return); // a new line, nothing pressed
    QTest::keyClicks(f.MemoHandzeiten, QStringLiteral("103 4:45"));
    EXPECT_EQ(feld(101, "ZIELZEIT"), QString());
    // 103 is not among the participants, so its line gets the reason. The right line is stored all
    // the same.
    f.btHandzeitenVerarbeiten->click();
    EXPECT_EQ(f.MemoHandzeiten->toPlainText(),
              QStringLiteral("101 02:34:23,1  >OK\n103 4:45  >Startnummer nicht gefunden"));
    // Stands for the user's correction: the bad line is replaced, the line marked >OK stays.
    // Storing that one again from 02:34:23,1 would turn the finish into 03:34:23:100.
    f.MemoHandzeiten->setPlainText(QStringLiteral("101 02:34:23,1  >OK\n102 4:45"));
    f.btHandzeitenVerarbeiten->click();
    EXPECT_EQ(f.MemoHandzeiten->toPlainText(), QString());
    EXPECT_EQ(feld(101, "ZIELZEIT"), QStringLiteral("03:34:23:123")); // stored once, milliseconds kept
    EXPECT_EQ(feld(102, "LAUFZEIT"), QStringLiteral("00:04:45,0"));
}

TEST_F(Handeingabe, EscClosesNeitherWindowAndTheCloseBoxLeavesTheReviewNotAccepted) {
    QTest::keyClick(m_fenster.get(), Qt::Key_Escape);
    EXPECT_TRUE(m_fenster->isVisible());
    m_fenster->FensterSchliessen->trigger();
    EXPECT_FALSE(m_fenster->isVisible());

    TFrmLaufZieleinlauf z;
    z.ZeilenSetzen({QStringLiteral("7   ;10:00:00:000")});
    z.show();
    z.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&z));
    EXPECT_EQ(z.MemoZieleinlauf->font().family(), QStringLiteral("Courier New"));
    // family() returns the name asked for, even if that font is not installed. QFontInfo describes
    // the font really used, and only a fixed pitch keeps the padded semicolons in one column.
    EXPECT_TRUE(QFontInfo(z.MemoZieleinlauf->font()).fixedPitch());
    QTest::keyClick(&z, Qt::Key_Escape);
    EXPECT_TRUE(z.isVisible());
    z.close();
    // Closing without accepting leaves the flag false, which tells the caller that the lines were
    // not taken over.
    EXPECT_FALSE(z.Uebernommen);
}

} // namespace
