#pragma once
// Printing diplomas, without a window: the checked print layout, the diplomas of one command
// gathered from the tables with their ranks, one diploma painted, and all diplomas of a command
// printed as one job with one page per diploma.
//
// The order of a print command: druckLayout() and bereich() check every text the command will
// convert, so a position, size or range that is no whole number is reported before anything is
// printed; diplome() reads the diplomas' data from the tables (and puts the shared cursors back);
// only then does drucken() begin the job.
//
// Ranks. Within a category the participants with a start number above 0 are taken in LAUFWERT
// order; only those with a real run time (not blank, not "keine Zeit", not "aufgegeben") take a
// rank, counted 1, 2, 3, ... without holes, so nobody is ranked behind a runner who gave up. Equal
// run times take consecutive ranks in the order the LAUFWERT index gives them. A participant's
// category is the first category record whose CODE equals its KATEGORIE regardless of letter case
// (TDM::KategorieVon), whatever filter the category table has.
//
// A diploma (DiplomZeichnen) draws the picture first, then the text lines 0 to 6, each only when
// it is ticked, each text on an opaque white cell: a later line covers an earlier one where they
// overlap, and every text covers the picture.
#include "manager/printing/blattlayout.h"
#include "manager/printing/diplomlayout.h"

#include <QImage>
#include <QString>

#include <array>
#include <functional>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class TDM;

namespace diplom {

// The layout with every text it prints converted: only the ticked lines' positions (and the
// picture size when the picture is ticked) are converted, as only they are used.
struct DruckLayout {
    using Zeile = blatt::DruckZeile;
    bool zentriert = false;
    std::array<Zeile, DiplomLayout::Zeilen> zeilen;
    int bildBreite = 0;
    int bildHoehe = 0;
    QImage bild; // null: no picture loaded
};
// plat::Fehler naming the line and the text when a text that is used is no whole number.
DruckLayout druckLayout(const DiplomLayout& layout, const QImage& bild);

// The ranks "von" and "bis" as whole numbers; plat::Fehler when either is none.
using Bereich = blatt::Bereich;
Bereich bereich(const QString& von, const QString& bis);

// What every diploma prints beside the participant: organizer, title and date, as on the sheets.
using Kopf = blatt::Kopf;

struct DiplomDaten {
    QString vorname;
    QString name;
    QString kategorie;     // the participant's KATEGORIE
    QString kategorieName; // the name of its category
    qint32 rang = 0;       // 0: no rank (no run time); only a single diploma can have none
    QString laufzeit;      // LAUFZEIT as stored
};

// The text of a text line (0 to 6); empty for line 5 of a participant without a rank.
QString zeilenText(int k, const Kopf& kopf, const DiplomDaten& d);

// Which diplomas a command prints.
struct Auswahl {
    bool einzel = false;
    qint32 startnummer = 0; // single: the participant(s) holding this number
    Bereich bereich;        // by rank
};

// The diplomas of one command, in print order: the categories in table order and in each its
// participants in LAUFWERT order.
// - by rank: the categories with DRUCKEN; the participants whose rank lies in the range;
// - single: every participant holding the number, in whatever category (also one without
//   DRUCKEN), with its rank; also without a run time (then without a rank).
// The participant table's index, filter and record are put back afterwards.
std::vector<DiplomDaten> diplome(TDM& dm, const Auswahl& auswahl);

// Why a single diploma for this number prints nothing, in German (nobody holds the number, or its
// holder's category does not exist). Only meaningful when diplome() gave nothing.
QString nichtsZuDrucken(TDM& dm, const Auswahl& auswahl);

// Paints one diploma onto the printable area of painter's device (its width and height are the
// page model's PW and PH).
void DiplomZeichnen(QPainter& painter, const DruckLayout& layout, const Kopf& kopf, const DiplomDaten& d);

// Prints the diplomas as one job on device, one page each (blatt::seitenDrucken). Nothing is
// begun for no diplomas.
void drucken(QPagedPaintDevice& device, const DruckLayout& layout, const Kopf& kopf,
             const std::vector<DiplomDaten>& diplome, const std::function<void(int)>& fortschritt = {});

} // namespace diplom
