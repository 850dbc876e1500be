/*
 * Walks the category table and then the participant table and builds a text report of what is
 * wrong in them. The check methods share one Bericht, to which they add lines and a count of
 * findings. The participant checks depend on index order: duplicates are found by comparing a
 * record with the one before it, by start number first and by name afterwards. Missing start
 * numbers and fees are noted during the first walk and saved as 0 after it, before the name check.
 * An exception that stops the checks becomes a counted message, and the filters and the NAME order
 * are then reset whether or not the checks finished.
 */
#include "database/datenpruefung.h"

#include "database/laufdatamodul.h"
#include "database/zeittext.h"
#include "platform/table/bulkguard.h"
#include "platform/table/editguard.h"
#include "platform/text/fehler.h"

#include <optional>
#include <vector>

namespace datenpruefung {

namespace {

// Eight blanks, the width of "Fehler: ", so that a second line starts under the text of the first.
const QString Einzug8 = QStringLiteral("        ");

// A field holding only blanks counts as empty, the same as one with no characters.
bool leer(const QString& zeit) {
    return zeit.trimmed().isEmpty();
}

// State of one run: the report grows in the order in which the checks are called, so that order is
// also the order of its sections.
class Pruefung {
public:
    explicit Pruefung(TDM* dm) : d(dm) {}

    void kategorienPruefen();
    void teilnehmerPruefen();
    void namenPruefen();

    // For headings and blank lines, which must not raise the count of findings.
    void zeile(const QString& text) { bericht.zeilen.append(text); }
    // One call is one finding, however many lines it has: a two-line message adds three lines, the
    // last one blank, and raises the count by 1.
    void meldung(const QStringList& zeilen) {
        bericht.zeilen.append(zeilen);
        bericht.zeilen.append(QString());
        ++bericht.meldungen;
    }

    Bericht bericht;

private:
    // The caller builds both message lines beforehand; they are used only when the time is
    // refused.
    void zeitPruefen(const QString& zeit, const QString& kopf, const QString& zweiteZeile);
    TDM* d; // the checks run only once pruefen() has found it there
};

// A time that ZeitAusText refuses would stop the run-time computation later; report it here.
void Pruefung::zeitPruefen(const QString& zeit, const QString& kopf, const QString& zweiteZeile) {
    // A missing time is no error here; whether one is needed is decided in teilnehmerPruefen.
    if (leer(zeit)) return;
    try {
        // Only the refusal matters, so the value is dropped. Any other exception passes through
        // and ends the run in pruefen.
        zeit::ZeitAusText(zeit);
    } catch (const zeit::KonvertierungsFehler&) {
        meldung({kopf, zweiteZeile});
    }
}

// Read by record number: the category table's cursor is shared with the category window and
// stays where it is.
void Pruefung::kategorienPruefen() {
    const tbl::Table* k = d->TableKategorie;
    const int codeFeld = k->fieldIndex(QStringLiteral("CODE"));
    const int startFeld = k->fieldIndex(QStringLiteral("STARTZEIT"));
    for (const tbl::Bookmark satz : k->visibleRecords()) {
        const QString code = k->recordValue(satz, codeFeld).toString();
        const QString start = k->recordValue(satz, startFeld).toString();
        if (start.length() > 5 && start.length() < 12) {
            meldung(
                {QStringLiteral("Fehler: Die Startzeit der Kategorie ") + code +
                     QStringLiteral(" hat nicht das korrekte Format."),
                 QStringLiteral("       ") + start + QStringLiteral(" -> entweder HH.MM oder HH.MM.SS.TTT")});
        } else {
            zeitPruefen(start,
                        QStringLiteral("Fehler: Die Startzeit der Kategorie ") + code +
                            QStringLiteral(" ist keine gültige Uhrzeit."),
                        QStringLiteral("       ") + start);
        }
    }
}

// Needs the filter off, as pruefen leaves it, because a hidden record could separate two holders
// of one number from the comparison. Leaves the table in STARTNUM order.
void Pruefung::teilnehmerPruefen() {
    tbl::Table* t = d->TableTeilnehmer;
    t->setIndexName(QStringLiteral("STARTNUM"));

    // Saving a record whose STARTNUM was empty moves it in the STARTNUM order that the walk is
    // following; so the walk only collects, and the records are saved after it.
    struct Reparatur {
        tbl::Bookmark satz;
        QString name;
        bool startgeld;
        bool startnummer;
    };
    std::vector<Reparatur> reparaturen;

    QString vorName;
    QString vorNummer;
    if (!t->isEmpty()) {
        for (t->first(); !t->eof(); t->next()) {
            const QString name = d->TableTeilnehmerLISTNAME.asString();
            const QString email = d->TableTeilnehmerEMAIL.asString();
            if (!email.isEmpty() && !email.contains(QLatin1Char('@')))
                meldung({QStringLiteral("Fehler: Die eMail Adresse von ") + name +
                             QStringLiteral(" ist unvollständig."),
                         QStringLiteral("eMail: ") + email});

            // Taken before the number is read, since an empty field and a stored 0 must stay
            // distinguishable: only the empty one is repaired.
            const bool startgeldLeer = d->TableTeilnehmerSTARTGELD.isNull();
            const bool nummerLeer = d->TableTeilnehmerSTARTNUM.isNull();
            if (startgeldLeer || nummerLeer)
                reparaturen.push_back({t->bookmark(), name, startgeldLeer, nummerLeer});

            // A record without a number is checked as if it already held the 0 it gets later, so
            // its category and times are still tested.
            double nummer = 0;
            QString nummerText = QStringLiteral("0");
            if (nummerLeer) {
                meldung({QStringLiteral("Fehler: Die ungültige Startnummer von ") + name,
                         Einzug8 + QStringLiteral("wurde auf 0 gesetzt")});
            } else {
                nummer = d->TableTeilnehmerSTARTNUM.asFloat();
                nummerText = d->TableTeilnehmerSTARTNUM.asString();
            }

            // A negative number skips the category and time checks; the e-mail check and the
            // noting of an empty fee have already been done.
            if (nummer >= 0) {
                // Number 0 may occur repeatedly. Three participants with number 12 give two
                // messages, first with second and second with third.
                if (nummer > 0 && nummerText == vorNummer)
                    meldung({QStringLiteral("Fehler: ") + vorName + QStringLiteral(" und ") + name,
                             Einzug8 + QStringLiteral("haben die selbe Startnummer: ") + vorNummer});

                const QString kategorie = d->TableTeilnehmerKATEGORIE.asString();
                QString kategorieStart; // none when the participant has no category
                if (kategorie.isEmpty()) {
                    meldung({QStringLiteral("Fehler: Die Kategoriezuteilung von ") + name +
                             QStringLiteral(" fehlt.")});
                } else {
                    // The lookup trims the code and ignores letter case, so "a1 " finds "A1". It
                    // returns 0 for no match, which cannot be a record because they are numbered
                    // from 1.
                    const tbl::Bookmark kat = d->KategorieVon(kategorie);
                    if (kat == 0) {
                        meldung({QStringLiteral("Fehler: Die Kategorie ") + kategorie +
                                 QStringLiteral(" von ") + name + QStringLiteral(" gibt es nicht.")});
                    } else {
                        // A category marked "u" takes everyone; otherwise the two values must be
                        // equal.
                        const QString kategorieSex = d->KategorieWert(kat, QStringLiteral("SEX")).toString();
                        if (d->TableTeilnehmerSEX.asString() != kategorieSex &&
                            kategorieSex != QLatin1String("u"))
                            meldung(
                                {QStringLiteral("Fehler: Die Kategoriezuteilung von ") + name,
                                 Einzug8 + QStringLiteral(
                                               "stimmt nicht mit dem Geschlecht der Kategorie überein.")});
                        kategorieStart = d->KategorieWert(kat, QStringLiteral("STARTZEIT")).toString();
                    }
                }

                const QString start = d->TableTeilnehmerSTARTZEIT.asString();
                const QString ziel = d->TableTeilnehmerZIELZEIT.asString();
                if (ziel.length() > 5 && start.length() < 4 && kategorieStart.length() < 4)
                    meldung({QStringLiteral("Fehler: ") + name + QStringLiteral(" (") + nummerText +
                             QStringLiteral(") hat eine Zielzeit, aber keine Startzeit.")});
                zeitPruefen(start,
                            QStringLiteral("Fehler: Die Startzeit von ") + name +
                                QStringLiteral(" ist keine gültige Uhrzeit."),
                            Einzug8 + QStringLiteral("Startzeit: ") + start);
                zeitPruefen(ziel,
                            QStringLiteral("Fehler: Die Zielzeit von ") + name +
                                QStringLiteral(" ist keine gültige Uhrzeit."),
                            Einzug8 + QStringLiteral("Zielzeit: ") + ziel);
            }
            vorName = name;
            vorNummer = nummerText;
        }
    }

    // The walk is over, so a record that changes its place in the index can no longer be skipped
    // or met twice.
    for (const Reparatur& r : reparaturen) {
        try {
            t->gotoBookmark(r.satz);
            // Saving runs TableTeilnehmerBeforePost, which also puts KATEGORIE into capitals.
            tbl::EditGuard satz(*t);
            if (r.startgeld) d->TableTeilnehmerSTARTGELD.setAsInteger(0);
            if (r.startnummer) d->TableTeilnehmerSTARTNUM.setAsInteger(0);
            satz.commit(); // record rules: LISTNAME recomputed, flushed at once
        } catch (const std::exception& e) {
            // Reported and passed over; the next record is still repaired.
            meldung({QStringLiteral("Fehler: Der Datensatz von ") + r.name +
                         QStringLiteral(" kann nicht gespeichert werden."),
                     Einzug8 + plat::grund(e)});
        }
    }
}

// Relies on the NAME order placing equal list names side by side. It runs after the repairs, so it
// reads the LISTNAME values they recomputed.
void Pruefung::namenPruefen() {
    tbl::Table* t = d->TableTeilnehmer;
    t->setIndexName(QStringLiteral("NAME"));
    if (t->isEmpty()) return;
    // The first participant has no neighbour before it, also when its list name is empty.
    QString vorName;
    bool erster = true;
    for (t->first(); !t->eof(); t->next()) {
        const QString name = d->TableTeilnehmerLISTNAME.asString();
        if (!erster && name == vorName)
            meldung({QStringLiteral("Warnung: ") + name + QStringLiteral(" hat einen Doppelgänger."),
                     Einzug8 + QStringLiteral("Bitte prüfen ob dies so korrekt ist oder Duplikat löschen.")});
        vorName = name;
        erster = false;
    }
}

} // namespace

Bericht pruefen(TDM* d) {
    Pruefung p(d);
    // The walks move the participant cursor record by record: the windows follow once, at the end.
    std::optional<tbl::BulkGuard> halten;
    // Optional because without a data module there is no table to hold. It lives until the
    // function returns, so the final change of filter and order is covered too.
    if (d) halten.emplace(*d->TableTeilnehmer);
    try {
        if (!d) throw tbl::TableError(QStringLiteral("Die Tabellen sind nicht geöffnet."));
        // A filter left on by a window would hide records from the checks.
        d->TableTeilnehmer->setFiltered(false);
        d->TableKategorie->setFiltered(false);
        p.zeile(QStringLiteral("Test der Kategorien Daten..."));
        p.zeile(QString());
        p.kategorienPruefen();
        p.zeile(QStringLiteral("Test der Teilnehmer Daten..."));
        p.zeile(QString());
        p.teilnehmerPruefen();
        p.namenPruefen();
    } catch (const std::exception& e) {
        // What was found before the error stays in the report, and the abort itself is counted in
        // the total below.
        p.meldung({QStringLiteral("Fehler: Die Prüfung wurde abgebrochen: ") + plat::grund(e)});
    }
    p.zeile(QStringLiteral("Ende der Datenprüfung."));
    p.zeile(QString::number(p.bericht.meldungen) + QStringLiteral(" Fehler/Warnung gefunden."));
    if (d) {
        // A separate try, because this also runs after a failed check, when the tables may fail
        // again. The report already ends with its total, so a failure here is not added to it.
        try {
            d->TableTeilnehmer->setFiltered(false);
            d->TableKategorie->setFiltered(false);
            d->TableTeilnehmer->setIndexName(QStringLiteral("NAME"));
        } catch (const std::exception&) {
            plat::verschluckt("Die Tabellen konnten nach der Datenprüfung nicht zurückgestellt werden");
        }
    }
    return p.bericht;
}

} // namespace datenpruefung
