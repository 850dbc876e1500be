#pragma once
// What the capture station keeps of a race, without any widget: the working file Laufzeiten.tx$,
// the start-time file Startzeiten.tx$, the start table, the take-over of a start signal, the finish
// line, the export and the emptying. The main window drives it; the kill test and the benchmark
// drive it alone.
//
// Ownership: one Zeitspeicher per running station, owned by the main window; it owns both time
// files (open for the whole run) and the start table. Single-threaded.
#include "capture/zeitdatei.h"
#include "platform/text/zahl.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace erfassung {

// A moment as the station keeps it: days since 30 December 1899, the time of day as the fraction.
using DatumZeit = double;

// Now from the system clock, with milliseconds.
DatumZeit jetzt();
// The time-of-day text "hh:nn:ss:zzz" of a moment.
QString zeitText(DatumZeit t);
// A run time (finish minus start, in days): whole days are not shown; a finish before its start is
// shown with a leading "-" so that it cannot be taken for a run time.
QString laufzeitText(double differenz);
// The day number of a backup name: days with exactly five decimals and the locale's decimal separator.
QString tagesnummer(DatumZeit t);
// A typed start number (text::ganzeZahl): blanks in front, an optional sign and decimal digits;
// nothing else.
inline std::optional<int> ganzzahl(const QString& text) {
    return text::ganzeZahl(text);
}
// The number text of a finish line: the typed number without leading zeros, or "" when it is none.
QString nummerText(const QString& eingabe);
// Splits a list of the start-signal dialog at "/"; empty items are dropped ("A//D" gives A and D).
QStringList listeTeilen(const QString& liste);

struct TStartEintrag {
    QString Kategorie;   // at most 3 characters; empty in a participant entry
    QString Startnummer; // at most 5 characters, as typed; empty in a category entry
    DatumZeit Startzeit = 0;
};

class Zeitspeicher {
public:
    static constexpr int MaxStarts = 10000;
    static inline const QString Trennzeichen = QStringLiteral(";");
    static inline const QString Ungueltig = QStringLiteral("INVALID");

    explicit Zeitspeicher(const QString& verzeichnis);

    const QString& Verzeichnis() const { return m_verzeichnis; }
    ZeitDatei& Laufzeiten() { return m_laufzeiten; }
    ZeitDatei& Startzeiten() { return m_startzeiten; }

    // Start-up: empties the start table, opens the working file (created when missing), rebuilds the
    // start table from Startzeiten.tx$ and leaves that file open. A rebuilt start gets the latest
    // date on which its time of day was not after `jetzt`. Returns what went wrong, in German.
    QStringList starten(DatumZeit jetzt);

    void StartspeicherLoeschen();
    int AnzahlStarts() const { return m_anzahl; }
    const TStartEintrag& Startspeicher(int i) const {
        return m_eintraege.at(static_cast<std::size_t>(i));
    } // 1-based

    // The take-over of one start signal at moment t: the category line, then the number line, each
    // to the working file before the start-time file, and their entries in the start table. A list
    // that is empty or "INVALID" writes and stores nothing. Lines that cannot be written wait (wartend()).
    void startsignalUebernehmen(DatumZeit t, const QString& kategorien, const QString& nummern);

    // Writes the finish line "number;time". True when it is on disk.
    bool einlaufSchreiben(const QString& nummer, DatumZeit f);

    // The start of a finishing runner: the latest start entry whose number equals `nummer` as a
    // number ("023" is 23); without one, the latest entry of `kategorie` (letter case ignored; an
    // empty code matches nothing). 0 when there is none.
    DatumZeit startFuer(int nummer, const QString& kategorie) const;

    // Lines waiting in memory because the disk refused them, in both files.
    int wartend() const { return m_laufzeiten.wartend() + m_startzeiten.wartend(); }
    // Lines held in memory only, in both files (ZeitDatei::ungesichert): what closing would lose.
    int ungesichert() const { return m_laufzeiten.ungesichert() + m_startzeiten.ungesichert(); }
    QString schreibFehler() const;
    bool nachholen();
    // Looks whether both files are still the ones the station writes and writes back a file deleted,
    // replaced or cut shorter from outside (ZeitDatei::pruefen). False while one is not back.
    bool pruefen();
    // What happened to the files from outside, in German, one line each; "" when nothing did.
    QString vorfaelle() const;
    void vorfaelleQuittieren();

    struct Ergebnis {
        bool ok = true;
        QString fehler; // German, for the error box
        QString backup; // the backup copy made, when one was made
    };
    // The name of a backup copy of `dateiname` made at `t`, in the data directory.
    QString backupPfad(const QString& dateiname, DatumZeit t) const;
    // Copies the working file to ziel and to its backup copy, both on disk, and only then empties it.
    // Refused while lines wait in memory: they would be missing from the export. What an export
    // killed midway left beside the same targets is settled first (text::unterbrocheneKopieAufraeumen).
    Ergebnis exportieren(const QString& ziel, DatumZeit t);
    // At the station's start: what an export killed midway left of its backup copies in the data
    // directory is settled; the export's own target is chosen anew each time, so its leftovers go
    // with the next export to the same target.
    static void exportResteAufraeumen(const QString& verzeichnis);
    // Empties both files and the start table; first keeps a backup copy of the working file when it
    // holds lines that were not exported (waiting lines included). Nothing is emptied when that fails.
    Ergebnis initialisieren(DatumZeit t);

private:
    void eintragen(const QString& kategorie, const QString& nummer, DatumZeit t);
    void listeEintragen(const QString& liste, bool kategorien, DatumZeit t);
    QStringList startzeitenEinlesen(DatumZeit jetzt);

    QString m_verzeichnis;
    ZeitDatei m_laufzeiten;
    ZeitDatei m_startzeiten;
    std::vector<TStartEintrag> m_eintraege; // index 0 unused, 1..MaxStarts
    int m_anzahl = 0;
};

} // namespace erfassung
