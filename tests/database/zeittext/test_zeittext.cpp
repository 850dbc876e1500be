#include "database/zeittext.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace {

constexpr double MsProTag = 86400000.0;

double sekunde(int h, int m, int s) {
    return ((h * 60 + m) * 60 + s) * 1000.0 / MsProTag;
}

// x after k literal steps of 1e-8.
double schritte(double x, int k) {
    for (int i = 0; i < k; ++i)
        x = x + 1e-8;
    return x;
}

bool gleich(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

QString text(qint64 ms, QChar trenner3 = QLatin1Char(':')) {
    return QStringLiteral("%1:%2:%3%4%5")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(trenner3)
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// Compares the fast conversions with the step loop for each given millisecond, with ':' and with
// '.' before the milliseconds, on all cores. Returns the first difference, or an empty text.
QString vergleiche(const std::vector<qint64>& millisekunden) {
    const unsigned n = std::max(1u, std::thread::hardware_concurrency());
    std::vector<QString> fehler(n);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < n; ++t)
        threads.emplace_back([&, t] {
            for (std::size_t i = t; i < millisekunden.size(); i += n)
                for (QChar tr : {QLatin1Char(':'), QLatin1Char('.')}) {
                    const QString s = text(millisekunden[i], tr);
                    if (!gleich(zeit::ZeitAusText(s), zeit::ZeitAusTextReferenz(s, true)) ||
                        !gleich(zeit::ZeitAusTextErfassung(s), zeit::ZeitAusTextReferenz(s, false))) {
                        fehler[t] = s;
                        return;
                    }
                }
        });
    for (auto& th : threads)
        th.join();
    for (const QString& f : fehler)
        if (!f.isEmpty()) return f;
    return QString();
}

void bereich(std::vector<qint64>& ms, qint64 von, qint64 bis) {
    for (qint64 m = von; m < bis; ++m)
        ms.push_back(m);
}

} // namespace

TEST(ZeitText, FormatsTimeOfDayRoundedToNearestMillisecond) {
    struct Case {
        double x;
        bool punkt;
        const char* text;
    };
    const Case cases[] = {
        {0.0, false, "00:00:00:000"},
        {(sekunde(9, 41, 7) * MsProTag + 52) / MsProTag, false, "09:41:07:052"},
        {(sekunde(9, 41, 7) * MsProTag + 52) / MsProTag, true, "09:41:07.052"},
        {(sekunde(12, 0, 0) * MsProTag + 0.49) / MsProTag, false, "12:00:00:000"},
        {(sekunde(12, 0, 0) * MsProTag + 0.51) / MsProTag, false, "12:00:00:001"},
        {(MsProTag - 1) / MsProTag, false, "23:59:59:999"},
        // Rounding up to a whole day gives the time of day of the rounded value: midnight.
        {(MsProTag - 0.4) / MsProTag, false, "00:00:00:000"},
        // Beyond one day and below zero: the time of day (of the absolute value, as dates have it).
        {1.5, false, "12:00:00:000"},
        {-0.25, false, "06:00:00:000"},
        {-1e-19, false, "00:00:00:000"},
        {std::nan(""), false, "00:00:00:000"},
        // A damaged value whose milliseconds overflow (found by fuzzing): no undefined conversion.
        {1e305, false, "00:00:00:000"},
        {-std::numeric_limits<double>::max(), false, "00:00:00:000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zeit::ZeitText(c.x, c.punkt), QString::fromLatin1(c.text)) << c.text;
}

TEST(ZeitAusText, EdgeCasesWithColon) {
    const double w = sekunde(12, 34, 56);
    // Milliseconds 000: the whole second, no step taken.
    EXPECT_TRUE(gleich(zeit::ZeitAusText(QStringLiteral("12:34:56:000")), w));
    // 789: whole second plus 913 steps, within 0.5 ms below and 0.37 ms above.
    const double x789 = zeit::ZeitAusText(QStringLiteral("12:34:56:789"));
    EXPECT_TRUE(gleich(x789, schritte(w, 913)));
    EXPECT_EQ(zeit::ZeitText(x789), QStringLiteral("12:34:56:789"));
    const double abw = x789 * MsProTag - (w * MsProTag + 789);
    EXPECT_GE(abw, -0.5);
    EXPECT_LE(abw, 0.37);
    // 999: 1156 steps, still within the limit.
    EXPECT_TRUE(gleich(zeit::ZeitAusText(QStringLiteral("12:34:56:999")), schritte(w, 1156)));
    // The last millisecond of the day stays below one day.
    const double spaet = zeit::ZeitAusText(QStringLiteral("23:59:59:999"));
    EXPECT_LT(spaet, 1.0);
    EXPECT_EQ(zeit::ZeitText(spaet), QStringLiteral("23:59:59:999"));
    // No milliseconds, a trailing blank, a short text: 1200 steps taken back, the whole second.
    const double fallback = schritte(w, 1200) - 1.2e-5;
    for (const char* t :
         {"12:34:56", "12:34:56:789 ", "12:34:56:78", "12:34:56:7890", "12:34:56:78x", "12:34:56;789"}) {
        const double x = zeit::ZeitAusText(QString::fromLatin1(t));
        EXPECT_TRUE(gleich(x, fallback)) << t;
        // The 1200 rounded additions and the subtraction leave a few nanoseconds.
        EXPECT_NEAR(x, w, 1e-12) << t;
        EXPECT_EQ(zeit::ZeitText(x), QStringLiteral("12:34:56:000")) << t;
    }
    EXPECT_TRUE(
        gleich(zeit::ZeitAusText(QStringLiteral("12:34")), schritte(sekunde(12, 34, 0), 1200) - 1.2e-5));
}

TEST(ZeitAusText, PointBeforeMillisecondsOnlyInTheManager) {
    const double w = sekunde(12, 34, 56);
    const double manager = zeit::ZeitAusText(QStringLiteral("12:34:56.789"));
    EXPECT_TRUE(gleich(manager, schritte(w, 913)));
    EXPECT_EQ(zeit::ZeitText(manager, true), QStringLiteral("12:34:56.789"));
    EXPECT_TRUE(
        gleich(zeit::ZeitAusTextErfassung(QStringLiteral("12:34:56.789")), schritte(w, 1200) - 1.2e-5));
    EXPECT_TRUE(gleich(zeit::ZeitAusTextErfassung(QStringLiteral("12:34:56:789")), schritte(w, 913)));
    // A point anywhere switches the manager's pattern, so the colon text with a point after it fails.
    EXPECT_TRUE(gleich(zeit::ZeitAusText(QStringLiteral("12:34:56:789.")), schritte(w, 1200) - 1.2e-5));
}

TEST(ZeitAusText, ConversionErrorNamesTheFirstEightCharacters) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"24:00:00:000", "24:00:00"},
        {"ab:cd:ef:ghi", "ab:cd:ef"},
        {"12.34.56.789", "12.34.56"},
        {"9:41:07:052", "9:41:07:"},
        {"12:60:00:000", "12:60:00"},
        {"12:34:60:000", "12:34:60"},
        {"", ""},
        {"   ", "   "},
        {"12 :34:56", "12 :34:5"},
        {"12::34", "12::34"},
        {":12", ":12"},
        {"12:", "12:"},
        {"-1:00:00", "-1:00:00"},
        {"12:3a:56:000", "12:3a:56"},
    };
    for (const Case& c : cases) {
        for (bool manager : {true, false}) {
            try {
                manager ? zeit::ZeitAusText(QString::fromLatin1(c.text))
                        : zeit::ZeitAusTextErfassung(QString::fromLatin1(c.text));
                ADD_FAILURE() << "no error for '" << c.text << "'";
            } catch (const zeit::KonvertierungsFehler& e) {
                EXPECT_EQ(e.message(),
                          QStringLiteral("'%1' ist keine gültige Uhrzeit").arg(QString::fromLatin1(c.shown)));
            }
        }
        EXPECT_THROW(zeit::ZeitAusTextReferenz(QString::fromLatin1(c.text), true),
                     zeit::KonvertierungsFehler);
    }
}

TEST(ZeitAusText, LenientWholeSecondForms) {
    // Blanks before each number and at the end, one-digit parts, omitted minutes or seconds.
    struct Case {
        const char* text;
        double sekunde;
    };
    const Case cases[] = {
        {" 1: 2: 3", sekunde(1, 2, 3)}, {"1:2:3", sekunde(1, 2, 3)},   {"12:34   ", sekunde(12, 34, 0)},
        {"7", sekunde(7, 0, 0)},        {"23:59", sekunde(23, 59, 0)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(zeit::ZeitAusText(QString::fromLatin1(c.text)), c.sekunde, 1e-12) << c.text;
    // A non-canonical start never formats back: the whole second, also with milliseconds after it.
    EXPECT_TRUE(
        gleich(zeit::ZeitAusText(QStringLiteral(" 7:08:09:123")), schritte(sekunde(7, 8, 9), 1200) - 1.2e-5));
}

// The fast conversions give bit for bit the step loop's results.
TEST(ZeitAusText, SameAsStepLoopForEveryMillisecondOfAnHour) {
    // 11:00 to 12:00 holds the step over the binade boundary at 0.5 (12:00:00) in its last second.
    std::vector<qint64> ms;
    bereich(ms, 11 * 3600000LL, 12 * 3600000LL);
    EXPECT_EQ(vergleiche(ms), QString());
}

TEST(ZeitAusText, SameAsStepLoopAroundBinadeBoundariesAndMidnight) {
    // The first seconds after midnight (tiny values, many binades), the seconds just below each
    // power of two of the day fraction, the last second of the day, and random milliseconds.
    std::vector<qint64> ms;
    bereich(ms, 0, 20000);
    for (int p = 2; p <= 12; ++p) {
        const qint64 grenze = static_cast<qint64>(std::ceil(MsProTag / (1 << p) / 1000.0)) * 1000;
        bereich(ms, grenze - 3000, grenze + 1000);
    }
    bereich(ms, 86399000, 86400000);
    QRandomGenerator rng(4711);
    for (int i = 0; i < 20000; ++i)
        ms.push_back(rng.bounded(86400000));
    EXPECT_EQ(vergleiche(ms), QString());
}

TEST(ZeitAusText, SameAsStepLoopForMalformedTexts) {
    for (const char* t :
         {"12:34:56", "12:34", "12:34:56:789 ", " 1: 2: 3:456", "01:02:03:456", "1:2:3", "00:00:00",
          "00:00:00:000", "00:00:00:001", "23:59:59", "12:34:56.78.", "12:34:56.7x9"}) {
        const QString s = QString::fromLatin1(t);
        EXPECT_TRUE(gleich(zeit::ZeitAusText(s), zeit::ZeitAusTextReferenz(s, true))) << t;
        EXPECT_TRUE(gleich(zeit::ZeitAusTextErfassung(s), zeit::ZeitAusTextReferenz(s, false))) << t;
    }
}

// The exact reading names the same millisecond that the stepped conversion formats back to, for
// every millisecond of the first seconds and a spread over the day, with both separators, and the whole
// second where that has no match.
TEST(MillisekundenAusText, SameMillisecondAsTheConversionFormatsBackTo) {
    for (qint64 ms = 0; ms < 86400000; ms += ms < 3000 ? 1 : 331) {
        for (QChar tr : {QLatin1Char(':'), QLatin1Char('.')}) {
            const QString s = text(ms, tr);
            ASSERT_EQ(zeit::MillisekundenAusText(s), ms) << s.toStdString();
        }
    }
    EXPECT_EQ(zeit::MillisekundenAusText(QStringLiteral("12:34:56")), (12 * 3600 + 34 * 60 + 56) * 1000);
    EXPECT_EQ(zeit::MillisekundenAusText(QStringLiteral("12:34:56:789 ")), (12 * 3600 + 34 * 60 + 56) * 1000);
    EXPECT_THROW(zeit::MillisekundenAusText(QStringLiteral("24:00:00:000")), zeit::KonvertierungsFehler);
    // Start 10:00:00:004, finish 10:45:12:104: the difference of the stepped day fractions falls a
    // hair below 45:12.100 and shows the tenth 0; whole milliseconds give 1.
    const qint64 d = zeit::MillisekundenAusText(QStringLiteral("10:45:12:104")) -
                     zeit::MillisekundenAusText(QStringLiteral("10:00:00:004"));
    EXPECT_EQ(d, 45 * 60000 + 12100);
    const double gestuft =
        zeit::ZeitAusText(QStringLiteral("10:45:12:104")) - zeit::ZeitAusText(QStringLiteral("10:00:00:004"));
    EXPECT_EQ(zeit::ZeitText(gestuft).mid(9, 1), QStringLiteral("0"))
        << zeit::ZeitText(gestuft).toStdString();
}
