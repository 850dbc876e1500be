#pragma once
// The whole start of QuorvelPro over a few categories and participants, and sheets printed into a
// PDF file that is read back word by word (pdftotext -bbox-layout) or as an image (zbarimg).
#include "manager/printing/startnummerndruck.h"
#include "tests/manager/shell/shellfixture.h"
#include "tests/platform/report/pdfwords.h"

#include <QStringList>
#include <QVariantMap>

namespace startnummertest {

QVariantMap kategorie(const char* code, const char* name, bool drucken);
QVariantMap teilnehmer(const char* name, const char* vorname, const char* kat, double nummer,
                       const char* jahrgang = "85", const char* verein = "LV Wil");

// A4 with margins of 10 mm: the printable area is 190 x 277 mm from (10, 10).
constexpr double Rand = 10;
constexpr double BreiteMm = 190;
constexpr double HoeheMm = 277;
// Where a model position lies on the paper, in mm, by the page model's integer mapping at the
// PDF writer's 1200 dpi.
double xMm(int x, double elementMm = 0, bool zentriert = false);
double yMm(int y);

class StartnummerTest : public shelltest::ShellTest {
protected:
    void SetUp() override;
    // The demo records: categories A (Damen, selected), B (Herren, not selected), C (Kinder,
    // selected); participants with numbers 3, 17, 169, 0, -1 and one in a category nobody has.
    void standardStart();

    // A layout with every line unticked, for tests that tick what they look at.
    static StartnummernLayout leeresLayout();
    // Prints the sheets into a PDF file and reads it back.
    pdfwords::Pdf drucken(const StartnummernLayout& layout,
                          const std::vector<startnummern::BlattDaten>& blaetter,
                          const QString& datei = QStringLiteral("blaetter.pdf"));
    // The codes zbarimg reads on each page (300 dpi), in page order.
    QStringList barcodes(const QString& datei = QStringLiteral("blaetter.pdf"));
    startnummern::Kopf kopf() const;
};

} // namespace startnummertest
