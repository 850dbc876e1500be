/*
 * Prepares the records and INI file for a whole program start, and prints diplomas into PDF files
 * whose text is read back. The record builders feed starten, which puts everything on disk before
 * it starts the program. The prints and the expected positions share one page setup from
 * pdfDrucker, so xMm and yMm convert with the area and resolution that drucken prints with.
 */
#include "tests/manager/printing/diplomfixture.h"

#include <QPageLayout>
#include <QPageSize>

namespace diplomtest {

QVariantMap kategorie(const char* code, const char* name, bool drucken, const char* startzeit) {
    return {{QStringLiteral("CODE"), QString::fromUtf8(code)},
            {QStringLiteral("SEX"), QStringLiteral("u")},
            {QStringLiteral("KATEGORIE"), QString::fromUtf8(name)},
            {QStringLiteral("DRUCKEN"), drucken},
            {QStringLiteral("STARTZEIT"), QString::fromUtf8(startzeit)}};
}

// LISTNAME puts the surname first, as in "Egli Erika". SEX is "w" for men too, so it cannot tell
// these runners apart.
QVariantMap laeufer(const char* vorname, const char* name, const char* kat, double nummer,
                    const char* laufzeit, double laufwert) {
    const QString n = QString::fromUtf8(name), v = QString::fromUtf8(vorname);
    return {{QStringLiteral("NAME"), n},
            {QStringLiteral("VORNAME"), v},
            {QStringLiteral("LISTNAME"), n + QLatin1Char(' ') + v},
            {QStringLiteral("SEX"), QStringLiteral("w")},
            {QStringLiteral("KATEGORIE"), QString::fromUtf8(kat)},
            {QStringLiteral("STARTNUM"), nummer},
            {QStringLiteral("LAUFZEIT"), QString::fromUtf8(laufzeit)},
            {QStringLiteral("LAUFWERT"), laufwert}};
}

std::unique_ptr<QPrinter> pdfDrucker(const QString& datei) {
    auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    p->setOutputFormat(QPrinter::PdfFormat);
    p->setOutputFileName(datei);
    p->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                 QMarginsF(Rand, Rand, Rand, Rand), QPageLayout::Millimeter));
    return p;
}

namespace {
struct Flaeche {
    qint64 pw, ph;
    double dpi;
};
const Flaeche& flaeche() {
    // Measured once, on the first call. Width and height are the printable area inside the
    // margins, in device pixels.
    static const Flaeche f = [] {
        const auto p = pdfDrucker(QStringLiteral("/dev/null"));
        return Flaeche{p->width(), p->height(), double(p->resolution())};
    }();
    return f;
}
// Pixels count from the corner of the printable area, so the margin is added to reach the paper's
// edge.
double mm(qint64 px) {
    return Rand + px * 25.4 / flaeche().dpi;
}
} // namespace

// The cast drops the fraction of a pixel: at 1200 dpi an element 20 mm wide gives 944.88 and is
// passed as 944.
double xMm(int x, double elementMm, bool zentriert) {
    const blatt::Seitenmodell m{flaeche().pw, flaeche().ph, zentriert};
    return mm(m.PosXInPixel(x, qint64(elementMm / 25.4 * flaeche().dpi)));
}

double yMm(int y) {
    const blatt::Seitenmodell m{flaeche().pw, flaeche().ph, false};
    return mm(m.PosYInPixel(y));
}

void DiplomTest::starten(const std::vector<QVariantMap>& kategorien,
                         const std::vector<QVariantMap>& teilnehmer) {
    tabellenAnlegen();
    shelltest::datensaetzeAnhaengen(pfad(records::KategorienDatei), kategorien);
    shelltest::datensaetzeAnhaengen(pfad(records::TeilnehmerDatei), teilnehmer);
    testutil::dateiSchreiben(
        pfad(QStringLiteral("Quorvel.INI")),
        "[Wettkampf]\r\nTitel=Dorflauf Quorvel\r\nDatum=12. Mai 2024\r\nVeranstalter=TV Beispiel\r\n");
    ShellTest::starten();
}

// Run values are fractions of a day: 40 minutes are 40 / 1440, stored as 0.0277. Frieda has the
// lowest value in D1 but number 0, and Berta's lies between Anna's and Clara's although she gave
// up. Dora's "d1" differs from the category code only in letter case.
void DiplomTest::standardStart() {
    starten({kategorie("D1", "Damen 1", true), kategorie("H1", "Herren 1", true),
             kategorie("K", "Kinder", false)},
            {laeufer("Erika", "Egli", "D1", 5, "keine Zeit", 0.999999),
             laeufer("Clara", "Christen", "D1", 3, "00:45:12,3", 0.0314),
             laeufer("Anna", "Amrein", "D1", 1, "00:40:00,0", 0.0277),
             laeufer("Frieda", "Frei", "D1", 0, "00:39:00,0", 0.0270),
             laeufer("Berta", "Brunner", "D1", 2, "aufgegeben", 0.0300),
             laeufer("Dora", "Dubach", "d1", 4, "00:45:12,3", 0.0314),
             laeufer("Hans", "Huber", "H1", 11, "00:38:00,0", 0.0263),
             laeufer("Ivo", "Imhof", "H1", 12, "", 0.02),
             laeufer("Kurt", "Keller", "K", 21, "00:20:00,0", 0.0138)});
}

diplom::DiplomLayout DiplomTest::leeresLayout() {
    diplom::DiplomLayout l;
    for (blatt::Zeile& z : l.zeilen)
        z.sichtbar = false;
    return l;
}

// The printer still exists when the file is read, so diplom::drucken must have ended its painting
// by then for the PDF to be complete.
pdfwords::Pdf DiplomTest::drucken(const diplom::DiplomLayout& layout,
                                  const std::vector<diplom::DiplomDaten>& diplome, const QImage& bild,
                                  const QString& datei) {
    const auto drucker = pdfDrucker(pfad(datei));
    diplom::drucken(*drucker, diplom::druckLayout(layout, bild), kopf(), diplome);
    return pdfwords::read(pfad(datei));
}

// Repeats the texts starten writes to the INI file; change both together.
diplom::Kopf DiplomTest::kopf() const {
    return {QStringLiteral("TV Beispiel"), QStringLiteral("Dorflauf Quorvel"),
            QStringLiteral("12. Mai 2024")};
}

QStringList DiplomTest::namenUndRang(const std::vector<diplom::DiplomDaten>& diplome) {
    QStringList l;
    for (const diplom::DiplomDaten& d : diplome)
        l << d.vorname + QLatin1Char(' ') + d.name + QLatin1Char(' ') + QString::number(d.rang);
    return l;
}

} // namespace diplomtest
