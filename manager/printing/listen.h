#pragma once
// The list and ranking commands and the press ranking without the main window: which participants
// a layout shows (index and filter of the shared participant table), the walk over the selected
// categories, and where each report run goes. The main window's handlers ask for the categories
// and the printer, run the run-time computation, and call these; the tests and the benchmark call
// them alone.
//
// Table state: every command works inside one Tabellenzustand. It puts the participant table into
// the index NAME without filter, which is where every list command leaves it, and puts it back
// there on every way out: a cancelled dialog, an error of the table engine, a refused print job.
// No command ever leaves its filter behind.
//
// One category rule: a participant belongs to the category whose CODE equals its KATEGORIE,
// trimmed and regardless of letter case (the data module's lookup and the run-time computation
// use the same rule); kategorieBedingung() writes that rule as a filter.
//
// Printing: on a printer every selected category is a print job of its own. When the print
// dialog chose a PDF file, the runs of one command are collected and written into that one file,
// each starting on a new page, so that no category overwrites the one before it. A print job that
// fails is an error (plat::Fehler) and leaves no half-written file.
#include "platform/report/report.h"
#include "platform/table/cursorguard.h"

#include <QString>

#include <vector>

class TDM;
class TFrmLaufReports;

namespace rpt {
class LinePrinter;
}

namespace listen {

// --- filter texts -----------------------------------------------------------------------------

// The participants of the category with this code: KATEGORIE equal to the code, trimmed and
// regardless of letter case, as a parenthesised filter condition.
QString kategorieBedingung(const QString& code);

// The five commands that list category by category.
enum class Liste { Rangliste, Zieleinlaufliste, Zeitkontrollblatt, Startnummernverlosung, Startliste };

// The four participant lists.
enum class Teilnehmerliste { NachName, NachStartnummer, NachVerein, NichtTeilnehmer };

// What the two menu toggles say.
struct Schalter {
    bool ohneZielzeitSichtbar = true; // "Teilnehmer ohne Zielzeit in Rangliste sichtbar"
    bool startgeldSichtbar = true;    // "Startgeldinformationen bei den Teilnehmerlisten sichtbar"
};

// The prompt of the category selection, whether the run times are computed first, the index.
QString aufforderung(Liste liste);
bool mitLaufzeiten(Liste liste);
QString index(Liste liste);
// The filter of one selected category.
QString filter(Liste liste, const QString& code, const Schalter& schalter);

// --- table state --------------------------------------------------------------------------------

// See the file comment. Made at the start of a command, before its dialogs.
class Tabellenzustand {
public:
    explicit Tabellenzustand(TDM& dm);
    // The normal end: puts the table back; TableError when that fails.
    void ende() { m_guard.restore(); }

private:
    static tbl::Table& vorbereitet(TDM& dm);
    tbl::CursorGuard m_guard;
};

// --- where the runs go --------------------------------------------------------------------------

class Ausgabe {
public:
    virtual ~Ausgabe() = default;
    // One report run: previewed (returns when the preview has been closed) or printed.
    virtual void bericht(rpt::Report& report, const QString& was) = 0;
    // After the last run: what was collected is written out.
    virtual void abschliessen() {}
};

// The modal preview of every run, one after the other; a print from a preview that failed is an
// error (plat::Fehler) and ends the command.
class Vorschau final : public Ausgabe {
public:
    explicit Vorschau(QWidget* parent) : m_parent(parent) {}
    void bericht(rpt::Report& report, const QString& was) override;

private:
    QWidget* m_parent;
};

// Printing on the application's current printer (the one the print dialog chose) in `kopien`
// copies: a job per run on a printer, one file for all runs when the target is a PDF file.
class Druck final : public Ausgabe {
public:
    explicit Druck(int kopien) : m_kopien(kopien) {}
    void bericht(rpt::Report& report, const QString& was) override;
    void abschliessen() override;

private:
    int m_kopien;
    std::vector<rpt::Document> m_datei;
};

// --- the commands -------------------------------------------------------------------------------

// The walk over the selected categories (DRUCKEN) in stored order: the run-time setting and the
// filter of each, then one run. Expects the selection, the computation and the print dialog done.
void kategorienListen(TDM& dm, TFrmLaufReports& reports, Liste liste, const Schalter& schalter,
                      Ausgabe& ausgabe);

// One ranking over all selected categories; nothing when none is selected.
void rangliste(TDM& dm, TFrmLaufReports& reports, const Schalter& schalter, Ausgabe& ausgabe);

// A participant list; `abgebrochen` is the selection's outcome (not asked for the
// non-participant list, which always runs).
void teilnehmerliste(TDM& dm, TFrmLaufReports& reports, Teilnehmerliste art, bool abgebrochen,
                     const Schalter& schalter, Ausgabe& ausgabe);

// The category overview over the whole category table.
void kategorienliste(TFrmLaufReports& reports, Ausgabe& ausgabe);

// --- press ranking ------------------------------------------------------------------------------

// A text brought to a width: above 0 cut to it or filled on the right; 0 empty; below 0 never
// cut, filled on the left to minus the width.
QString TextAuffuellen(const QString& text, QChar fuellzeichen, qint8 breite);

struct PresseKopf {
    QString veranstalter;
    QString titel;
    QString datum;
};

// The rows of one category in the press ranking: at most five, the finishers first with ranks
// 1 to 5, then those who gave up without a rank. Reads the participant table in its current
// index and filter.
QStringList presseZeilen(TDM& dm);

// Writes the press ranking of the selected categories onto an open line printer; plat::Fehler when
// the printer refuses a line.
void presserangliste(TDM& dm, const PresseKopf& kopf, rpt::LinePrinter& drucker);

} // namespace listen
