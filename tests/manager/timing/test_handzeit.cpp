// Processing hand-time lines: the formats of the help text, the bounds, the marks of the list, and
// a list run twice.
#include "database/records.h"
#include "manager/timing/laufzeiten.h"
#include "tests/manager/timing/timingfixture.h"

using namespace laufzeiten;
using namespace timingtest;

namespace {

// Runs hand-time lines straight through HandzeitVerarbeiten and HandzeitListeVerarbeiten, without
// a window, and checks the returned code, the rewritten line and the stored fields. An accepted
// line stores the start 01:00:00:000 and a finish of that start plus the hand time. The list
// function appends a mark to the lines it processes and returns whether all are right. The
// fixture's participants belong to category A, started at 09:30.
class Handzeit : public TimingTest {
protected:
    void SetUp() override {
        TimingTest::SetUp();
        std::vector<Satz> t;
        for (int n = 101; n <= 110; ++n)
            t.push_back(laeufer(n, "A"));
        t.push_back(laeufer(7, "A"));
        // A real record with number 0, so the line "0 4:45" is refused because of its number and
        // not for want of a record.
        t.push_back(laeufer(0, "A"));
        starten({satz({{"CODE", "A"}, {"STARTZEIT", "09:30:00:000"}})}, t);
    }
    // HandzeitVerarbeiten rewrites its argument, so the line is taken by value and handed out
    // through neu when wanted.
    int verarbeiten(QString zeile, QString* neu = nullptr) {
        const int r = HandzeitVerarbeiten(*m_dm, zeile);
        if (neu) *neu = zeile;
        return r;
    }
};

TEST_F(Handzeit, FormatsOfTheHelpText) {
    struct Fall {
        const char* zeile;
        int nummer;
        const char* ziel;
        const char* laufzeit;
        const char* neu;
    };
    // A third digit in the seconds is dropped: 4:456 is read as 4:45. 3:03.78 is stored as :780
    // but shown as ,7, cut and not rounded. 22:59:59.999 is the longest hand time, since from
    // 01:00 it ends at 23:59:59:999.
    const Fall faelle[] = {
        {"101 2:34:23.123", 101, "03:34:23:123", "02:34:23,1", "101 02:34:23,1"},
        {"102 4:45.6", 102, "01:04:45:600", "00:04:45,6", "102 00:04:45,6"},
        {"103 3:03.78", 103, "01:03:03:780", "00:03:03,7", "103 00:03:03,7"},
        {"104 45", 104, "01:00:45:000", "00:00:45,0", "104 00:00:45,0"},
        {"105 4:45,6", 105, "01:04:45:600", "00:04:45,6", "105 00:04:45,6"},
        {"106 4:456", 106, "01:04:45:000", "00:04:45,0", "106 00:04:45,0"},
        {"  107 22:59:59.999 Rest", 107, "23:59:59:999", "22:59:59,9", "107 22:59:59,9"},
        {"007 0:10.5", 7, "01:00:10:500", "00:00:10,5", "7 00:00:10,5"},
    };
    for (const Fall& f : faelle) {
        QString neu;
        ASSERT_EQ(verarbeiten(QString::fromUtf8(f.zeile), &neu), Gespeichert) << f.zeile;
        EXPECT_EQ(neu, QString::fromUtf8(f.neu));
        EXPECT_EQ(feld(f.nummer, "STARTZEIT"), QStringLiteral("01:00:00:000"));
        EXPECT_EQ(feld(f.nummer, "ZIELZEIT"), QString::fromUtf8(f.ziel)) << f.zeile;
        EXPECT_EQ(feld(f.nummer, "LAUFZEIT"), QString::fromUtf8(f.laufzeit)) << f.zeile;
    }
    // A later computation derives the same run time and ranking value from the stored times.
    const double vorher = laufwert(101);
    // (Only the three participants without a hand time get "keine Zeit".)
    EXPECT_EQ(
        LaufzeitenBerechnen(*m_dm, QStringLiteral("keine Zeit"), QStringLiteral("aufgegeben")).geschrieben,
        3);
    EXPECT_EQ(laufwert(101), vorher);
    EXPECT_EQ(feld(101, "LAUFZEIT"), QStringLiteral("02:34:23,1"));
}

TEST_F(Handzeit, BadInputGetsItsMarkAndStoresNothing) {
    // 23:00:00 would end at 24:00. A fourth decimal is an error, unlike the third digit of the
    // seconds. 99999999999 does not fit an int and counts as a typo, while -101 is readable as a
    // number that nobody holds.
    const std::pair<const char*, int> faelle[] = {
        {"101 23:00:00", ZeitFehler},   {"101 1:00.1234", ZeitFehler}, {"101 -1:00:00", ZeitFehler},
        {"101 1:-5:00", ZeitFehler},    {"101 1:60", ZeitFehler},      {"101 1::05", ZeitFehler},
        {"101 0000001:00", ZeitFehler}, {"101 4:45. 6", ZeitFehler},   {"101", Tippfehler},
        {"       ", Tippfehler},        {"1x1 4:45", Tippfehler},      {"99999999999 4:45", Tippfehler},
        {"999 4:45", NichtGefunden},    {"0 4:45", NichtGefunden},     {"-101 4:45", NichtGefunden},
    };
    for (const auto& [zeile, erwartet] : faelle)
        EXPECT_EQ(verarbeiten(QString::fromUtf8(zeile)), erwartet) << zeile;
    EXPECT_EQ(feld(101, "ZIELZEIT"), QString());
    EXPECT_EQ(feld(0, "ZIELZEIT"), QString());
    EXPECT_EQ(laufwert(101), records::LaufwertFehlt);
}

TEST_F(Handzeit, ListMarksEveryLineAndARunAgainStoresEachLineOnce) {
    QStringList liste = {QStringLiteral("101 2:34:23.123"), QStringLiteral("      "),
                         QStringLiteral("999 4:45"), QStringLiteral("102 4:45.6")};
    // One bad line makes the result false, but the lines after it are still processed, as 102
    // shows.
    EXPECT_FALSE(HandzeitListeVerarbeiten(*m_dm, liste));
    EXPECT_EQ(liste, (QStringList{QStringLiteral("101 02:34:23,1  >OK"), QStringLiteral("      "),
                                  QStringLiteral("999 4:45  >Startnummer nicht gefunden"),
                                  QStringLiteral("102 00:04:45,6  >OK")}));
    EXPECT_EQ(feld(101, "ZIELZEIT"), QStringLiteral("03:34:23:123"));

    // The user mends the bad line and runs the list again: the OK lines are not stored again (their
    // rewritten form would lose the milliseconds), and with every line right the list empties.
    liste[2] = QStringLiteral("103 3:03.78  >Startnummer nicht gefunden");
    // True only reports that no line is wrong; the lines are still in the list, so emptying it is
    // left to the caller. The six blanks do not count against it.
    EXPECT_TRUE(HandzeitListeVerarbeiten(*m_dm, liste));
    EXPECT_EQ(liste[2], QStringLiteral("103 00:03:03,7  >OK"));
    EXPECT_EQ(feld(101, "ZIELZEIT"), QStringLiteral("03:34:23:123"));
    EXPECT_EQ(feld(103, "ZIELZEIT"), QStringLiteral("01:03:03:780"));

    // Six blanks are skipped as an empty line, seven are read as an entry without a number.
    QStringList sieben = {QStringLiteral("       ")};
    EXPECT_FALSE(HandzeitListeVerarbeiten(*m_dm, sieben));
    EXPECT_EQ(sieben[0], QStringLiteral("         >Startnummer hat Tippfehler"));
}

TEST_F(Handzeit, CapturedTimesAreNamedButAnEarlierHandEntryIsNot) {
    tbl::Table& t = *m_dm->TableTeilnehmer;
    // erfassteZeiten looks at the table's current record, so 101 has to be located first.
    ASSERT_TRUE(t.locate({QStringLiteral("STARTNUM")}, {101}));
    EXPECT_EQ(erfassteZeiten(*m_dm), QString());
    t.edit();
    m_dm->TableTeilnehmerZIELZEIT.setAsString(QStringLiteral("10:00:00:000"));
    t.post();
    EXPECT_EQ(erfassteZeiten(*m_dm), QStringLiteral("Zielzeit 10:00:00:000"));
    QString zeile = QStringLiteral("101 4:45");
    // Stored without a question although a finish was captured: asking is the caller's business.
    ASSERT_EQ(HandzeitVerarbeiten(*m_dm, zeile), Gespeichert);
    ASSERT_TRUE(t.locate({QStringLiteral("STARTNUM")}, {101}));
    EXPECT_EQ(erfassteZeiten(*m_dm), QString());
    EXPECT_EQ(HandStartnummer(QStringLiteral(" 007")), 7);
    EXPECT_EQ(HandStartnummer(QStringLiteral("-3")), -3);
    EXPECT_EQ(HandStartnummer(QStringLiteral("7a")), std::nullopt);
}

} // namespace
