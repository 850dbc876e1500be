#pragma once
// The whole start of QuorvelPro over a few categories and participants with their run times, and
// diplomas printed into a PDF file that is read back word by word (pdftotext -bbox-layout).
#include "manager/printing/diplomdruck.h"
#include "tests/manager/shell/shellfixture.h"
#include "tests/platform/report/pdfwords.h"

#include <QPrinter>
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace diplomtest {

QVariantMap kategorie(const char* code, const char* name, bool drucken, const char* startzeit = "");
// A participant with a stored run time and ranking value (as the run-time computation left them).
QVariantMap laeufer(const char* vorname, const char* name, const char* kat, double nummer,
                    const char* laufzeit, double laufwert);

// A4 with margins of 10 mm: the printable area is 190 x 277 mm from (10, 10).
constexpr double Rand = 10;
// Where a model position lies on the paper, in mm, by the page model's integer mapping at the
// PDF printer's resolution, for an element elementMm wide.
double xMm(int x, double elementMm = 0, bool zentriert = false);
double yMm(int y);

// A PDF printer with the fixture's page.
std::unique_ptr<QPrinter> pdfDrucker(const QString& datei);

class DiplomTest : public shelltest::ShellTest {
protected:
    // Categories D1 "Damen 1" and H1 "Herren 1" (selected), K "Kinder" (not selected); in D1 six
    // participants in this LAUFWERT order: Anna (00:40:00,0), Berta who gave up, Clara and Dora with
    // equal times, Erika with "keine Zeit", Frieda without a number; in H1 Hans, and Ivo with a
    // blank run time; in K Kurt. Start numbers: Anna 1, Berta 2, Clara 3, Dora 4, Erika 5,
    // Hans 11, Ivo 12, Kurt 21.
    void standardStart();
    void starten(const std::vector<QVariantMap>& kategorien, const std::vector<QVariantMap>& teilnehmer);

    // A layout with every line unticked, for tests that tick what they look at.
    static diplom::DiplomLayout leeresLayout();
    // Prints the diplomas into a PDF file and reads it back.
    pdfwords::Pdf drucken(const diplom::DiplomLayout& layout, const std::vector<diplom::DiplomDaten>& diplome,
                          const QImage& bild = {}, const QString& datei = QStringLiteral("diplome.pdf"));
    diplom::Kopf kopf() const;
    // "Vorname Name" and rank of each diploma.
    static QStringList namenUndRang(const std::vector<diplom::DiplomDaten>& diplome);
};

} // namespace diplomtest
