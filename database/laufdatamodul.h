#pragma once
// The data module of QuorvelPro: owns both tables for the whole run, applies the record rules
// (defaults, normalisation before every save, flush after every save), keeps title, date and
// organizer, and offers the time conversion, the index rebuild and the repair.
#include "database/records.h"
#include "platform/table/table.h"
#include "platform/text/fehler.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tbl {
class CursorGuard;
}

// Why a table of the data directory could not be opened at the start, found without windows so
// that the start can say the real reason and offer the repair where it helps.
struct Tabellenbefund {
    enum class Art {
        Fehlt,             // no such file in the data directory
        Gesperrt,          // another program (or a second start) holds it
        Schreibgeschuetzt, // it is there, but may not be written (read-only medium, no permission)
        Beschaedigt,       // it is there and free, but the engine refuses what it holds
        Ersetzung          // a group of its files is being replaced, or was left half replaced
    };
    Art art = Art::Beschaedigt;
    QString grund;            // German: what is wrong, for the message
    bool reparierbar = false; // what is left can be read, so the repair can take it over
    // Schreibgeschuetzt for the table's memo or index file alone (the table file and its folder
    // may be written): that file, and grund names it with the system's reason.
    QString datei;
};

class TDM : public QObject {
    Q_OBJECT
public:
    // The first TDM created becomes DM (and DM is cleared again when it is destroyed).
    explicit TDM(QObject* parent = nullptr);
    ~TDM() override;

    tbl::Table* TableKategorie = nullptr;
    tbl::DataSource* DSKategorie = nullptr;
    tbl::Table* TableTeilnehmer = nullptr;
    tbl::DataSource* DSTeilnehmer = nullptr;

    tbl::Field TableKategorieCODE, TableKategorieSEX, TableKategorieKATEGORIE, TableKategorieDRUCKEN,
        TableKategorieLAUFZEIT, TableKategorieSTARTZEIT, TableKategorieSTARTGELD;

    tbl::Field TableTeilnehmerNAME, TableTeilnehmerVORNAME, TableTeilnehmerJAHRGANG, TableTeilnehmerSEX,
        TableTeilnehmerKATEGORIE, TableTeilnehmerSTARTNUM, TableTeilnehmerVEREIN, TableTeilnehmerSTRASSE,
        TableTeilnehmerPLZ_ORT, TableTeilnehmerEMAIL, TableTeilnehmerRANGLISTE, TableTeilnehmerLISTNAME,
        TableTeilnehmerBEZAHLT, TableTeilnehmerSTARTGELD, TableTeilnehmerSTARTZEIT, TableTeilnehmerZIELZEIT,
        TableTeilnehmerLAUFZEIT, TableTeilnehmerLAUFWERT, TableTeilnehmerMEMO1;

    tbl::Table* Table1 = nullptr; // spare tables of the repair, without record rules
    tbl::Table* Table2 = nullptr;

    QString Titel;
    QString Veranstalter; // INI Wettkampf/Veranstalter, read by WettkampfLesen; nothing writes it
    QString Datum;
    QString Verzeichnis;
    bool TabellenFehler = false;
    bool AlleKategorien = false;
    QString IniDatei;

    // Start-up: data directory = current directory, open both tables exclusively, set
    // TabellenFehler when one fails. Returns the messages for the program start to show (an error
    // per table that did not open, then an information on the likely cause, and one more naming a
    // table that another program holds); none when both opened.
    // Ending the program is the main window's job.
    // The program never runs without the five participant tags: when the production index is
    // missing or unusable (emptied, cut, overwritten, deleted), they are rebuilt from the records as
    // the index rebuild does, and one information says so. A start is never refused for it: the
    // repair lives inside the program.
    // A participant table that is there and free but damaged (its memo file missing or empty, the
    // table file cut short) is not reported as unopenable when the repair can read what is left:
    // TabellenFehler stays set and ReparaturAngebot holds the question for the start to ask.
    plat::Meldungen DataModuleCreate();

    // The question of the start when the participant table can be repaired (empty otherwise):
    // what is wrong, that a backup comes first, and whether to repair now.
    QString ReparaturAngebot;
    // The answer to ReparaturAngebot. Yes: the repair runs, the table is opened exclusively again
    // and TabellenFehler cleared, so the program starts normally; the messages tell what the
    // repair did. No: nothing is written, and the messages are those of a table that cannot be
    // opened.
    plat::Meldungen StartReparatur(bool reparieren);

    // Why the table at dbfPath, which did not open exclusively with the engine's message fehler,
    // cannot be opened; io makes the system calls (tests make them fail). Looks only, writes
    // nothing; whether a repair could read it is asked only for the participant table (mitReparatur).
    // A memo or index file that may not be written is named as such (Schreibgeschuetzt, datei), and
    // no repair is offered for it: the records are sound.
    static Tabellenbefund TabelleBefinden(const QString& dbfPath, const QString& fehler,
                                          const tbl::FileAccess& io, bool mitReparatur);

    // Closes both tables at the end of the run and returns what could not be saved; a table that
    // fails to close is closed all the same. The close's own failures, which the destructor would
    // have to swallow, reach the user this way.
    plat::Meldungen TabellenSchliessen();

    // Test seam: the system calls of both live tables from now on (before DataModuleCreate for a
    // start that fails, later for a close that fails).
    void setDateizugriff(const tbl::FileAccess& io);

    void TableKategorieNewRecord(tbl::Table& t);
    void TableTeilnehmerNewRecord(tbl::Table& t);
    void TableKategorieBeforePost(tbl::Table& t);
    void TableTeilnehmerBeforePost(tbl::Table& t);
    void TableKategorieAfterPost(tbl::Table& t);
    void TableTeilnehmerAfterPost(tbl::Table& t);

    // Titel, Datum (with their defaults) and Veranstalter (empty when missing) from Quorvel.INI.
    void WettkampfLesen();
    void WettkampfSchreiben(); // ini::IniWriteError when the file cannot be written

    double ZeitAusText(const QString& text) const; // zeit::KonvertierungsFehler

    // The five participant tags are all there, with their expressions (names ignore case).
    static bool TagsVollstaendig(const tbl::Table& t);
    // Deletes those of the five tags that exist and builds all five anew from the records, on a
    // table open exclusively. The index rebuild and the start-up use it.
    static void TagsNeuAufbauen(tbl::Table& t);

    // Rebuilds the five participant tags from scratch; afterwards the participant table is open
    // shared, without filter, in LISTNAME order. Throws tbl::TableError (German message) when it
    // fails; the table is then reopened shared when that is still possible.
    void IndexeNeuAufbauen();

    // Repairs the participant table: backup TeilnehmerCorrupt<N>.dbf/.dbt/.mdx, copy of every
    // readable record and field into new files, which replace the live files only when complete,
    // then the index rebuild. Returns a warning for the caller to show when fields could not be
    // copied. Throws tbl::TableError (German message) when the repair fails; the live table is then
    // as it was before and open again.
    plat::Meldungen TeilnehmerReparieren();

    // Outcome of the last repair, for the caller and the tests.
    int ReparaturNummer = 0;         // N of the backup files; 0 when no backup was made
    int ReparaturFehlendeWerte = 0;  // field values that could not be copied
    int ReparaturFehlendeSaetze = 0; // records the table file counted but no longer holds whole

    // Test seam: called by the repair after each record copied into the new files (1-based count).
    // A test lets it throw to check that a repair failing midway leaves the live table unchanged.
    std::function<void(int)> ReparaturSchritt;

    // The category of a participant: the first category in table order whose CODE equals kategorie,
    // both trimmed, ignoring case; ignores the category filter and never moves the category cursor.
    // Returns 0 when there is none.
    tbl::Bookmark KategorieVon(const QString& kategorie) const;
    QVariant KategorieWert(tbl::Bookmark kategorie, const QString& feld) const;
    // The name (field KATEGORIE) of the category with this code; empty when there is none.
    QString KategorieName(const QString& code) const;

    // Removes the work directories that a repair killed midway left in dir (the repair makes its
    // new files in one and removes it when it ends), except one that still holds a file a pending
    // group replacement needs, and the temporary files of a backup copy killed midway. The repair
    // and the start call it while no other repair can run on these tables, after they have settled
    // such groups.
    static void ReparaturResteEntfernen(const QString& dir);
    // N of the next backup TeilnehmerCorrupt<N>: the smallest whose .dbf does not exist.
    static int naechsteSicherung(const QString& dir);

private:
    void IndexSicherstellen(plat::Meldungen& meldungen);
    std::optional<Tabellenbefund> TabelleOeffnen(tbl::Table* t, bool mitReparatur);
    plat::Meldung TabellenFehlerHinweis() const; // the likely cause when a table did not open
    // The tables that another program holds, in German; empty when neither is held.
    static QString GesperrtHinweis(const std::optional<Tabellenbefund>& kategorie,
                                   const std::optional<Tabellenbefund>& teilnehmer);

    // The steps of TeilnehmerReparieren.
    void LiveSchliessen(tbl::CursorGuard& zustand);
    void DatensaetzeKopieren(const QString& sicherungDbf, const QString& neuDbf);
    plat::Meldungen ReparaturMeldungen() const;

    tbl::FileAccess m_dateizugriff = tbl::FileAccess::system();
};

extern TDM* DM;
