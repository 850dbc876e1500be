// Start-number sheets printed into a PDF and read back: texts and their places on the 200 x 290
// grid, the four modes, the code before the number, the barcode, one job for all sheets.
#include "database/laufdatamodul.h"
#include "platform/text/fehler.h"
#include "tests/manager/printing/startnummerfixture.h"

#include <QFile>

#include <QPageLayout>
#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace startnummertest {
namespace {

using startnummern::BlattDaten;
using startnummern::Modus;

// Keeps the order of the sheets, so comparing the result with a literal list checks the sorting as
// well as the selection.
std::vector<qint64> nummern(const std::vector<BlattDaten>& b) {
    std::vector<qint64> n;
    for (const BlattDaten& d : b)
        n.push_back(d.nummer);
    return n;
}

// A sheet made by hand, independent of the tables. The fixed values give the name line "Eva
// Amrein, 85, LV Wil"; a test that expects another one has to change the record itself.
BlattDaten person(qint64 nummer, const char* kat, const char* katName) {
    BlattDaten d;
    d.nummer = nummer;
    d.kategorie = QString::fromUtf8(kat);
    d.vorname = QStringLiteral("Eva");
    d.name = QStringLiteral("Amrein");
    d.jahrgang = QStringLiteral("85");
    d.verein = QStringLiteral("LV Wil");
    d.kategorieName = QString::fromUtf8(katName);
    return d;
}

class Blaetter : public StartnummerTest {
protected:
    void SetUp() override {
        StartnummerTest::SetUp();
        standardStart();
    }
};

TEST_F(Blaetter, TexteLinksbuendigAufDemRaster) {
    StartnummernLayout l = leeresLayout();
    // Indexed by the line's index in the layout. The empty rows 6 and 7 only hold their place, so
    // that row 8 stays at 180/280; the loop leaves both out.
    const int pos[][2] = {{0, 0}, {20, 25}, {40, 60}, {10, 120}, {100, 200}, {150, 250}, {}, {}, {180, 280}};
    for (int k : {0, 1, 2, 3, 4, 5, 8}) {
        l.zeilen[k].sichtbar = true;
        l.zeilen[k].posX = QString::number(pos[k][0]);
        l.zeilen[k].posY = QString::number(pos[k][1]);
    }
    const pdfwords::Pdf pdf = drucken(l, {person(169, "A", "Damen")});
    ASSERT_EQ(pdf.pages, 1);
    struct Erwartet {
        int k;
        const char* text;
    };
    for (const Erwartet& e :
         {Erwartet{0, "TV Beispiel"}, Erwartet{1, "Dorflauf Quorvel"}, Erwartet{2, "12. Mai 2024"},
          Erwartet{3, "Eva Amrein, 85, LV Wil"}, Erwartet{4, "A Damen"}, Erwartet{5, "169"}}) {
        SCOPED_TRACE(e.text);
        const auto w = pdf.findPhrase(QString::fromUtf8(e.text), 0);
        ASSERT_TRUE(w);
        // The text's left edge within its side bearing, its top within the font's leading.
        EXPECT_NEAR(w->xMin, xMm(pos[e.k][0]), 0.6);
        EXPECT_NEAR(w->yMin, yMm(pos[e.k][1]), 1.0);
    }
    // Line 8, the code alone, beside line 4's code.
    const auto codes = pdf.all(QStringLiteral("A"), 0);
    // One "A" opens "A Damen" at x 100, the other stands alone at x 180. The count shows that
    // neither is missing, and any_of makes no assumption about which of them is found first.
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_TRUE(std::any_of(codes.begin(), codes.end(), [](const pdfwords::Word& w) {
        return std::abs(w.xMin - xMm(180)) < 0.6 && std::abs(w.yMin - yMm(280)) < 1.0;
    }));
}

// With zentriert set, posX names the middle of the text and no longer its left edge, while posY is
// still the top.
TEST_F(Blaetter, ZentriertStehtDieMitteBeiPosX) {
    StartnummernLayout l = leeresLayout();
    l.zentriert = true;
    for (int k : {1, 5}) {
        l.zeilen[k].sichtbar = true;
        l.zeilen[k].posY = QString::number(40 * k);
    }
    l.zeilen[1].posX = QStringLiteral("100");
    l.zeilen[5].posX = QStringLiteral("160");
    const pdfwords::Pdf pdf = drucken(l, {person(169, "A", "Damen")});
    const auto titel = pdf.findPhrase(QStringLiteral("Dorflauf Quorvel"), 0);
    const auto nummer = pdf.find(QStringLiteral("169"), 0);
    ASSERT_TRUE(titel && nummer);
    EXPECT_NEAR((titel->xMin + titel->xMax) / 2, Rand + BreiteMm / 2, 0.6);
    // The grid is 200 units wide, so 100 is the middle of the print area. 160 lies 60 units to the
    // right of it, which is 60 * BreiteMm / 200 in millimetres.
    EXPECT_NEAR((nummer->xMin + nummer->xMax) / 2, Rand + BreiteMm / 2 + 60 * BreiteMm / 200, 0.6);
    EXPECT_NEAR(titel->yMin, yMm(40), 1.0);
}

TEST_F(Blaetter, KategorieDirektVorDerNummerUndNichtAufReserveblaettern) {
    StartnummernLayout l = leeresLayout();
    l.zentriert = true;
    l.startnumKat = true;
    for (int k : {5, 8}) {
        l.zeilen[k].sichtbar = true;
        l.zeilen[k].posX = QStringLiteral("100");
        l.zeilen[k].posY = QString::number(k * 10);
    }
    BlattDaten reserve;
    reserve.nummer = 7;
    // A reserve sheet belongs to nobody and has no category, so its number must come out bare even
    // with startnumKat set.
    reserve.reserve = true;
    const pdfwords::Pdf pdf = drucken(l, {person(169, "A", "Damen"), reserve});
    // Code and number side by side without a gap, centred as one text; line 8 is left out.
    const auto zusammen = pdf.find(QStringLiteral("A169"), 0);
    ASSERT_TRUE(zusammen);
    EXPECT_NEAR((zusammen->xMin + zusammen->xMax) / 2, Rand + BreiteMm / 2, 0.6);
    EXPECT_EQ(pdf.pageText(0), QStringLiteral("A169"));
    EXPECT_EQ(pdf.pageText(1), QStringLiteral("7"));

    // Without line 5 there is neither number nor code.
    l.zeilen[5].sichtbar = false;
    EXPECT_EQ(drucken(l, {person(169, "A", "Damen")}, QStringLiteral("ohne5.pdf")).pageText(0), QString());
}

TEST_F(Blaetter, ReserveVonMinus5Bis3DruecktDreiBlaetterOhnePersonendaten) {
    // The range is entered as text, as a user would type it. Of -5 to 3 only 1, 2 and 3 become
    // sheets.
    const auto b =
        startnummern::blaetter(*DM, Modus::Reserve, startnummern::bereich("-5", "3", Modus::Reserve));
    EXPECT_EQ(nummern(b), (std::vector<qint64>{1, 2, 3}));
    // Name, category and code lines stay ticked on purpose: the sheets must lack personal data
    // because they are reserve sheets, not because the layout hides it.
    StartnummernLayout l; // every line ticked
    l.zeilen[6].sichtbar = false;
    const pdfwords::Pdf pdf = drucken(l, b);
    ASSERT_EQ(pdf.pages, 3);
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        EXPECT_TRUE(pdf.find(QString::number(s + 1), s)) << pdf.pageText(s).toStdString();
        EXPECT_TRUE(pdf.findPhrase(QStringLiteral("TV Beispiel"), s));
        EXPECT_TRUE(pdf.findPhrase(QStringLiteral("Dorflauf Quorvel"), s));
        EXPECT_FALSE(pdf.pageText(s).contains(QStringLiteral("Amrein")));
    }
    EXPECT_EQ(barcodes(), (QStringList{"1", "2", "3"}));

    // A range given directly with its start above its end yields no sheets rather than an error.
    EXPECT_TRUE(startnummern::blaetter(*DM, Modus::Reserve, {5, 4}).empty());
}

TEST_F(Blaetter, AlleZugeteiltenImBereichNachNummer) {
    // Ascending by number across all categories, including 40, whose category code is unknown.
    EXPECT_EQ(nummern(startnummern::blaetter(*DM, Modus::Alle, {1, 9999})),
              (std::vector<qint64>{3, 12, 17, 40, 169}));
    // A range widened below 1 gives no sheet (no blank page) to those without a number (0) or
    // not taking part (-1).
    const auto mitNull = startnummern::blaetter(*DM, Modus::Alle, {-5, 20});
    EXPECT_EQ(nummern(mitNull), (std::vector<qint64>{3, 12, 17}));
    StartnummernLayout nurNummer = leeresLayout();
    nurNummer.zeilen[5].sichtbar = true;
    // Prints the sheets as well, since an empty page would show only in the PDF and not in the
    // list of numbers.
    const pdfwords::Pdf pdf = drucken(nurNummer, mitNull, QStringLiteral("abMinus5.pdf"));
    ASSERT_EQ(pdf.pages, 3);
    for (int s = 0; s < 3; ++s)
        EXPECT_FALSE(pdf.pageText(s).isEmpty()) << s;
    EXPECT_TRUE(startnummern::blaetter(*DM, Modus::Alle, {-1, 0}).empty());

    // Of the five numbers only 12 and 17 lie between 10 and 20, so b[1] is number 17.
    const auto b = startnummern::blaetter(*DM, Modus::Alle, {10, 20});
    ASSERT_EQ(nummern(b), (std::vector<qint64>{12, 17}));
    EXPECT_EQ(startnummern::namenZeile(b[1]), QStringLiteral("Urs Zeller, 85, LV Wil"));
    EXPECT_EQ(startnummern::kategorieZeile(b[1]), QStringLiteral("B  Herren"));
    // The walk leaves the participant table as it found it.
    DM->TableTeilnehmer->setIndexName(QStringLiteral("LISTNAME"));
    // Index LISTNAME and record Meier are the state that must survive. The next call is made only
    // for its effect on the table, so its result is dropped.
    ASSERT_TRUE(DM->TableTeilnehmer->locate({"NAME"}, {"Meier"}));
    startnummern::blaetter(*DM, Modus::Kategorie, {1, 9999});
    EXPECT_EQ(DM->TableTeilnehmer->indexName(), QStringLiteral("LISTNAME"));
    EXPECT_EQ(DM->TableTeilnehmerNAME.asString(), QStringLiteral("Meier"));
}

TEST_F(Blaetter, KategorieModusNurGewaehlteInTabellenfolge) {
    // Sorted by category first and by number within it, which is why 12 comes after 169. Number 17
    // drops out with category B, and 40 because its code X is in no category.
    const auto b = startnummern::blaetter(*DM, Modus::Kategorie, {1, 9999});
    // A (selected): 3, 169; B not selected; C: 12. Each with its own category's name.
    ASSERT_EQ(nummern(b), (std::vector<qint64>{3, 169, 12}));
    EXPECT_EQ(b[0].kategorieName, QStringLiteral("Damen"));
    EXPECT_EQ(b[2].kategorieName, QStringLiteral("Kinder"));
    // Without year and club the name line is first name, blank, name.
    EXPECT_EQ(startnummern::namenZeile(b[0]), QStringLiteral("Anna Meier"));
    // The range filters inside each category without changing the order: 3 falls below 4 and goes,
    // 169 still precedes 12.
    EXPECT_EQ(nummern(startnummern::blaetter(*DM, Modus::Kategorie, {4, 200})),
              (std::vector<qint64>{169, 12}));
}

TEST_F(Blaetter, OhnePassendeKategorieKeinFremderKategorienname) {
    // Fritz Fremd's code X matches no category: line 4 prints the code alone, whichever category
    // record is current.
    DM->TableKategorie->last();
    // A range of one number picks exactly the participant with the unknown code.
    const auto b = startnummern::blaetter(*DM, Modus::Alle, {40, 40});
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(startnummern::kategorieZeile(b[0]), QStringLiteral("X"));
    StartnummernLayout l = leeresLayout();
    l.zeilen[4].sichtbar = true;
    EXPECT_EQ(drucken(l, b).pageText(0), QStringLiteral("X"));

    // Einzel takes the record the participant table stands on, so locate() has to come first; the
    // range passed along is left empty and number 40 is found all the same.
    ASSERT_TRUE(DM->TableTeilnehmer->locate({"NAME"}, {"Fremd"}));
    const auto einzel = startnummern::blaetter(*DM, Modus::Einzel, {});
    ASSERT_EQ(einzel.size(), 1u);
    EXPECT_EQ(einzel[0].nummer, 40);
    EXPECT_EQ(einzel[0].kategorieName, QString());
}

TEST_F(Blaetter, BarcodeLiestSichAlsStartnummer) {
    StartnummernLayout l = leeresLayout();
    l.zeilen[7].sichtbar = true;
    l.zeilen[7].posX = QStringLiteral("160");
    l.zeilen[7].posY = QStringLiteral("30");
    l.zeilen[5].sichtbar = true; // the number under the bars must not disturb them
    l.zeilen[5].posY = QStringLiteral("40");
    l.zentriert = true;
    // One, three and five digits, to cover short and long codes. The digits read back must match
    // exactly, without padding: "1", not "00001".
    const pdfwords::Pdf pdf =
        drucken(l, {person(1, "A", "Damen"), person(169, "A", "Damen"), person(99999, "A", "")});
    EXPECT_EQ(pdf.pages, 3);
    EXPECT_EQ(barcodes(), (QStringList{"1", "169", "99999"}));
}

TEST_F(Blaetter, EinAuftragEineSeiteProBlatt) {
    const auto b = startnummern::blaetter(*DM, Modus::Reserve, {1, 25});
    StartnummernLayout l = leeresLayout();
    l.zeilen[5].sichtbar = true;
    const pdfwords::Pdf pdf = drucken(l, b);
    ASSERT_EQ(pdf.pages, 25);
    // Pages count from 0, so page 24 is the sheet with number 25.
    EXPECT_EQ(pdf.pageText(24), QStringLiteral("25"));
}

// A printer that refuses its third page, as a full spool or a pulled cable would.
class StreikenderDrucker : public QPrinter {
public:
    using QPrinter::QPrinter;
    // The first page needs no newPage(). Calls 1 and 2 open pages 2 and 3; call 3 returns false
    // without reaching QPrinter, so three of the ten sheets are done, as the message below says.
    bool newPage() override { return ++m_seiten < 3 && QPrinter::newPage(); }

private:
    int m_seiten = 0;
};

TEST_F(Blaetter, AbgebrochenerAuftragHinterlaesstNichtsHalbes) {
    const QString datei = pfad(QStringLiteral("abbruch.pdf"));
    StreikenderDrucker p(QPrinter::HighResolution);
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(datei);
    StartnummernLayout l = leeresLayout();
    l.zeilen[5].sichtbar = true;
    // Caught by hand instead of with EXPECT_THROW, because the text of the message is checked too.
    try {
        startnummern::drucken(p, startnummern::druckLayout(l, {}), kopf(),
                              startnummern::blaetter(*DM, Modus::Reserve, {1, 10}));
        ADD_FAILURE() << "no error";
    } catch (const plat::Fehler& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("nach 3 von 10"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("Es wurde nichts gedruckt.")));
    }
    // The printer object is still alive here, so the unfinished PDF must already have been removed
    // by the time the error arrives, not by the printer's destructor.
    EXPECT_FALSE(QFile::exists(datei));
}

TEST_F(Blaetter, TexteWerdenVorDemDruckGeprueft) {
    StartnummernLayout l;
    // All other values keep their defaults, so the message can only come from this one. It has to
    // name the text, the coordinate and the line concerned.
    l.zeilen[3].posY = QStringLiteral("12.5");
    try {
        startnummern::druckLayout(l, {});
        ADD_FAILURE();
    } catch (const plat::Fehler& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("'12.5' ist kein gültiger Integerwert: die Y-Position muss eine ganze "
                                 "Zahl sein (Vorname, Name).\rEs wurde nichts gedruckt."));
    }
    // A line that is not printed is not converted.
    l.zeilen[3].sichtbar = false;
    l.zeilen[6].sichtbar = false;
    l.wide6 = QStringLiteral("breit");
    EXPECT_NO_THROW(startnummern::druckLayout(l, {}));
    l.zeilen[6].sichtbar = true;
    EXPECT_THROW(startnummern::druckLayout(l, {}), plat::Fehler);

    // Reserve sheets go up to the highest start number; the other modes only filter.
    EXPECT_NO_THROW(startnummern::bereich("1", "100000", Modus::Reserve));
    // 100000 is the last number allowed, 100001 the first refused.
    EXPECT_THROW(startnummern::bereich("1", "100001", Modus::Reserve), plat::Fehler);
    EXPECT_NO_THROW(startnummern::bereich("1", "100001", Modus::Alle));
    // Both ends exceed the limit, yet with the start above the end there is nothing to print and
    // so nothing to refuse.
    EXPECT_NO_THROW(startnummern::bereich("200000", "100001", Modus::Reserve)); // prints nothing
    // An empty field is an error and is not read as 0.
    EXPECT_THROW(startnummern::bereich("1", "", Modus::Alle), plat::Fehler);
}

} // namespace
} // namespace startnummertest
