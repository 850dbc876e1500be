// The run-time computation: run-time text and ranking value from finish and start, exact to the
// millisecond, the two words, the report list, and a recomputation that writes nothing.
#include "database/records.h"
#include "database/zeittext.h"
#include "manager/timing/laufzeiten.h"
#include "tests/manager/timing/timingfixture.h"

using namespace laufzeiten;
using namespace timingtest;

namespace {

// Checks how run times are computed from finish and start times, down to the millisecond. Each
// table test fills categories and runners through starten(), lets rechnen() work on the
// participants table, and then reads the run-time text and ranking value by start number, along
// with the count of written records and the list of problems. The computation works on the table's
// current order, filter and cursor, so tests that set these do so after starten() and before
// rechnen(). These two words are handed to the computation as the texts for runners without a
// finish.
const QString KeineZeit = QStringLiteral("keine Zeit");
const QString Aufgegeben = QStringLiteral("aufgegeben");

TEST(LaufzeitText, TenthsAreCutNotRounded) {
    // 45 minutes and 12389 ms are 45:12.389; the 89 ms after the third tenth are dropped.
    EXPECT_EQ(LaufzeitText(45 * 60000 + 12389), QStringLiteral("00:45:12,3"));
    EXPECT_EQ(LaufzeitText(0), QStringLiteral("00:00:00,0"));
    // The last millisecond of a day, 23:59:59.999. Rounding would carry it to 24:00:00,0.
    EXPECT_EQ(LaufzeitText(86399999), QStringLiteral("23:59:59,9"));
}

class Berechnen : public TimingTest {
protected:
    Berechnung rechnen() { return LaufzeitenBerechnen(*m_dm, KeineZeit, Aufgegeben); }
};

TEST_F(Berechnen, RunTimesFromOwnOrCategoryStart) {
    // Runner 1: 10:15:12.389 less 09:30 is 45:12.389. Runner 2 takes the own start 09:31, one
    // minute less, and the category "a" still finds "A". Runner 3 starts at 23:50 and finishes at
    // 00:10, so the finish counts as the next day and gives 20 minutes. Runner 6: 10:45:12.104
    // less 10:00:00.004 is exactly 45:12.100, where a tiny fraction too little would cut the tenth
    // to 0.
    starten(
        {satz({{"CODE", "A"}, {"STARTZEIT", "09:30:00:000"}}),
         satz({{"CODE", "N"}, {"STARTZEIT", "23:50:00:000"}}),
         satz({{"CODE", "M"}, {"STARTZEIT", "00:00:00:000"}}),
         satz({{"CODE", "E"}, {"STARTZEIT", "10:00:00:004"}})},
        {
            laeufer(1, "A", {{"ZIELZEIT", "10:15:12:389"}}),                                // mass start
            laeufer(2, "a", {{"ZIELZEIT", "10:15:12:389"}, {"STARTZEIT", "09:31:00:000"}}), // own start first
            laeufer(3, "N", {{"ZIELZEIT", "00:10:00:000"}}),                                // across midnight
            laeufer(4, "A", {{"ZIELZEIT", "09:30:00:000"}}), // finish equals start
            laeufer(5, "M", {{"ZIELZEIT", "00:42:00:100"}}), // a start at midnight
            laeufer(6, "E", {{"ZIELZEIT", "10:45:12:104"}}), // stepped days would say ,0
            laeufer(7, "A", {{"ZIELZEIT", "10:15:12.389"}}), // point before ms
        });
    const Berechnung b = rechnen();
    EXPECT_TRUE(b.probleme.isEmpty()) << b.probleme.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(b.geschrieben, 7);
    const std::vector<std::pair<int, QString>> erwartet = {
        {1, QStringLiteral("00:45:12,3")}, {2, QStringLiteral("00:44:12,3")},
        {3, QStringLiteral("00:20:00,0")}, {4, QStringLiteral("00:00:00,0")},
        {5, QStringLiteral("00:42:00,1")}, {6, QStringLiteral("00:45:12,1")},
        {7, QStringLiteral("00:45:12,3")},
    };
    for (const auto& [nummer, text] : erwartet)
        EXPECT_EQ(feld(nummer, "LAUFZEIT"), text) << nummer;
    // The ranking value is the run time as a fraction of a day with all milliseconds, not the cut
    // tenths: 2712389 / 86400000, about 0.0314.
    EXPECT_DOUBLE_EQ(laufwert(1), (45 * 60000 + 12389) / 86400000.0);
    // A run time of zero is a real result and gives 0.0, not the value for a missing time.
    EXPECT_EQ(laufwert(4), 0.0);
    EXPECT_DOUBLE_EQ(laufwert(6), (45 * 60000 + 12100) / 86400000.0);
    // The ranking value keeps the order of the run times.
    EXPECT_LT(laufwert(3), laufwert(5));
    // Runner 5 has 42:00.100, runner 2 44:12.389 and runner 6 45:12.100, so the values must rise
    // in that order.
    EXPECT_LT(laufwert(5), laufwert(2));
    EXPECT_LT(laufwert(2), laufwert(6));

    // Nothing changed: nothing is posted again, and the values stay.
    const Berechnung nochmal = rechnen();
    // A record is posted only when its result differs from what is stored, so a second run over
    // the same data counts zero.
    EXPECT_EQ(nochmal.geschrieben, 0);
    EXPECT_EQ(feld(6, "LAUFZEIT"), QStringLiteral("00:45:12,1"));
}

TEST_F(Berechnen, NoFinishGivesTheTwoWordsAndARankingValueThatNeverRanks) {
    // The first two runners carry old results that must be replaced. The last two have a finish
    // but start numbers 0 and -1, which the computation passes over.
    starten(
        {satz({{"CODE", "A"}, {"STARTZEIT", "09:30:00:000"}})},
        {
            laeufer(1, "A", {{"STARTZEIT", "09:31:00:000"}, {"LAUFZEIT", "00:40:00,0"}, {"LAUFWERT", 0.03}}),
            laeufer(2, "A", {{"LAUFZEIT", "00:40:00,0"}, {"LAUFWERT", 0.03}}), // finish removed later
            laeufer(3, "A", {{"ZIELZEIT", "   "}}),                            // three blanks: no finish
            laeufer(0, "A", {{"ZIELZEIT", "10:00:00:000"}, {"LAUFZEIT", "alt"}}),
            laeufer(-1, "A", {{"ZIELZEIT", "10:00:00:000"}, {"LAUFZEIT", "alt"}}),
        });
    rechnen();
    // An own start without a finish means the runner set off, so this word is used. Runner 2 has
    // only the category's start and gets the other one.
    EXPECT_EQ(feld(1, "LAUFZEIT"), Aufgegeben);
    EXPECT_EQ(feld(2, "LAUFZEIT"), KeineZeit);
    EXPECT_EQ(feld(3, "LAUFZEIT"), KeineZeit);
    // The old value 0.03 must go too, or a runner without a finish would keep a place among the
    // ranked ones.
    for (int n : {1, 2, 3})
        EXPECT_EQ(laufwert(n), records::LaufwertFehlt) << n;
    // The text "alt" survives because records with a start number below 1 are not touched, even
    // with a valid finish.
    EXPECT_EQ(feld(0, "LAUFZEIT"), QStringLiteral("alt"));
    EXPECT_EQ(feld(-1, "LAUFZEIT"), QStringLiteral("alt"));
}

TEST_F(Berechnen, AFinishWithoutUsableStartOrWithABadTimeIsReportedAndLosesItsOldRunTime) {
    // One runner for each way to fail: category not in the table (an own start does not help),
    // category without a start, finish with the letter O in place of a zero, category start
    // unreadable, own start unreadable. Runner 5 shows that a bad own start does not fall back to
    // the category's 09:30.
    starten(
        {satz({{"CODE", "A"}, {"STARTZEIT", "09:30:00:000"}}), satz({{"CODE", "B"}, {"STARTZEIT", ""}}),
         satz({{"CODE", "C"}, {"STARTZEIT", "x9:30:00:000"}})},
        {
            laeufer(1, "Z",
                    {{"ZIELZEIT", "10:00:00:000"},
                     {"STARTZEIT", "09:00:00:000"},
                     {"LAUFZEIT", "00:10:00,0"},
                     {"LAUFWERT", 0.007}}), // category missing
            laeufer(2, "B", {{"ZIELZEIT", "10:00:00:000"}, {"LAUFZEIT", "00:10:00,0"}, {"LAUFWERT", 0.007}}),
            laeufer(3, "A", {{"ZIELZEIT", "1O:00:00:000"}, {"LAUFZEIT", "00:10:00,0"}, {"LAUFWERT", 0.007}}),
            laeufer(4, "C", {{"ZIELZEIT", "10:00:00:000"}}),
            laeufer(5, "A", {{"ZIELZEIT", "10:00:00:000"}, {"STARTZEIT", "ab:00:00:000"}}),
            laeufer(6, "A", {{"ZIELZEIT", "10:00:00:000"}}), // after the bad ones: still computed
        });
    const Berechnung b = rechnen();
    EXPECT_EQ(feld(6, "LAUFZEIT"), QStringLiteral("00:30:00,0"));
    // These runners do have a finish, so neither word applies: the text is emptied and the ranking
    // value set to missing, which clears the old 00:10:00,0 and 0.007 of runners 1 to 3.
    for (int n : {1, 2, 3, 4, 5}) {
        EXPECT_EQ(feld(n, "LAUFZEIT"), QString()) << n;
        EXPECT_EQ(laufwert(n), records::LaufwertFehlt) << n;
    }
    // Category problems come first, one line per category with the number of runners affected, and
    // then the lines for single runners. So runner 4's category C stands before runner 3.
    EXPECT_EQ(
        b.probleme,
        (QStringList{
            QStringLiteral("Kategorie Z fehlt in der Tabelle der Kategorien: 1 Teilnehmer mit Zielzeit ohne "
                           "Laufzeit"),
            QStringLiteral("Kategorie B hat keine Startzeit: 1 Teilnehmer mit Zielzeit ohne eigene Startzeit "
                           "haben keine Laufzeit"),
            QStringLiteral(
                "Kategorie C: Startzeit 'x9:30:00:000' ist keine gültige Uhrzeit: 1 Teilnehmer ohne "
                "Laufzeit"),
            QStringLiteral("Startnummer 3 (Muster3 Hans): Zielzeit '1O:00:00:000' ist keine gültige Uhrzeit"),
            QStringLiteral(
                "Startnummer 5 (Muster5 Hans): Startzeit 'ab:00:00:000' ist keine gültige Uhrzeit"),
        }));
}

// The records are read in the file's order, but the problems come in the order the user sees.
TEST_F(Berechnen, ProblemsComeInTheViewsOrderWhateverTheFilesOrder) {
    starten({satz({{"CODE", "A"}, {"STARTZEIT", "09:30:00:000"}})},
            {laeufer(9, "A", {{"ZIELZEIT", "1O:00:00:000"}}), laeufer(5, "A", {{"ZIELZEIT", "10:00:00:000"}}),
             laeufer(3, "A", {{"ZIELZEIT", "10:00:00:000"}, {"STARTZEIT", "ab:00:00:000"}})});
    // The file holds 9, 5, 3, but this index shows 3, 5, 9, and the report has to follow it.
    m_dm->TableTeilnehmer->setIndexName(QStringLiteral("STARTNUM"));
    const Berechnung b = rechnen();
    // Only runner 5 has two usable times: 10:00 less 09:30.
    EXPECT_EQ(b.geschrieben, 1);
    EXPECT_EQ(
        b.probleme,
        (QStringList{
            QStringLiteral(
                "Startnummer 3 (Muster3 Hans): Startzeit 'ab:00:00:000' ist keine gültige Uhrzeit"),
            QStringLiteral("Startnummer 9 (Muster9 Hans): Zielzeit '1O:00:00:000' ist keine gültige Uhrzeit"),
        }));
}

// A category code is the user's text: "%1" or "%2" in it stays as typed in every report line.
TEST_F(Berechnen, CategoryCodesWithPercentSignsAreReportedAsTyped) {
    // With chained QString::arg calls, a code "%2" put in first would be taken for a placeholder
    // by the next call and replaced. The start time "%1:00" tests the same for the second value.
    starten({satz({{"CODE", "%1"}, {"STARTZEIT", ""}}), satz({{"CODE", "%2"}, {"STARTZEIT", "%1:00"}})},
            {laeufer(1, "%1", {{"ZIELZEIT", "10:00:00:000"}}),
             laeufer(2, "%2", {{"ZIELZEIT", "10:00:00:000"}}),
             laeufer(3, "%3", {{"ZIELZEIT", "10:00:00:000"}})});
    // The missing category comes first although its runner is last: category lines are grouped by
    // kind of problem, not by runner.
    EXPECT_EQ(
        rechnen().probleme,
        (QStringList{
            QStringLiteral("Kategorie %3 fehlt in der Tabelle der Kategorien: 1 Teilnehmer mit Zielzeit "
                           "ohne Laufzeit"),
            QStringLiteral("Kategorie %1 hat keine Startzeit: 1 Teilnehmer mit Zielzeit ohne eigene "
                           "Startzeit haben keine Laufzeit"),
            QStringLiteral("Kategorie %2: Startzeit '%1:00' ist keine gültige Uhrzeit: 1 Teilnehmer ohne "
                           "Laufzeit"),
        }));
}

TEST_F(Berechnen, WalksTheCurrentOrderAndFilterAndKeepsTheCurrentRecord) {
    starten({satz({{"CODE", "A"}, {"STARTZEIT", "09:30:00:000"}})},
            {laeufer(1, "A", {{"ZIELZEIT", "10:00:00:000"}}), laeufer(2, "A", {{"ZIELZEIT", "10:10:00:000"}}),
             laeufer(3, "A", {{"ZIELZEIT", "09:50:00:000"}})});
    tbl::Table& t = *m_dm->TableTeilnehmer;
    // The order of the ranking value itself: every post moves the record, each is still walked once.
    t.setIndexName(QStringLiteral("LAUFWERT"));
    t.setFilter(QStringLiteral("STARTNUM <> 2"));
    t.setFiltered(true);
    // The cursor is set away from the first record, so the later comparison shows that the
    // computation really brings it back.
    t.last();
    const tbl::Bookmark vorher = t.bookmark();
    // Runners 1 and 3. Runner 2 is hidden by the filter and keeps its empty run time.
    EXPECT_EQ(rechnen().geschrieben, 2);
    EXPECT_EQ(t.bookmark(), vorher);
    EXPECT_EQ(feld(1, "LAUFZEIT"), QStringLiteral("00:30:00,0"));
    EXPECT_EQ(feld(2, "LAUFZEIT"), QString());
    EXPECT_EQ(feld(3, "LAUFZEIT"), QStringLiteral("00:20:00,0"));
}

TEST_F(Berechnen, AFailedPostPutsTheCursorBackWithNoRecordPending) {
    starten({satz({{"CODE", "A"}, {"STARTZEIT", "09:30:00:000"}})},
            {laeufer(1, "A", {{"ZIELZEIT", "10:00:00:000"}}), laeufer(2, "A", {{"ZIELZEIT", "10:10:00:000"}}),
             laeufer(3, "A", {{"ZIELZEIT", "09:50:00:000"}})});
    tbl::Table& t = *m_dm->TableTeilnehmer;
    t.last();
    const tbl::Bookmark vorher = t.bookmark();
    schreibfehlerNach(t, 1); // the disk fills up after the first participant
    // A write error is thrown to the caller, not turned into a line of the problem list.
    EXPECT_THROW(rechnen(), tbl::TableError);
    // The half-set participant is dropped, not saved by the next move, and the cursor is back.
    EXPECT_EQ(t.state(), tbl::State::Browse);
    EXPECT_EQ(t.bookmark(), vorher);
    // What was posted before the error stays: there is no rollback of runner 1, and runner 2 is
    // left as it was.
    EXPECT_EQ(feld(1, "LAUFZEIT"), QStringLiteral("00:30:00,0"));
    EXPECT_EQ(feld(2, "LAUFZEIT"), QString());

    // Puts normal file access back, so the next run can write again.
    t.setFileAccess(tbl::FileAccess::system());
    t.last();
    // The repeated run picks up where the failed one stopped: runner 1 already holds its result,
    // so only 2 and 3 are written. Runner 2: 10:10 less 09:30 is 40 minutes.
    EXPECT_EQ(rechnen().geschrieben, 2);
    EXPECT_EQ(feld(2, "LAUFZEIT"), QStringLiteral("00:40:00,0"));
}

} // namespace
