/*
 * Sets up a small competition, prints start number sheets into a PDF and reads them back as words
 * or as barcodes. SetUp creates the tables, standardStart fills them and starts the program, and
 * drucken must have written a file before barcodes can render it. xMm and yMm work out expected
 * positions from fixed page sizes instead of asking the writer.
 */
#include "tests/manager/printing/startnummerfixture.h"

#include "database/laufdatamodul.h"
#include "database/records.h"
#include "tests/common/testutil.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPdfWriter>

namespace startnummertest {

QVariantMap kategorie(const char* code, const char* name, bool drucken) {
    return {{"CODE", code}, {"KATEGORIE", QString::fromUtf8(name)}, {"SEX", "u"}, {"DRUCKEN", drucken}};
}

QVariantMap teilnehmer(const char* name, const char* vorname, const char* kat, double nummer,
                       const char* jahrgang, const char* verein) {
    return {{"NAME", QString::fromUtf8(name)},
            {"VORNAME", QString::fromUtf8(vorname)},
            {"KATEGORIE", kat},
            {"STARTNUM", nummer},
            {"JAHRGANG", jahrgang},
            {"VEREIN", QString::fromUtf8(verein)},
            {"SEX", "w"},
            {"LISTNAME", QString::fromUtf8(name) + " " + vorname}};
}

namespace {
constexpr double dpi = 1200;
// Adding 0.5 before the cast rounds to the nearest pixel: 277 mm gives 13086.61 and becomes 13087,
// where the cast alone would give 13086.
qint64 pixel(double mm) {
    return qint64(mm / 25.4 * dpi + 0.5);
}
double mm(qint64 px) {
    return px * 25.4 / dpi;
}
} // namespace

double xMm(int x, double elementMm, bool zentriert) {
    const blatt::Seitenmodell m{pixel(BreiteMm), pixel(HoeheMm), zentriert};
    return Rand + mm(m.PosXInPixel(x, pixel(elementMm)));
}

double yMm(int y) {
    const blatt::Seitenmodell m{pixel(BreiteMm), pixel(HoeheMm), false};
    return Rand + mm(m.PosYInPixel(y));
}

void StartnummerTest::SetUp() {
    ShellTest::SetUp();
    tabellenAnlegen();
}

// The numbers are stored unsorted and have one to three digits. Meier has a blank year and an
// empty club, and Fremd's category X has no record.
void StartnummerTest::standardStart() {
    testutil::datensaetzeAnhaengen(
        pfad(records::KategorienDatei),
        {kategorie("A", "Damen", true), kategorie("B", "Herren", false), kategorie("C", "Kinder", true)});
    testutil::datensaetzeAnhaengen(
        pfad(records::TeilnehmerDatei),
        {teilnehmer("Zeller", "Urs", "B", 17), teilnehmer("Amrein", "Eva", "A", 169),
         teilnehmer("Meier", "Anna", "A", 3, " ", ""), teilnehmer("Ohne", "Nummer", "A", 0),
         teilnehmer("Inaktiv", "Ida", "A", -1), teilnehmer("Klein", "Tim", "C", 12),
         teilnehmer("Fremd", "Fritz", "X", 40)});
    starten();
    // Set after the start because DM is used directly here; kopf reads these same fields, so it
    // depends on them being filled.
    DM->Titel = QStringLiteral("Dorflauf Quorvel");
    DM->Datum = QStringLiteral("12. Mai 2024");
    DM->Veranstalter = QStringLiteral("TV Beispiel");
}

// Centring is switched off as well, which matches the default of xMm.
StartnummernLayout StartnummerTest::leeresLayout() {
    StartnummernLayout l;
    for (blatt::Zeile& z : l.zeilen)
        z.sichtbar = false;
    l.zentriert = false;
    l.startnumKat = false;
    return l;
}

startnummern::Kopf StartnummerTest::kopf() const {
    return {DM->Veranstalter, DM->Titel, DM->Datum};
}

pdfwords::Pdf StartnummerTest::drucken(const StartnummernLayout& layout,
                                       const std::vector<startnummern::BlattDaten>& blaetter,
                                       const QString& datei) {
    {
        // The inner block destroys the writer before the file is read, so the PDF is finished and
        // closed by then.
        QPdfWriter w(pfad(datei));
        // Must stay the resolution that pixel and mm convert with, or the expected positions no
        // longer fit the print.
        w.setResolution(int(dpi));
        w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                    QMarginsF(Rand, Rand, Rand, Rand), QPageLayout::Millimeter));
        startnummern::drucken(w, startnummern::druckLayout(layout, QImage()), kopf(), blaetter);
    }
    return pdfwords::read(pfad(datei));
}

QStringList StartnummerTest::barcodes(const QString& datei) {
    const QString stamm = pfad(QStringLiteral("seite"));
    testutil::run(QStringLiteral("pdftoppm -r 300 -png '%1' '%2'").arg(pfad(datei), stamm));
    QStringList codes;
    // pdftoppm pads page numbers to equal width, so sorting by name gives page order beyond nine
    // pages too.
    const QStringList seiten =
        QDir(m_dir.path()).entryList({QStringLiteral("seite*.png")}, QDir::Files, QDir::Name);
    for (const QString& s : seiten) {
        const QString aus = QString::fromUtf8(
            testutil::run(QStringLiteral("zbarimg -q --raw '%1'").arg(QDir(m_dir.path()).filePath(s))));
        // Several codes on one page stay together in one entry, separated by line breaks.
        codes << aus.trimmed();
        // Page images left behind would match "seite*.png" in the next call and add codes from an
        // earlier print.
        QFile::remove(QDir(m_dir.path()).filePath(s));
    }
    return codes;
}

} // namespace startnummertest
