// The participant window's rules that need no widget: filter texts, the name rule of closing, the
// typed-number conversion and the checks the grid adds to its fields.
#include "manager/registration/teilnehmerlogik.h"

#include <gtest/gtest.h>

#include <optional>

using namespace teilnehmer;

TEST(TeilnehmerLogik, FiltertexteQuotenUndKleinschreibung) {
    EXPECT_EQ(KategorienFilterText(QStringLiteral("w")), QStringLiteral("SEX = 'w' or SEX = 'u'"));
    EXPECT_EQ(KategorienFilterText(QStringLiteral("M")), QStringLiteral("SEX = 'm' or SEX = 'u'"));
    // An empty sex offers only the categories for all.
    EXPECT_EQ(KategorienFilterText(QString()), QStringLiteral("SEX = '' or SEX = 'u'"));
    // A quote in the value cannot break out of the literal.
    EXPECT_EQ(KategorienFilterText(QStringLiteral("'")), QStringLiteral("SEX = '''' or SEX = 'u'"));
    EXPECT_EQ(TeilnehmerFilterText(), QStringLiteral("STARTNUM >= '0'"));
}

TEST(TeilnehmerLogik, EinNameZaehltErstUeberEinemLeerzeichen) {
    EXPECT_FALSE(NameZaehlt(QString()));
    EXPECT_FALSE(NameZaehlt(QStringLiteral(" ")));
    EXPECT_FALSE(NameZaehlt(QStringLiteral("\t")));
    EXPECT_TRUE(NameZaehlt(QStringLiteral("  x"))); // greater than one blank, byte by byte
    EXPECT_TRUE(NameZaehlt(QStringLiteral("Ä")));
}

TEST(TeilnehmerLogik, GanzeZahlWieDieIntegerUmwandlung) {
    const struct {
        const char* text;
        std::optional<qint32> zahl;
    } faelle[] = {
        {"12", 12},  {"  12", 12}, {"-1", -1},  {"+7", 7},   {"0", 0},    {"2147483647", 2147483647},
        {"12a", {}}, {"", {}},     {"-", {}},   {"1.5", {}}, {"12 ", {}}, {"2147483648", {}},
        {"1e3", {}}, {"٣", {}},    {"- 1", {}},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(GanzeZahl(QString::fromUtf8(f.text)), f.zahl) << f.text;
    EXPECT_EQ(GanzeZahl(QStringLiteral("-2147483648")), std::optional<qint32>(-2147483647 - 1));
}

TEST(TeilnehmerLogik, PrueferDesGitters) {
    // Times: empty means no time; otherwise the time conversion must read it.
    for (const char* gut : {"", "   ", "09:30:00:000", "23:59:59.999", "09:30:00"})
        EXPECT_TRUE(ZeitPruefen(QString::fromUtf8(gut)).isEmpty()) << gut;
    for (const char* schlecht : {"9.30", "xx:yy:zz:000", "25:00:00:000", "morgen"}) {
        const QString m = ZeitPruefen(QString::fromUtf8(schlecht));
        EXPECT_TRUE(m.contains(QStringLiteral("keine gültige Uhrzeit")))
            << schlecht << " " << m.toStdString();
    }
    // Start numbers: whole numbers, negative ones included; empty means none.
    for (const char* gut : {"", "0", "-1", "17", " 17 "})
        EXPECT_TRUE(StartnummerPruefen(QString::fromUtf8(gut)).isEmpty()) << gut;
    for (const char* schlecht : {"12.5", "1,5", "12a", "zwölf"}) {
        const QString m = StartnummerPruefen(QString::fromUtf8(schlecht));
        EXPECT_TRUE(m.contains(QStringLiteral("ganze Zahl"))) << schlecht << " " << m.toStdString();
    }
}
