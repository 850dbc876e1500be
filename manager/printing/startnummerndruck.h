#pragma once
// Printing start-number sheets, without a window: the checked print layout, the sheets of the
// four modes gathered from the tables, one sheet painted, and all sheets of a command printed as
// one job with one page per sheet.
//
// The order of a print command: druckLayout() and bereich() check every text the command will
// convert, so a position or range that is no whole number is reported before anything is
// printed; blaetter() reads the sheets' data from the tables (and puts the shared cursor back);
// only then does drucken() begin the job. A job that fails halfway is aborted and leaves nothing
// half-printed (a PDF file is removed); the error says what happened.
//
// A sheet (EinzelblattZeichnen) draws, in this order, each line only when it is ticked: 5 the
// number (with the category code directly before it when the layout asks for it and it is no
// reserve sheet), 6 the picture, 8 the category code (not with the code before the number, not on
// reserve sheets), 0 organizer, 1 title, 2 date, 3 name line and 4 category line (not on reserve
// sheets), 7 the number as a Code 39 barcode. Texts stand on opaque white cells, so a later line
// covers an earlier one where they overlap.
#include "manager/printing/blattlayout.h"
#include "manager/printing/startnummernlayout.h"

#include <QImage>
#include <QString>

#include <array>
#include <functional>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class TDM;

namespace startnummern {

// The highest start number there is; reserve sheets are printed from 1 up to it at most.
constexpr qint32 HoechsteNummer = 100000;

enum class Modus { Einzel, Reserve, Alle, Kategorie };

// The layout with every text it prints converted: only the ticked lines' positions (and the
// picture size when the picture is ticked) are converted, as only they are used.
struct DruckLayout {
    using Zeile = blatt::DruckZeile;
    bool zentriert = false;
    bool startnummerMitKategorie = false;
    std::array<Zeile, StartnummernLayout::Zeilen> zeilen;
    int bildBreite = 0;
    int bildHoehe = 0;
    QImage bild; // null: no picture loaded
};
// plat::Fehler naming the line and the text when a text that is used is no whole number.
DruckLayout druckLayout(const StartnummernLayout& layout, const QImage& bild);

// The range of the edits "von" and "bis" as whole numbers; plat::Fehler when either is none, or
// when reserve sheets would go beyond HoechsteNummer.
using Bereich = blatt::Bereich;
Bereich bereich(const QString& von, const QString& bis, Modus modus);

// What one sheet prints beside the layout.
using Kopf = blatt::Kopf;
struct BlattDaten {
    qint64 nummer = 0;
    bool reserve = false; // no personal data, no category
    QString kategorie;    // the participant's KATEGORIE
    QString vorname;
    QString name;
    QString jahrgang;
    QString verein;
    QString kategorieName; // the name of the participant's category; empty when none matches
};
// Line 3: first name, blank, name; ", " and year when it compares greater than one blank; ", "
// and club when it compares greater than two blanks.
QString namenZeile(const BlattDaten& d);
// Line 4: code, two blanks, category name; the code alone when no category matches.
QString kategorieZeile(const BlattDaten& d);

// The sheets of one command, in print order:
// - Einzel: the participant table's current record, when its number is above 0;
// - Reserve: every number of the range from 1 up, without personal data;
// - Alle: every participant whose number is above 0 and lies in the range, in start-number order;
// - Kategorie: for every category with DRUCKEN, in table order, its participants with a number
//   above 0 and in the range, in start-number order.
// The participant table's index, filter and record are put back afterwards.
std::vector<BlattDaten> blaetter(TDM& dm, Modus modus, const Bereich& bereich);

// The message for a command that finds no sheet to print (a range below 1 or reversed, categories
// without numbers), so that a printer or PDF file that gets nothing is not left unexplained.
QString nichtsZuDrucken(Modus modus, const Bereich& bereich);

// Paints one sheet onto the printable area of painter's device (its width and height are the
// page model's PW and PH). A number of 0 or less paints nothing.
void EinzelblattZeichnen(QPainter& painter, const DruckLayout& layout, const Kopf& kopf, const BlattDaten& d);

// Prints the sheets as one job on device, one page each. Nothing is begun for no sheets.
// plat::Fehler when the job cannot be begun or fails halfway; the job is then aborted.
// fortschritt (may be empty) is called after every sheet with the count printed so far.
void drucken(QPagedPaintDevice& device, const DruckLayout& layout, const Kopf& kopf,
             const std::vector<BlattDaten>& blaetter, const std::function<void(int)>& fortschritt = {});

} // namespace startnummern
