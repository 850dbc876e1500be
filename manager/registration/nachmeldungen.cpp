/*
 * Carries late registrants between the participant table and the rows of the exchange file. For
 * the export, ausTabelle() copies the visible records into rows and exportFehler() finds texts
 * that would break the file. For the import, importieren() decides for each row whether to pass
 * over it, fill an existing record or append a new one, and collects the outcome that
 * Importergebnis::bericht() puts into words. Its lookups, Kandidaten and Inhaber, are built from
 * the records present at the start and must be told of each save, or later rows would be judged by
 * an outdated state.
 */
#include "manager/registration/nachmeldungen.h"

#include "database/laufdatamodul.h"
#include "manager/registration/personensuche.h"
#include "platform/table/bulkguard.h"
#include "platform/table/editguard.h"
#include "platform/table/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/fehler.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace nachmeldung {

namespace {

const QString Listname = QStringLiteral("LISTNAME");

// The first participant in LISTNAME order whose LISTNAME begins with a text, letter case aside.
// The LISTNAME index orders by the bytes of the key, equal keys in record order: so among the
// participants that qualify the first is the one with the smallest (bytes, record number).
// The folded names of the table are sorted once; rows saved during the import go to a small
// ordered set beside them, and a record saved again no longer counts in the sorted part.
class Kandidaten {
public:
    Kandidaten(const tbl::Table& t, const std::vector<tbl::Bookmark>& saetze)
        : m_t(t), m_feld(t.fieldIndex(Listname)) {
        if (m_feld < 0)
            throw tbl::TableError(QStringLiteral("Die Teilnehmertabelle hat kein Feld LISTNAME."));
        m_basis.reserve(saetze.size());
        for (const tbl::Bookmark b : saetze)
            m_basis.push_back({Personensuche::falten(m_t.recordValue(b, m_feld).toString()), b});
        std::sort(m_basis.begin(), m_basis.end());
    }

    // Looks through the names beginning with the text in both parts and returns the best record,
    // or 0 when none qualifies. The parts are sorted by folded name, but the winner is decided by
    // the Windows-1252 bytes, so the whole run has to be compared and the first hit is not enough.
    tbl::Bookmark erster(const QString& anfang) const {
        // Record number 0 sorts before the real ones, which start at 1, so lower_bound() does not
        // step over an entry with exactly this name.
        const Eintrag probe{anfang.toLower(), 0};
        tbl::Bookmark best = 0;
        QByteArray bestBytes;
        auto pruefen = [&](const Eintrag& e) {
            const QByteArray bytes = text::toCp1252(m_t.recordValue(e.b, m_feld).toString());
            if (!best || bytes < bestBytes || (bytes == bestBytes && e.b < best)) {
                best = e.b;
                bestBytes = bytes;
            }
        };
        // Names with the same beginning stand next to each other in the sorted order, so the first
        // one that does not match ends the run.
        for (auto it = std::lower_bound(m_basis.begin(), m_basis.end(), probe);
             it != m_basis.end() && it->gefaltet.startsWith(probe.gefaltet); ++it)
            if (!m_veraltet.count(it->b)) pruefen(*it);
        for (auto it = m_neu.lower_bound(probe); it != m_neu.end() && it->gefaltet.startsWith(probe.gefaltet);
             ++it)
            pruefen(*it);
        return best;
    }

    // A record was saved: its LISTNAME may be new.
    void nachPost(tbl::Bookmark b) {
        // For a record just appended this mark has no effect, as the sorted part does not hold it.
        m_veraltet.insert(b);
        const auto alt = m_wo.find(b);
        if (alt != m_wo.end()) {
            // A record saved before has an entry under its earlier name; it must go first, or the
            // record would be found under both names.
            m_neu.erase(alt->second);
            m_wo.erase(alt);
        }
        // Read back from the table, so this must run after the commit. The iterator stays valid
        // while other entries of the set come and go.
        m_wo[b] = m_neu.insert({Personensuche::falten(m_t.recordValue(b, m_feld).toString()), b}).first;
    }

private:
    struct Eintrag {
        QString gefaltet;
        tbl::Bookmark b;
        // The record number breaks ties, so two participants with the same folded name remain two
        // entries in the set.
        bool operator<(const Eintrag& o) const { return std::tie(gefaltet, b) < std::tie(o.gefaltet, o.b); }
    };

    const tbl::Table& m_t;
    int m_feld;
    // Sorted in the constructor and not changed afterwards; outdated entries are masked by
    // m_veraltet instead of being taken out.
    std::vector<Eintrag> m_basis;
    std::unordered_set<tbl::Bookmark> m_veraltet;
    std::set<Eintrag> m_neu;
    // Leads from a record to its entry in m_neu. After a save the table no longer holds the old
    // name by which the entry could be found.
    std::unordered_map<tbl::Bookmark, std::set<Eintrag>::iterator> m_wo;
};

// Who holds which start number: a number may have several holders (the duplicate check reports
// them), and a row counts as its holder's when any of them is that person. Numbers below 1 are
// never looked up.
class Inhaber {
public:
    Inhaber(const tbl::Table& t, const std::vector<tbl::Bookmark>& saetze, int fNummer)
        : m_t(t), m_fNummer(fNummer) {
        m_basis.reserve(saetze.size());
        // A record without a number comes back from nummer() as 0 and is left out here together
        // with 0 and the negative numbers.
        for (const tbl::Bookmark b : saetze)
            if (const qint64 n = nummer(b); n >= 1) m_basis.push_back({n, b});
        std::sort(m_basis.begin(), m_basis.end());
    }
    // Gives the holders present at the start in record order, then those saved during the import.
    // The result is empty when the number is free.
    std::vector<tbl::Bookmark> von(qint64 n) const {
        std::vector<tbl::Bookmark> r;
        for (auto it =
                 std::lower_bound(m_basis.begin(), m_basis.end(), std::pair<qint64, tbl::Bookmark>{n, 0});
             it != m_basis.end() && it->first == n; ++it)
            r.push_back(it->second);
        const auto [von, bis] = m_neu.equal_range(n);
        for (auto it = von; it != bis; ++it)
            r.push_back(it->second);
        return r;
    }
    // Call it after the commit, since the number is read from the stored record. An adopted record
    // had no number of 1 or more before, so it cannot already stand in m_basis.
    void aufnehmen(tbl::Bookmark b) { m_neu.emplace(nummer(b), b); }

private:
    qint64 nummer(tbl::Bookmark b) const {
        const QVariant n = m_t.recordValue(b, m_fNummer);
        return n.isValid() ? std::llround(n.toDouble()) : 0;
    }
    const tbl::Table& m_t;
    int m_fNummer;
    std::vector<std::pair<qint64, tbl::Bookmark>> m_basis;
    std::unordered_multimap<qint64, tbl::Bookmark> m_neu;
};

// Names a row for messages, for example "Muster Hans (Startnummer 12)". Trimming removes the blank
// left over when one of the two names is missing.
QString wer(const Zeile& z) {
    QString s = (z.name + QLatin1Char(' ') + z.vorname).trimmed();
    if (s.isEmpty()) s = QStringLiteral("(ohne Namen)");
    if (z.startnummer) s += QStringLiteral(" (Startnummer %1)").arg(*z.startnummer);
    return s;
}

// Lists a long list as its first lines and a count of the rest, so a box stays on the screen.
QString aufzaehlen(const QStringList& zeilen) {
    // With 30 lines the box shows the first 25 and then "... und 5 weitere"; with exactly 25 there
    // is no such last line.
    constexpr qsizetype Hoechstens = 25;
    if (zeilen.size() <= Hoechstens) return zeilen.join(QLatin1Char('\r'));
    return zeilen.mid(0, Hoechstens).join(QLatin1Char('\r')) +
           QStringLiteral("\r... und %1 weitere").arg(zeilen.size() - Hoechstens);
}

} // namespace

std::vector<Zeile> ausTabelle(const TDM& dm) {
    const tbl::Table& t = *dm.TableTeilnehmer;
    auto feld = [&](const tbl::Field& f) { return f.index(); };
    const int fNummer = feld(dm.TableTeilnehmerSTARTNUM);
    const int fRangliste = feld(dm.TableTeilnehmerRANGLISTE);
    const int fBezahlt = feld(dm.TableTeilnehmerBEZAHLT);
    const int fGeld = feld(dm.TableTeilnehmerSTARTGELD);
    // Pairs each text member of a row with its field index, so that one loop can copy all nine. A
    // text field added to Zeile needs an entry here too.
    const std::pair<QString Zeile::*, int> texte[] = {{&Zeile::name, feld(dm.TableTeilnehmerNAME)},
                                                      {&Zeile::vorname, feld(dm.TableTeilnehmerVORNAME)},
                                                      {&Zeile::jahrgang, feld(dm.TableTeilnehmerJAHRGANG)},
                                                      {&Zeile::sex, feld(dm.TableTeilnehmerSEX)},
                                                      {&Zeile::kategorie, feld(dm.TableTeilnehmerKATEGORIE)},
                                                      {&Zeile::verein, feld(dm.TableTeilnehmerVEREIN)},
                                                      {&Zeile::strasse, feld(dm.TableTeilnehmerSTRASSE)},
                                                      {&Zeile::plzOrt, feld(dm.TableTeilnehmerPLZ_ORT)},
                                                      {&Zeile::email, feld(dm.TableTeilnehmerEMAIL)}};

    std::vector<Zeile> zeilen;
    // The rows follow the filter and the order set at the moment of the call; participants hidden
    // by the filter are not exported.
    for (const tbl::Bookmark b : t.visibleRecords()) {
        Zeile z;
        const QVariant nummer = t.recordValue(b, fNummer);
        // Without a value the member stays unset, so a missing number is written as an empty field
        // and not as 0. The same holds for the logical fields and the fee below.
        if (nummer.isValid()) z.startnummer = std::llround(nummer.toDouble());
        for (const auto& [wert, f] : texte)
            z.*wert = t.recordValue(b, f).toString();
        const QVariant rangliste = t.recordValue(b, fRangliste);
        if (rangliste.isValid()) z.rangliste = rangliste.toBool();
        const QVariant bezahlt = t.recordValue(b, fBezahlt);
        if (bezahlt.isValid()) z.bezahlt = bezahlt.toBool();
        const QVariant geld = t.recordValue(b, fGeld);
        if (geld.isValid()) z.startgeld = std::llround(geld.toDouble());
        zeilen.push_back(std::move(z));
    }
    return zeilen;
}

// Returns an empty text when every row can be written; otherwise the message lists each affected
// participant with the names of the fields to correct.
QString exportFehler(const std::vector<Zeile>& zeilen) {
    QStringList falsch;
    for (const Zeile& z : zeilen) {
        const QStringList felder = unzulaessigeFelder(z);
        if (!felder.isEmpty())
            falsch.append(wer(z) + QStringLiteral(": ") + felder.join(QStringLiteral(", ")));
    }
    if (falsch.isEmpty()) return {};
    return QStringLiteral("Die Nachmeldungen wurden NICHT exportiert.\r"
                          "Die Datei trennt die Felder mit einem Strichpunkt (;) und jeden Teilnehmer mit "
                          "einem Zeilenende. Bei folgenden Teilnehmern steht ein Strichpunkt oder ein "
                          "Zeilenumbruch in einem Feld; der Hauptrechner würde ihre Daten verschoben lesen. "
                          "Bitte korrigieren Sie diese Felder und exportieren Sie dann noch einmal:\r") +
           aufzaehlen(falsch);
}

QString Importergebnis::bericht() const {
    // Set at the start of importieren(); a result that never went through it has nothing to
    // report.
    if (!gelesen) return {};
    QString s = QStringLiteral("Nachmeldungen eingelesen: %1 neu, %2 übernommen.").arg(neu).arg(uebernommen);
    // Lines that were refused come first, then the reason for an early stop, and last the lines
    // that needed no action.
    if (!uebersprungen.empty()) {
        QStringList zeilen;
        for (const Fehlzeile& f : uebersprungen)
            zeilen.append(QStringLiteral("Zeile %1: %2").arg(f.zeilennummer).arg(f.grund));
        s += QStringLiteral("\rFolgende Zeilen wurden NICHT eingelesen:\r") + aufzaehlen(zeilen);
    }
    if (!abbruch.isEmpty()) s += QStringLiteral("\r") + abbruch;
    // The lines that carry no new late registrant, by reason.
    auto zeilen = [](int n) {
        return n == 1 ? QStringLiteral("1 Zeile") : QStringLiteral("%1 Zeilen").arg(n);
    };
    QStringList uebergangen;
    if (ohneNummer) uebergangen.append(zeilen(ohneNummer) + QStringLiteral(" mit Startnummer 0 oder -1"));
    if (schonVorhanden)
        uebergangen.append(zeilen(schonVorhanden) +
                           QStringLiteral(", deren Startnummer dieselbe Person schon hat"));
    if (leereZeilen)
        uebergangen.append(leereZeilen == 1 ? QStringLiteral("1 leere Zeile")
                                            : QStringLiteral("%1 leere Zeilen").arg(leereZeilen));
    if (!uebergangen.isEmpty())
        s +=
            QStringLiteral("\rÜbergangen, da ohne neue Nachmeldung:\r") + uebergangen.join(QLatin1Char('\r'));
    return s;
}

// Only fills the fields of the record being edited; the caller must have opened the edit and
// commits it afterwards. The texts are set even when empty, so an adopted record takes over the
// whole row: a street it had is emptied if the row has none.
void zeileSpeichern(TDM& dm, const Zeile& z) {
    dm.TableTeilnehmerSTARTNUM.setAsInteger(z.startnummer.value_or(0));
    dm.TableTeilnehmerNAME.setAsString(z.name);
    dm.TableTeilnehmerVORNAME.setAsString(z.vorname);
    dm.TableTeilnehmerJAHRGANG.setAsString(z.jahrgang);
    dm.TableTeilnehmerSEX.setAsString(z.sex);
    dm.TableTeilnehmerKATEGORIE.setAsString(z.kategorie);
    dm.TableTeilnehmerVEREIN.setAsString(z.verein);
    dm.TableTeilnehmerSTRASSE.setAsString(z.strasse);
    dm.TableTeilnehmerPLZ_ORT.setAsString(z.plzOrt);
    dm.TableTeilnehmerEMAIL.setAsString(z.email);
    for (auto [feld, wert] : {std::pair{&dm.TableTeilnehmerRANGLISTE, z.rangliste},
                              std::pair{&dm.TableTeilnehmerBEZAHLT, z.bezahlt}}) {
        if (wert)
            feld->setAsBoolean(*wert);
        else
            feld->clear();
    }
    if (z.startgeld)
        dm.TableTeilnehmerSTARTGELD.setAsInteger(*z.startgeld);
    else
        dm.TableTeilnehmerSTARTGELD.clear();
}

// Takes the rows in file order. Suppose Muster Hans holds number 12: a row 12 for him counts as
// already present, a row 12 for Meier Eva is reported as refused, and a row 13 for Muster Hans is
// appended, because his record already has a number. If his record had no number, the row 13 would
// fill it, provided the year of birth matches too.
Importergebnis importieren(TDM& dm, const Inhalt& inhalt) {
    Importergebnis e;
    e.gelesen = true;
    // The lines the reader refused start the list, so the report shows them together with those
    // refused here.
    e.uebersprungen = inhalt.fehler;
    e.leereZeilen = inhalt.leereZeilen;
    tbl::Table& t = *dm.TableTeilnehmer;
    tbl::BulkGuard halten(t); // the windows show the late registrants once, after the last line
    // Must come before visibleRecords(): participants hidden by a filter hold start numbers too
    // and can be the record a row belongs to.
    t.setFiltered(false);
    t.setIndexName(Listname);

    // The field widths are needed because a stored text may be shorter than the one in the file;
    // comparing with the uncut text would miss the same person.
    const int breiteName = dm.TableTeilnehmerNAME.def().length;
    const int breiteVorname = dm.TableTeilnehmerVORNAME.def().length;
    const int breiteJahrgang = dm.TableTeilnehmerJAHRGANG.def().length;
    const int fNummer = dm.TableTeilnehmerSTARTNUM.index();
    const int fName = dm.TableTeilnehmerNAME.index();
    const int fVorname = dm.TableTeilnehmerVORNAME.index();
    const int fJahrgang = dm.TableTeilnehmerJAHRGANG.index();
    const int fListname = dm.TableTeilnehmerLISTNAME.index();
    const std::vector<tbl::Bookmark> saetze = t.visibleRecords();
    Kandidaten kandidaten(t, saetze);
    Inhaber inhaber(t, saetze, fNummer);
    for (const Zeile& z : inhalt.zeilen) {
        const qint64 nummer = z.startnummer.value_or(0);
        // A missing number counts as 0, so it falls under the same rule as 0 and -1.
        if (nummer < 1) {
            ++e.ohneNummer;
            continue;
        }
        // A late registrant without a surname cannot be found, listed or printed; a line of only
        // a number is what a file cut short leaves, and would block that number for the real one.
        if (z.name.trimmed().isEmpty()) {
            e.uebersprungen.push_back(
                {z.zeilennummer, QStringLiteral("Die Zeile hat keinen Namen; die Startnummer ") +
                                     QString::number(nummer) + QStringLiteral(" wurde nicht eingelesen.")});
            continue;
        }
        // As the record will hold them.
        const QString name = z.name.left(breiteName);
        const QString vorname = z.vorname.left(breiteVorname);
        const QString jahrgang = z.jahrgang.left(breiteJahrgang);

        // Comes before the search by name: a number that is taken ends the row here in either
        // case, so the import does not give it to a second record.
        if (const std::vector<tbl::Bookmark> halter = inhaber.von(nummer); !halter.empty()) {
            // Built as surname, blank, first name to be compared with LISTNAME, and folded on both
            // sides so that differences removed by falten() do not make it another person.
            const QString person = Personensuche::falten(name + QLatin1Char(' ') + vorname);
            auto nameVon = [&](tbl::Bookmark b) { return t.recordValue(b, fListname).toString(); };
            if (std::none_of(halter.begin(), halter.end(),
                             [&](tbl::Bookmark h) { return Personensuche::falten(nameVon(h)) == person; }))
                e.uebersprungen.push_back(
                    {z.zeilennummer,
                     QStringLiteral("Die Startnummer %1 hat schon %2; %3 wurde nicht eingelesen.")
                         .arg(nummer)
                         .arg(nameVon(halter.front()), (name + QLatin1Char(' ') + vorname).trimmed())});
            else
                ++e.schonVorhanden;
            continue;
        }

        // The search goes by the beginning of the name and ignores letter case, so "Muster Hans"
        // can also bring up "Muster Hansjakob". Hence the exact comparison of the single fields
        // that follows.
        const tbl::Bookmark kandidat = kandidaten.erster(name + QLatin1Char(' ') + vorname);
        bool uebernehmen = false;
        if (kandidat) {
            const QVariant n = t.recordValue(kandidat, fNummer);
            // Below 0.5 means no number, 0 or a negative one, the same border that rounding draws
            // in Inhaber. A record that has a number is left alone and the row is appended.
            uebernehmen = (!n.isValid() || n.toDouble() < 0.5) &&
                          t.recordValue(kandidat, fName).toString() == name &&
                          t.recordValue(kandidat, fVorname).toString() == vorname &&
                          t.recordValue(kandidat, fJahrgang).toString() == jahrgang;
        }
        try {
            // Editing works on the current record, so the cursor has to stand on the candidate
            // before the guard opens the edit.
            if (uebernehmen) t.gotoBookmark(kandidat);
            // Half a row must not be saved by the next move.
            tbl::EditGuard satz(t, uebernehmen ? tbl::EditGuard::Mode::Edit : tbl::EditGuard::Mode::Append);
            zeileSpeichern(dm, z);
            satz.commit();
        } catch (const std::exception& fehler) {
            // The error is kept in the result instead of being passed on, so the caller still gets
            // the counts of the rows saved before it.
            e.abbruch = QStringLiteral("Zeile %1 (%2) konnte nicht gespeichert werden:\r%3\r"
                                       "Die Zeilen danach wurden nicht eingelesen.")
                            .arg(z.zeilennummer)
                            .arg(wer(z), plat::grund(fehler));
            break;
        }
        // Both lookups learn of the record before the next row is judged. If the file holds number
        // 12 twice, the second row then finds the first as its holder.
        kandidaten.nachPost(t.bookmark());
        inhaber.aufnehmen(t.bookmark());
        ++(uebernehmen ? e.uebernommen : e.neu);
    }
    // The reader's refusals stand before those added here; sorting puts them into file order, so
    // 3, 9 and then 5 become 3, 5, 9.
    std::stable_sort(e.uebersprungen.begin(), e.uebersprungen.end(),
                     [](const Fehlzeile& a, const Fehlzeile& b) { return a.zeilennummer < b.zeilennummer; });
    return e;
}

} // namespace nachmeldung
