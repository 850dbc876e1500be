// The shared sheet machinery and the start-number layout's INI section, without tables or windows.
#include "manager/printing/blattlayout.h"
#include "manager/printing/startnummernlayout.h"
#include "platform/ini/inifile.h"
#include "platform/text/fehler.h"
#include "tests/common/tabellen.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks the arithmetic and text conversions that a printed sheet rests on, and the storage of the
// start-number layout. The helpers for positions, colours, fonts, whole numbers and barcodes are
// called directly with literal values, so their tests share no state. The layout tests go through
// a real INI file in a temporary directory: the file is missing or written by hand, layoutLaden
// reads it, and in two of the tests layoutSpeichern writes it back for a comparison of keys and
// bytes. The list from schluesselFolge serves both as the expected key order and as the source of
// a complete input file.
TEST(Seitenmodell, BeispieleUndAbschneidenGegenNull) {
    struct Fall {
        qint64 pw, ph;
        bool zentriert;
        qint64 x, w, erwartet;
    };
    // Left-aligned, X is x * pw / 200, so 20 * 800 / 200 = 80, and the width w plays no part.
    // Centred, it is pw / 2 - w / 2 + (x - 100) * pw / 200, which puts the middle of the text at
    // x; for x = 160 the last term is 60 * 800 / 200 = 240.
    const Fall faelle[] = {
        {800, 0, false, 20, 0, 80},   // left-aligned
        {800, 0, true, 100, 51, 375}, // 400 - 25 + 0
        {800, 0, true, 160, 51, 615}, // 400 - 25 + 240
        {810, 0, true, 99, 0, 401},   // 405 + (-810 / 200 = -4.05, cut to -4)
        {810, 0, false, -1, 0, -4},   // a negative product is cut toward zero as well
        {801, 0, true, 100, 51, 375}, // 801 / 2 and 51 / 2 are cut each by itself
    };
    for (const Fall& f : faelle) {
        const blatt::Seitenmodell m{f.pw, f.ph, f.zentriert};
        EXPECT_EQ(m.PosXInPixel(f.x, f.w), f.erwartet) << f.pw << " " << f.x << " " << f.w;
    }
    // The vertical grid has 290 steps: 25 * 870 / 290 = 75, and -1 gives -3, so positions above
    // the origin are kept and not raised to 0.
    EXPECT_EQ((blatt::Seitenmodell{0, 870, false}.PosYInPixel(25)), 75);
    EXPECT_EQ((blatt::Seitenmodell{0, 870, false}.PosYInPixel(-1)), -3);
}

TEST(Seitenmodell, GrosseWerteLaufenNichtUeber) {
    // A position typed as 2000000000 on a printer 20000 pixels wide: 32-bit products would wrap
    // around to a point on the page.
    const blatt::Seitenmodell m{20000, 30000, false};
    // The product is 40,000,000,000,000 before the division by 200, so the operands must already
    // be 64 bits wide when they are multiplied.
    EXPECT_EQ(m.PosXInPixel(2'000'000'000, 0), 200'000'000'000);
    EXPECT_EQ(m.PosYInPixel(-2'000'000'000), -206'896'551'724);
    const blatt::Seitenmodell z{20000, 30000, true};
    // The three terms are half the page, half the text width and (2,000,000,000 - 100) * 20000 /
    // 200.
    EXPECT_EQ(z.PosXInPixel(2'000'000'000, 2'000'000'000), 10000 - 1'000'000'000 + 199'999'990'000);
}

TEST(Schrift, FarbeUndStilInDerFormDerIniDatei) {
    // Red sits in the lowest byte and blue in the third, the reverse of the usual RRGGBB notation:
    // 16711680 is 255 * 65536 and therefore blue.
    EXPECT_EQ(blatt::farbeAusIni(255), QColor(255, 0, 0));
    EXPECT_EQ(blatt::farbeAusIni(16711680), QColor(0, 0, 255));
    EXPECT_EQ(blatt::farbeFuerIni(QColor(0x12, 0x34, 0x56)), 0x56 * 65536 + 0x34 * 256 + 0x12);

    // 32768 is 128 * 256, a half-bright green, so the round trip also covers the middle byte of
    // the colour.
    blatt::Schrift s{QStringLiteral("Liberation Serif"), 20, 32768, blatt::Fett | blatt::Unterstrichen};
    const blatt::Schrift zurueck = blatt::ausFont(blatt::alsFont(s), blatt::farbeAusIni(s.farbe));
    EXPECT_EQ(zurueck, s);
    // The style is a sum of flags that ends up in the file as a number, so the values of the flags
    // must stay as they are; bold with underline is 5.
    EXPECT_EQ(zurueck.stil, 5);
}

TEST(GanzeZahl, MeldungNenntZeileUndText) {
    EXPECT_EQ(blatt::ganzeZahl(QStringLiteral(" -12"), QStringLiteral("die X-Position"), QStringLiteral("A")),
              -12);
    // A leading space is accepted above, but a trailing one is refused here. The last text
    // consists of digits only and fails because it exceeds 32 bits.
    for (const char* text : {"1,5", "abc", "", "12 ", "99999999999"}) {
        try {
            blatt::ganzeZahl(QString::fromUtf8(text), QStringLiteral("die X-Position"),
                             QStringLiteral("Barcode"));
            // Reached only if no exception came; the loop then goes on with the remaining texts.
            ADD_FAILURE() << text;
        } catch (const plat::Fehler& e) {
            EXPECT_TRUE(
                e.message().startsWith(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(text)))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("X-Position"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("Barcode")));
        }
    }
}

// The 66 keys of the section, in the order they are written.
QStringList schluesselFolge() {
    QStringList k{QStringLiteral("Zentriert"), QStringLiteral("Start"), QStringLiteral("Stop")};
    auto text = [&](int n) {
        for (const char* s : {"FontName", "FontSize", "FontColor", "FontStyle", "PosX", "PosY", "Zeile"})
            k << QString::fromUtf8(s) + QString::number(n);
    };
    for (int n = 0; n <= 5; ++n)
        text(n);
    k << "Caption6"
      << "PosX6"
      << "PosY6"
      << "Wide6"
      << "High6"
      << "Zeile6";
    text(7);
    text(8);
    k << "StartnumKat";
    return k;
}

class StartnummernIni : public ::testing::Test {
protected:
    QString datei() const { return m_dir.filePath(QStringLiteral("Quorvel.INI")); }
    // GoogleTest builds a new fixture for each test, so each one starts with an empty directory,
    // which is removed together with the fixture.
    QTemporaryDir m_dir;
};

TEST_F(StartnummernIni, OhneDateiDieVorgabenUndGespeichertAlle66SchluesselInIhrerFolge) {
    const StartnummernLayout l = layoutLaden(ini::IniFile(datei()));
    EXPECT_EQ(l, StartnummernLayout());
    EXPECT_TRUE(l.zentriert);
    EXPECT_TRUE(l.startnumKat);
    for (const blatt::Zeile& z : l.zeilen)
        EXPECT_TRUE(z.sichtbar);
    EXPECT_EQ(l.zeilen[7].schrift.name, QStringLiteral("Free 3 of 9"));
    EXPECT_EQ(l.zeilen[7].schrift.groesse, 24);
    EXPECT_EQ(l.zeilen[8].posX, QStringLiteral("20"));
    EXPECT_EQ(l.zeilen[2].posY, QStringLiteral("40"));

    ini::IniFile f(datei());
    layoutSpeichern(l, f);
    const QStringList folge = schluesselFolge();
    // Guards the helper itself: a key missing from the expected list would otherwise look like a
    // mistake in the saved section.
    ASSERT_EQ(folge.size(), 66);
    // A new IniFile on the same path reads what was saved, independently of the object f that
    // wrote it.
    EXPECT_EQ(ini::IniFile(datei()).readSection(StartnummernLayout::abschnitt()), folge);
    const QByteArray bytes = testutil::dateiInhalt(datei());
    EXPECT_TRUE(bytes.startsWith("[Startnummer]\r\nZentriert=1\r\nStart=1\r\nStop=10\r\nFontName0=Arial\r\n"
                                 "FontSize0=12\r\nFontColor0=0\r\nFontStyle0=0\r\nPosX0=100\r\nPosY0=90\r\n"
                                 "Zeile0=1\r\n"))
        << bytes.left(200).toStdString();
    EXPECT_TRUE(
        bytes.contains("Caption6=Filename Bilddatei\r\nPosX6=100\r\nPosY6=0\r\nWide6=3000\r\nHigh6=1000\r\n"
                       "Zeile6=1\r\nFontName7=Free 3 of 9\r\nFontSize7=24\r\n"));
    EXPECT_TRUE(bytes.endsWith("Zeile8=1\r\nStartnumKat=1\r\n"));
}

TEST_F(StartnummernIni, LadenUndSpeichernBehaeltDieDateiByteFuerByte) {
    // Every key with a value of its own, the other sections around it.
    QByteArray inhalt = "[Wettkampf]\r\nTitel=Dorflauf\r\n[Startnummer]\r\n";
    // The counter makes the numbers differ from key to key, so values swapped between two keys
    // show up. FontName0 is the fourth key and gets "Schrift 3"; FontSize0 follows with 4 * 7 =
    // 28.
    int i = 0;
    for (const QString& k : schluesselFolge()) {
        QString wert;
        if (k.startsWith(QStringLiteral("FontName")))
            wert = QStringLiteral("Schrift ") + QString::number(i);
        else if (k == QStringLiteral("Caption6"))
            wert = QStringLiteral("C:\\Bilder\\Logo Verein.bmp");
        else if (k.startsWith(QStringLiteral("Zeile")) || k == QStringLiteral("Zentriert") ||
                 k == QStringLiteral("StartnumKat"))
            wert = QString::number(i % 2);
        else if (k.startsWith(QStringLiteral("PosX")))
            wert = QStringLiteral("abc"); // texts are kept as typed
        else
            wert = QString::number(i * 7);
        inhalt += (k + QLatin1Char('=') + wert + QStringLiteral("\r\n")).toLatin1();
        ++i;
    }
    // This section has a Zentriert key too, so a save that ignored section borders would be
    // noticed.
    inhalt += "[Diplom]\r\nZentriert=0\r\n";
    {
        // The inner block destroys the QFile, which flushes and closes it before the layout is
        // loaded from the same path.
        QFile f(datei());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(inhalt);
    }
    const StartnummernLayout l = layoutLaden(ini::IniFile(datei()));
    EXPECT_EQ(l.zeilen[0].schrift.name, QStringLiteral("Schrift 3"));
    EXPECT_EQ(l.zeilen[3].posX, QStringLiteral("abc"));
    EXPECT_EQ(l.caption6, QStringLiteral("C:\\Bilder\\Logo Verein.bmp"));
    ini::IniFile f(datei());
    layoutSpeichern(l, f);
    EXPECT_EQ(testutil::dateiInhalt(datei()), inhalt);
}

TEST_F(StartnummernIni, ZahlenUndSchalterOhneGanzeZahlGebenDieVorgabe) {
    QFile f(datei());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Startnummer]\r\nFontSize3=gross\r\nZeile8=nein\r\nZeile4=0\r\nFontColor1=255\r\nZentriert=7\r\n"
            "PosY2=\r\n");
    // Buffered bytes may reach the disk only on closing, so this has to come before the load.
    f.close();
    const StartnummernLayout l = layoutLaden(ini::IniFile(datei()));
    EXPECT_EQ(l.zeilen[3].schrift.groesse, 12);
    // "nein" is no number, so the switch falls back to its default, on; Zeile4=0 is a valid number
    // and turns its line off.
    EXPECT_TRUE(l.zeilen[8].sichtbar);
    EXPECT_FALSE(l.zeilen[4].sichtbar);
    EXPECT_EQ(blatt::farbeAusIni(l.zeilen[1].schrift.farbe), QColor(Qt::red));
    EXPECT_TRUE(l.zentriert);
    EXPECT_EQ(l.zeilen[2].posY, QString()); // a text is a text, also an empty one
}

TEST(Code39, BalkenVonLibzint) {
    // Three digits plus start and stop make five characters, which leaves no room for a check
    // character.
    const blatt::Barcode c = blatt::code39(QStringLiteral("169"));
    // Five characters with start and stop of 13 modules, gaps of one between them.
    EXPECT_EQ(c.module, 5 * 13 - 1);
    // A Code 39 character consists of five bars with four spaces between them; only the bars are
    // listed.
    EXPECT_EQ(c.balken.size(), 5u * 5u);
    EXPECT_EQ(c.balken.front().x, 0);
    // Code 39 has no '#', and such a text must raise an error instead of yielding a barcode with
    // other content.
    EXPECT_THROW(blatt::code39(QStringLiteral("a#b")), plat::Fehler);
}

} // namespace
