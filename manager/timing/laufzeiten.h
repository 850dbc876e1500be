#pragma once
// The timing logic of QuorvelPro, without any widget: reading an exported time file of the capture
// station into review lines and category starts, the corrected copy of that file, storing the
// accepted review lines in the participants, the run-time computation and the processing of one
// hand-time line. The windows (correction window, hand entry) and the menu commands call these;
// the tests and the benchmark call them alone.
//
// Who owns what: every function works on the tables of the data module it is given and posts
// through its record rules (each post is flushed at once). None keeps state between calls. None
// shows a message box: questions and messages go through the callbacks the caller passes.
//
// Failure discipline:
//   - A time file is read and checked whole before anything is stored: a start line whose time
//     cannot be read stops the reading with every such line named, and nothing of the file is
//     stored.
//   - Review lines are checked whole (pruefzeilenPruefen) before the first one is stored.
//   - The corrected copy appears under its final name only when the review was accepted and its
//     content is complete on disk; an existing copy is never replaced.
//   - The run-time computation never stops at a bad record: it leaves that record without a run
//     time and names it in its one report list.
#include "database/laufdatamodul.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace laufzeiten {

// ---- time file --------------------------------------------------------------------------------

// The mass start of one category code read from a category start line.
struct KategorieStart {
    int zeile = 0; // 1-based line of the file
    QString code;  // as written in the file (blanks removed)
    QString zeit;  // time-of-day text "hh:nn:ss:zzz"
};

struct Einlesung {
    QStringList kategorieZeilen;                 // the category start lines, unchanged, in file order
    std::vector<KategorieStart> kategorieStarts; // one per code, in file order
    QStringList pruefzeilen;                     // the review lines of the correction window
    QStringList fehler; // start lines whose time cannot be read; when not empty nothing may be stored
};

// Reads the lines of a time file (CR LF and LF alike) into review lines and category starts.
Einlesung zeitdateiLesen(const QStringList& zeilen);
// The same from a file; plat::Fehler when the file cannot be read.
Einlesung zeitdateiLesen(const QString& pfad);

// The name of the corrected copy of the file `pfad`: "<name> %V<n+1>.txt" for "<name> %V<n>.<ext>",
// else "<name> %V1.txt", in the same directory. Only the file name is looked at, never the path.
QString kopieName(const QString& pfad);
// The version that the copy name carries (1 for "... %V1.txt"), 0 when it carries none.
int kopieVersion(const QString& pfad);

// Sets the start time of each category named by a category start line, unless the category
// already has one. Codes too long or not in the category table go to `nichtGefunden` (one German
// message each); a category that already has a different start time is kept and named in
// `zweiteStarts`. The category table's filter, filter switch and current record are as they were
// afterwards, also when a post fails (the failure is thrown, the category being set is not saved).
struct KategorieErgebnis {
    QStringList nichtGefunden;
    QStringList zweiteStarts;
};
KategorieErgebnis kategorienStarten(TDM& dm, const std::vector<KategorieStart>& starts);

// The review lines whose time is not a readable time-of-day text, as German lines naming the line
// number; empty when every line can be stored.
QStringList pruefzeilenPruefen(const QStringList& zeilen);

// How storing talks to the user: messages are shown one at a time, questions answer yes or no.
struct Rueckfragen {
    std::function<void(const QString&)> meldung;
    std::function<bool(const QString&)> frage;
};

// The copy line of a review line: the line without any blank.
QString kopieZeile(const QString& pruefzeile);

// Stores the accepted review lines in the participants found by their start numbers (the first
// in the current order), asking before a different stored time is replaced.
void pruefzeilenSpeichern(TDM& dm, const QStringList& zeilen, const Rueckfragen& rueckfragen);

// The corrected copy of one reading. The temp file is made when the reading starts, so that a
// directory that cannot take the copy is known before the review; it gets its final name only by
// festschreiben(). The destructor removes a temp file that was not committed.
class KorrigierteKopie {
public:
    explicit KorrigierteKopie(QString zielName); // plat::Fehler when no temp file can be made there
    ~KorrigierteKopie();
    KorrigierteKopie(const KorrigierteKopie&) = delete;
    KorrigierteKopie& operator=(const KorrigierteKopie&) = delete;

    // Writes the lines (CR LF, Windows-1252), syncs them and links the file under the wanted name,
    // or, when a file of that name exists, under the next version that is free. Returns the name
    // used. plat::Fehler when it fails; the temp file is then removed and nothing is replaced.
    QString festschreiben(const QStringList& zeilen);
    const QString& zielName() const { return m_ziel; }

private:
    QString m_ziel;
    QString m_temp;
    int m_fd = -1;
};

// ---- run-time computation ---------------------------------------------------------------------

// The run-time text "hh:nn:ss,t" of a run time in milliseconds (0 up to one day); the tenth is cut,
// not rounded.
QString LaufzeitText(qint64 millisekunden);

struct Berechnung {
    int geschrieben = 0;  // participants whose values changed and were posted
    QStringList probleme; // German, one line per participant or category; empty when all went well
};

// Computes LAUFZEIT and LAUFWERT of every participant with a start number above 0, in the current
// order and filter of the participant table. Posts only records whose values change; leaves the
// participant table's current record where it was, also when a post fails half-way (the failure is
// thrown; what was posted before it stays).
Berechnung LaufzeitenBerechnen(TDM& dm, const QString& keineZeit, const QString& aufgegeben);

// ---- hand entry -------------------------------------------------------------------------------

enum HandzeitErgebnis { Gespeichert = 0, ZeitFehler = 1, NichtGefunden = 2, Tippfehler = 3 };

// Twice the length that the single entry's time field takes. A list line is not cut: every part of
// a hand time is read with a bounded number of digits, and what follows the time is ignored.
constexpr int HandzeileMaxLaenge = 40;

// Processes one hand-time line: on Gespeichert the participant's times are replaced and the line
// becomes the number, a blank and the run-time text.
int HandzeitVerarbeiten(TDM& dm, QString& zeile);

// The number of a typed start-number text (blanks around it allowed); empty when it is no whole
// number of at most ten digits.
std::optional<qint64> HandStartnummer(const QString& nummerText);

// Times of a participant captured at the finish or read from a time file (not by an earlier hand
// entry), which a hand entry would replace; empty when there are none.
QString erfassteZeiten(TDM& dm);

// The marks of the hand-time list.
inline const QString MarkeOk = QStringLiteral("  >OK");
QString HandzeitMarke(int ergebnis);

// One run of the hand-time list: every line not yet marked OK is processed and marked. Returns
// true when every processed line was stored (the caller then empties the list).
bool HandzeitListeVerarbeiten(TDM& dm, QStringList& zeilen);

} // namespace laufzeiten
