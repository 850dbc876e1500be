// Diplomas printed into a PDF and read back: the texts of the lines, their places on the 200 x 290
// grid, the picture under the texts, the ranks (only finishers rank, equal times, ranges), the
// single diploma whatever the category filter, and the INI section through a load and a save.
#include "database/laufdatamodul.h"
#include "platform/ini/inifile.h"
#include "platform/table/table.h"
#include "platform/text/fehler.h"
#include "tests/common/testutil.h"
#include "tests/manager/printing/diplomfixture.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace diplomtest {
namespace {

using diplom::Auswahl;
using diplom::DiplomDaten;
using diplom::DiplomLayout;

DiplomDaten damen(qint32 rang, const char* laufzeit = "00:45:12,3") {
    DiplomDaten d;
    d.vorname = QStringLiteral("Clara");
    d.name = QStringLiteral("Christen");
    d.kategorie = QStringLiteral("D1");
    d.kategorieName = QStringLiteral("Damen 1");
    d.rang = rang;
    d.laufzeit = QString::fromUtf8(laufzeit);
    return d;
}

Auswahl nachRang(qint32 von, qint32 bis) {
    Auswahl a;
    a.bereich = {von, bis};
    return a;
}

Auswahl einzeln(qint32 nummer) {
    Auswahl a;
    a.einzel = true;
    a.startnummer = nummer;
    return a;
}

// --- texts and places ----------------------------------------------------------------------------

class Diplom : public DiplomTest {};

TEST_F(Diplom, TexteDerZeilenAufDemRasterLinksbuendig) {
    standardStart();
    DiplomLayout l; // the defaults: every line at X 10, Y 0, 20, ..., 120, left-aligned
    l.zeilen[DiplomLayout::BildZeile].sichtbar = false;
    const pdfwords::Pdf pdf = drucken(l, {damen(3)});
    ASSERT_EQ(pdf.pages, 1);
    const char* texte[] = {"TV Beispiel",
                           "Dorflauf Quorvel",
                           "12. Mai 2024",
                           "Clara Christen",
                           "hat in der Kategorie D1, Damen 1",
                           "den 3. Rang belegt",
                           "mit einer Laufzeit von 00:45:12,3"};
    for (int k = 0; k < DiplomLayout::TextZeilen; ++k) {
        SCOPED_TRACE(texte[k]);
        const auto w = pdf.findPhrase(QString::fromUtf8(texte[k]), 0);
        ASSERT_TRUE(w);
        // The left edge within the first glyph's side bearing, the top within the font's leading.
        EXPECT_NEAR(w->xMin, xMm(10), 0.6);
        EXPECT_NEAR(w->yMin, yMm(20 * k), 1.0);
    }
    EXPECT_EQ(pdf.lines(0).size(), 7);
}

TEST_F(Diplom, RangOhneNullenUndLeererVorname) {
    standardStart();
    DiplomDaten d = damen(12);
    d.vorname.clear();
    EXPECT_EQ(diplom::zeilenText(5, kopf(), d), QStringLiteral("den 12. Rang belegt"));
    EXPECT_EQ(diplom::zeilenText(3, kopf(), d), QStringLiteral(" Christen"));
    // Without a rank (a single diploma of a runner without a run time) line 5 prints nothing.
    EXPECT_EQ(diplom::zeilenText(5, kopf(), damen(0, "keine Zeit")), QString());
    EXPECT_EQ(diplom::zeilenText(6, kopf(), damen(0, "keine Zeit")),
              QStringLiteral("mit einer Laufzeit von keine Zeit"));
}

TEST_F(Diplom, ZentriertStehtDieMitteBeiPosX) {
    standardStart();
    DiplomLayout l = leeresLayout();
    l.zentriert = true;
    const struct {
        int k, x, y;
        const char* text;
    } zeilen[] = {{1, 100, 30, "Dorflauf Quorvel"},
                  {5, 60, 150, "den 3. Rang belegt"},
                  {6, 150, 250, "mit einer Laufzeit von 00:45:12,3"}};
    for (const auto& z : zeilen) {
        l.zeilen[z.k].sichtbar = true;
        l.zeilen[z.k].posX = QString::number(z.x);
        l.zeilen[z.k].posY = QString::number(z.y);
    }
    const pdfwords::Pdf pdf = drucken(l, {damen(3)});
    for (const auto& z : zeilen) {
        SCOPED_TRACE(z.text);
        const auto w = pdf.findPhrase(QString::fromUtf8(z.text), 0);
        ASSERT_TRUE(w);
        const double breite = w->xMax - w->xMin;
        EXPECT_NEAR((w->xMin + w->xMax) / 2, xMm(z.x, breite, true) + breite / 2, 0.8);
        EXPECT_NEAR(w->yMin, yMm(z.y), 1.0);
    }
    // X 100 is the middle of the printable width.
    const auto titel = pdf.findPhrase(QStringLiteral("Dorflauf Quorvel"), 0);
    EXPECT_NEAR((titel->xMin + titel->xMax) / 2, 105.0, 0.8);
}

TEST_F(Diplom, BildLiegtGestrecktUnterDenTexten) {
    standardStart();
    DiplomLayout l = leeresLayout();
    // The picture: 2400 x 2400 printer pixels (50.8 mm at 1200 dpi) at X 20, Y 29.
    l.zeilen[DiplomLayout::BildZeile] = {true, QStringLiteral("20"), QStringLiteral("29"), {}};
    l.wide7 = QStringLiteral("2400");
    l.high7 = QStringLiteral("2400");
    // Line 3 on the picture's middle, drawn after it on a white cell.
    l.zeilen[3].sichtbar = true;
    l.zeilen[3].posX = QStringLiteral("30");
    l.zeilen[3].posY = QStringLiteral("40");
    QImage bild(4, 4, QImage::Format_RGB32);
    bild.fill(Qt::red);
    const pdfwords::Pdf pdf = drucken(l, {damen(3)}, bild);
    ASSERT_TRUE(pdf.findPhrase(QStringLiteral("Clara Christen"), 0));

    // The page as an image at 100 dpi, to look at where the red lies.
    int rc = -1;
    testutil::run(
        QStringLiteral("pdftoppm -r 100 -png -singlefile '%1' '%2'").arg(pfad("diplome.pdf"), pfad("seite")),
        &rc);
    ASSERT_EQ(rc, 0);
    const QImage seite(pfad("seite.png"));
    ASSERT_FALSE(seite.isNull());
    auto punkt = [&](double xmm, double ymm) {
        return seite.pixelColor(int(xmm / 25.4 * 100), int(ymm / 25.4 * 100));
    };
    const double links = xMm(20), oben = yMm(29), seiteMm = 2400 / 1200.0 * 25.4;
    EXPECT_EQ(punkt(links + 3, oben + 3), QColor(Qt::red));
    EXPECT_EQ(punkt(links + seiteMm - 3, oben + seiteMm - 3), QColor(Qt::red));
    EXPECT_EQ(punkt(links - 3, oben + 3), QColor(Qt::white));
    EXPECT_EQ(punkt(links + seiteMm + 3, oben + 3), QColor(Qt::white));
    // The text's white cell covers the picture: just right of the name's last letter stays red,
    // inside the cell above the letters' tops it is white.
    const auto name = pdf.findPhrase(QStringLiteral("Clara Christen"), 0);
    EXPECT_EQ(punkt(name->xMin + 1, yMm(40) + 0.3), QColor(Qt::white));
    EXPECT_EQ(punkt(name->xMax + 2, yMm(40) + 2), QColor(Qt::red));
}

TEST_F(Diplom, BildZeileOhneBildDrucktNurDieTexte) {
    standardStart();
    DiplomLayout l; // every line ticked, no picture loaded
    const pdfwords::Pdf pdf = drucken(l, {damen(1)});
    EXPECT_EQ(pdf.pages, 1);
    EXPECT_EQ(pdf.lines(0).size(), 7);
}

TEST_F(Diplom, FalscheZahlenWerdenVorDemDruckGemeldet) {
    standardStart();
    struct Fall {
        const char* was;
        std::function<void(DiplomLayout&)> aendern;
        const char* text;
    };
    const Fall faelle[] = {
        {"X", [](DiplomLayout& l) { l.zeilen[4].posX = QStringLiteral("abc"); },
         "'abc' ist kein gültiger Integerwert"},
        {"Y", [](DiplomLayout& l) { l.zeilen[0].posY = QStringLiteral("1.5"); },
         "'1.5' ist kein gültiger Integerwert"},
        {"Breite", [](DiplomLayout& l) { l.wide7 = QStringLiteral("breit"); },
         "'breit' ist kein gültiger Integerwert"},
        {"Hoehe", [](DiplomLayout& l) { l.high7 = QString(); }, "'' ist kein gültiger Integerwert"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        DiplomLayout l;
        f.aendern(l);
        try {
            diplom::druckLayout(l, {});
            ADD_FAILURE() << "no error";
        } catch (const plat::Fehler& e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(f.text))) << e.message().toStdString();
        }
    }
    // An unticked line's text is never used, so it is never refused.
    DiplomLayout l;
    l.zeilen[2].posX = QStringLiteral("abc");
    l.zeilen[2].sichtbar = false;
    EXPECT_NO_THROW(diplom::druckLayout(l, {}));
    EXPECT_THROW(diplom::bereich(QStringLiteral("1"), QStringLiteral("drei")), plat::Fehler);
}

TEST_F(Diplom, AlleDiplomeEinAuftragEineSeiteJe) {
    standardStart();
    DiplomLayout l = leeresLayout();
    l.zeilen[3].sichtbar = true;
    const std::vector<DiplomDaten> liste = diplom::diplome(*DM, nachRang(1, 10));
    ASSERT_EQ(liste.size(), 4u);
    const pdfwords::Pdf pdf = drucken(l, liste);
    ASSERT_EQ(pdf.pages, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pdf.pageText(i),
                  liste[std::size_t(i)].vorname + QLatin1Char(' ') + liste[std::size_t(i)].name);
    // No diplomas: no job is begun, no file written.
    drucken(l, {}, {}, QStringLiteral("leer.pdf"));
    EXPECT_FALSE(QFile::exists(pfad("leer.pdf")));
}

// --- ranks ---------------------------------------------------------------------------------------

class Raenge : public DiplomTest {
protected:
    void SetUp() override {
        DiplomTest::SetUp();
        standardStart();
    }
};

TEST_F(Raenge, NurWerImZielIstNimmtEinenRang) {
    // D1 in LAUFWERT order: Frieda (no number), Anna, Berta (gave up), Clara and Dora (equal
    // times, Dora's code in small letters), Erika (keine Zeit); H1: Ivo (blank run time) before Hans.
    const std::vector<DiplomDaten> liste = diplom::diplome(*DM, nachRang(1, 3));
    const QStringList n = namenUndRang(liste);
    ASSERT_EQ(n.size(), 4) << n.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(n[0], QStringLiteral("Anna Amrein 1"));
    // The second-fastest gave up: the next finisher is second, no rank is left empty.
    EXPECT_EQ(QStringList({n[1], n[2]}).filter(QStringLiteral(" 2")).size(), 1);
    // Equal times take consecutive ranks, in the order of the index.
    QStringList gleich = {n[1].chopped(2), n[2].chopped(2)};
    gleich.sort();
    EXPECT_EQ(gleich, QStringList({QStringLiteral("Clara Christen"), QStringLiteral("Dora Dubach")}));
    EXPECT_TRUE(n[1].endsWith(QStringLiteral(" 2")) && n[2].endsWith(QStringLiteral(" 3")));
    EXPECT_EQ(liste[1].laufzeit, liste[2].laufzeit);
    // H1: Ivo's blank run time takes no rank; Hans is first. K is not selected.
    EXPECT_EQ(n[3], QStringLiteral("Hans Huber 1"));
    // The category name is the participant's own, also for the code in small letters.
    for (const DiplomDaten& d : liste)
        EXPECT_EQ(d.kategorieName, d.kategorie.toUpper() == QStringLiteral("D1")
                                       ? QStringLiteral("Damen 1")
                                       : QStringLiteral("Herren 1"));
}

TEST_F(Raenge, BereicheUndAuswahl) {
    const struct {
        qint32 von, bis;
        const char* erwartet;
    } faelle[] = {
        {2, 2, "2"},    // a range in the middle of a category
        {3, 10, "3"},   // only D1 has a third finisher
        {3, 2, ""},     // start above end: nothing
        {4, 9999, ""},  // beyond the last finisher; "keine Zeit" never gets one
        {-5, 1, "1 1"}, // the winners of D1 and H1
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(std::to_string(f.von) + ".." + std::to_string(f.bis));
        QStringList raenge;
        for (const DiplomDaten& d : diplom::diplome(*DM, nachRang(f.von, f.bis)))
            raenge << QString::number(d.rang);
        EXPECT_EQ(raenge.join(QLatin1Char(' ')), QString::fromUtf8(f.erwartet));
    }
}

TEST_F(Raenge, DiplomUndTabelleStehenWieVorher) {
    tbl::Table& t = *DM->TableTeilnehmer;
    t.setIndexName(QStringLiteral("LISTNAME"));
    t.setFilter(QStringLiteral("STARTNUM > '2'"));
    t.setFiltered(true);
    t.next();
    const tbl::Bookmark b = t.bookmark();
    diplom::diplome(*DM, nachRang(1, 3));
    EXPECT_EQ(t.indexName(), QStringLiteral("LISTNAME"));
    EXPECT_TRUE(t.filtered());
    EXPECT_EQ(t.filter(), QStringLiteral("STARTNUM > '2'"));
    EXPECT_EQ(t.bookmark(), b);
}

TEST_F(Raenge, EinzelnesDiplomUeberallGefunden) {
    // The category table filtered as the participant window leaves it for a man: D1 hidden.
    tbl::Table& k = *DM->TableKategorie;
    k.setFilter(QStringLiteral("CODE = 'H1'"));
    k.setFiltered(true);
    EXPECT_EQ(namenUndRang(diplom::diplome(*DM, einzeln(4))), QStringList({QStringLiteral("Dora Dubach 3")}));
    // A category that is not selected, and a runner without a run time: printed, without a rank.
    EXPECT_EQ(namenUndRang(diplom::diplome(*DM, einzeln(21))),
              QStringList({QStringLiteral("Kurt Keller 1")}));
    const auto erika = diplom::diplome(*DM, einzeln(5));
    ASSERT_EQ(erika.size(), 1u);
    EXPECT_EQ(erika[0].rang, 0);
    EXPECT_EQ(erika[0].laufzeit, QStringLiteral("keine Zeit"));
    EXPECT_TRUE(k.filtered());
    // Nothing to print is said in German, with the reason.
    EXPECT_TRUE(diplom::diplome(*DM, einzeln(77)).empty());
    EXPECT_EQ(diplom::nichtsZuDrucken(*DM, einzeln(77)),
              QStringLiteral("Die Startnummer 77 hat niemand.\rEs wurde kein Diplom gedruckt."));
}

TEST_F(Raenge, EinzelnOhneKategorieUndDoppelteNummer) {
    beenden();
    starten({kategorie("D1", "Damen 1", false), kategorie("H1", "Herren 1", false)},
            {laeufer("Anna", "Amrein", "D1", 7, "00:40:00,0", 0.02),
             laeufer("Hans", "Huber", "H1", 7, "00:50:00,0", 0.03),
             laeufer("Otto", "Odermatt", "H1", 6, "00:30:00,0", 0.01),
             laeufer("Xaver", "Xander", "XX", 9, "00:10:00,0", 0.001)});
    // Two holders of one number: both diplomas, each with its rank in its own category.
    EXPECT_EQ(namenUndRang(diplom::diplome(*DM, einzeln(7))),
              QStringList({QStringLiteral("Anna Amrein 1"), QStringLiteral("Hans Huber 2")}));
    EXPECT_TRUE(diplom::diplome(*DM, einzeln(9)).empty());
    EXPECT_EQ(
        diplom::nichtsZuDrucken(*DM, einzeln(9)),
        QStringLiteral("Die Kategorie \"XX\" der Startnummer 9 gibt es nicht in der Tabelle der Kategorien.\r"
                       "Es wurde kein Diplom gedruckt."));
}

// --- the INI section -----------------------------------------------------------------------------

class DiplomIni : public DiplomTest {};

TEST_F(DiplomIni, OhneDateiDieVorgabenUndAlle58SchluesselInIhrerFolge) {
    tabellenAnlegen();
    ini::IniFile datei(pfad("Quorvel.INI"));
    const DiplomLayout l = diplom::layoutLaden(datei);
    EXPECT_EQ(l, DiplomLayout());
    EXPECT_FALSE(l.zentriert);
    EXPECT_EQ(l.zeilen[6].posY, QStringLiteral("120"));
    EXPECT_EQ(l.zeilen[7].posX, QStringLiteral("0"));
    diplom::layoutSpeichern(l, datei);
    const QByteArray inhalt = testutil::dateiInhalt(pfad("Quorvel.INI"));
    QByteArray erwartet = "[Diplom]\r\nZentriert=0\r\nStart=1\r\nStop=10\r\n";
    for (int k = 0; k < 7; ++k)
        erwartet += QStringLiteral("FontName%1=Arial\r\nFontSize%1=12\r\nFontColor%1=0\r\nFontStyle%1=0\r\n"
                                   "PosX%1=10\r\nPosY%1=%2\r\nZeile%1=1\r\n")
                        .arg(k)
                        .arg(20 * k)
                        .toLatin1();
    erwartet +=
        "Caption7=Filename Bilddatei\r\nPosX7=0\r\nPosY7=0\r\nWide7=4500\r\nHigh7=6500\r\nZeile7=1\r\n";
    EXPECT_EQ(inhalt, erwartet);
}

TEST_F(DiplomIni, LadenUndSpeichernBehaltenAlles) {
    tabellenAnlegen();
    DiplomLayout l;
    l.zentriert = true;
    l.start = QStringLiteral("4");
    l.stop = QStringLiteral("abc"); // texts are kept as typed
    l.zeilen[3].schrift = {QStringLiteral("Liberation Serif"), 20, 0x0000FF,
                           blatt::Fett | blatt::Unterstrichen};
    l.zeilen[5].sichtbar = false;
    l.zeilen[7].posY = QStringLiteral("-3");
    l.caption7 = QStringLiteral("C:\\Bilder\\Logo Verein.bmp");
    l.wide7 = QStringLiteral("800");
    {
        ini::IniFile datei(pfad("Quorvel.INI"));
        datei.writeString(QStringLiteral("Wettkampf"), QStringLiteral("Titel"), QStringLiteral("Lauf"));
        diplom::layoutSpeichern(l, datei);
    }
    const DiplomLayout zurueck = diplom::layoutLaden(ini::IniFile(pfad("Quorvel.INI")));
    EXPECT_EQ(zurueck, l);
    EXPECT_EQ(ini::IniFile(pfad("Quorvel.INI"))
                  .readString(QStringLiteral("Wettkampf"), QStringLiteral("Titel"), {}),
              QStringLiteral("Lauf"));
    EXPECT_TRUE(testutil::dateiInhalt(pfad("Quorvel.INI")).contains("FontStyle3=5\r\n"));
}

TEST_F(DiplomIni, ZahlenOhneZahlGebenDieVorgabe) {
    tabellenAnlegen();
    testutil::dateiSchreiben(pfad("Quorvel.INI"),
                             "[diplom]\r\nFontSize2=gross\r\nZeile4=nein\r\nZeile5=0\r\nZeile6=7\r\n"
                             "Zentriert=2\r\nFontColor1=255\r\n");
    const DiplomLayout l = diplom::layoutLaden(ini::IniFile(pfad("Quorvel.INI")));
    EXPECT_EQ(l.zeilen[2].schrift.groesse, 12);
    EXPECT_TRUE(l.zeilen[4].sichtbar);
    EXPECT_FALSE(l.zeilen[5].sichtbar);
    EXPECT_TRUE(l.zeilen[6].sichtbar);
    EXPECT_TRUE(l.zentriert);
    EXPECT_EQ(blatt::farbeAusIni(l.zeilen[1].schrift.farbe), QColor(Qt::red));
}

} // namespace
} // namespace diplomtest
