/*
 * Turns start signals and finishes into lines of two files, and keeps the starts in a table in
 * memory from which a finisher's start is looked up. A start signal goes to both files and the
 * table, a finish to the working file alone. starten() has to run before either, because it clears
 * the table and rebuilds it from the start-time file. Exporting copies the working file twice and
 * then empties it but leaves the starts, while initialisieren() clears the starts too.
 */
#include "capture/zeitspeicher.h"

#include "database/zeittext.h"
#include "platform/table/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/dateigruppe.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cmath>

namespace erfassung {

namespace {
// Day 0 of every DatumZeit here: 1 January 1900 counts as 2, and 06:00 on that day as 2.25.
const QDate Nulltag(1899, 12, 30);
constexpr qint64 MsProTag = 86400000;

QString ohneLeerzeichen(QString s) {
    s.remove(QLatin1Char(' '));
    return s;
}

// A list field that was left empty or cancelled stands for no list.
bool listeAngegeben(const QString& liste) {
    // Callers strip the blanks first, so a list typed as blanks alone counts as empty here. The
    // comparison with the marker is case-sensitive.
    return !liste.isEmpty() && liste != Zeitspeicher::Ungueltig;
}

// Pads with zeros to breite digits, which is 3 for milliseconds. A longer value is not cut.
QString zweistellig(qint64 v, int breite) {
    return QStringLiteral("%1").arg(v, breite, 10, QLatin1Char('0'));
}
} // namespace

// Date and time of day come from one reading of the clock. Two readings around midnight could join
// the old date to the new time and be a whole day off.
DatumZeit jetzt() {
    const QDateTime now = QDateTime::currentDateTime();
    return static_cast<double>(Nulltag.daysTo(now.date())) +
           static_cast<double>(now.time().msecsSinceStartOfDay()) / static_cast<double>(MsProTag);
}

// Taking off the floor leaves a fraction from 0 up to 1, so 45000.25 is written as 06:00.
QString zeitText(DatumZeit t) {
    return zeit::ZeitText(t - std::floor(t));
}

QString laufzeitText(double differenz) {
    // Whole days are not shown: a difference of many days (a damaged time) is cut to its part of a
    // day before it is counted in milliseconds, which would overflow.
    if (!std::isfinite(differenz)) differenz = 0;
    // fmod keeps the sign, so a finish before its start still gets its minus.
    if (std::fabs(differenz) > 1e6) differenz = std::fmod(differenz, 1.0);
    // Rounding happens once, before the split into fields, so a carry reaches seconds, minutes and
    // hours together. For example -0.25 gives -21600000 ms and the text "-06:00:00:000".
    qint64 ms = std::llround(differenz * static_cast<double>(MsProTag));
    QString vorzeichen;
    if (ms < 0) {
        vorzeichen = QStringLiteral("-");
        ms = -ms;
    }
    // The sign is already off, so the remainder is not negative. A difference of 1.5 days shows as
    // 12:00:00:000.
    ms %= MsProTag;
    return vorzeichen + zweistellig(ms / 3600000, 2) + QLatin1Char(':') + zweistellig(ms / 60000 % 60, 2) +
           QLatin1Char(':') + zweistellig(ms / 1000 % 60, 2) + QLatin1Char(':') + zweistellig(ms % 1000, 3);
}

// QString::number writes a point in any locale, hence the replacement. One step of the fifth
// decimal is 0.864 seconds.
QString tagesnummer(DatumZeit t) {
    QString s = QString::number(t, 'f', 5);
    s.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return s;
}

QString nummerText(const QString& eingabe) {
    const auto n = ganzzahl(eingabe);
    return n ? QString::number(*n) : QString();
}

QStringList listeTeilen(const QString& liste) {
    QStringList teile;
    for (const QString& teil : liste.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        teile.append(teil);
    return teile;
}

// The table gets its full size once, with one extra place because entries count from 1. Later code
// only overwrites places and never grows the vector.
Zeitspeicher::Zeitspeicher(const QString& verzeichnis)
    : m_verzeichnis(verzeichnis),
      m_laufzeiten(tbl::resolvePath(verzeichnis, QStringLiteral("Laufzeiten.tx$")),
                   QStringLiteral("seit dem letzten Export")),
      m_startzeiten(tbl::resolvePath(verzeichnis, QStringLiteral("Startzeiten.tx$")),
                    QStringLiteral("seit dem letzten \"Speicher initialisieren\"")),
      m_eintraege(static_cast<std::size_t>(MaxStarts) + 1) {}

void Zeitspeicher::exportResteAufraeumen(const QString& verzeichnis) {
    // ".BACKUP_<day>_<name>.neu~" and ".alt~": the name lies between the first dot and the last.
    const QStringList reste =
        QDir(verzeichnis)
            .entryList({QStringLiteral(".BACKUP_*~")}, QDir::Files | QDir::Hidden | QDir::System);
    // Takes off the leading dot and everything from the last dot on: ".BACKUP_a.txt.neu~" gives
    // "BACKUP_a.txt". Dots inside the name stay, which matters where the locale's decimal
    // separator is a point.
    for (const QString& e : reste)
        text::unterbrocheneKopieAufraeumen(verzeichnis, {e.mid(1, e.lastIndexOf(QLatin1Char('.')) - 1)});
}

// Resets the entries in place. The vector must keep its size, since eintragen() indexes into it
// without growing it.
void Zeitspeicher::StartspeicherLoeschen() {
    for (TStartEintrag& e : m_eintraege)
        e = TStartEintrag{};
    m_anzahl = 0;
}

// When the table is full the entry is left out and m_anzahl stays at MaxStarts, which keeps the
// index inside the vector. Counting up first puts the first entry at index 1.
void Zeitspeicher::eintragen(const QString& kategorie, const QString& nummer, DatumZeit t) {
    if (m_anzahl >= MaxStarts) return;
    ++m_anzahl;
    m_eintraege[static_cast<std::size_t>(m_anzahl)] = TStartEintrag{kategorie, nummer, t};
}

// Used both for a live signal and for reading the file back, so a restart applies the same length
// limits. An overlong item is skipped alone: the categories "A/LANG/B" store A and B.
void Zeitspeicher::listeEintragen(const QString& liste, bool kategorien, DatumZeit t) {
    const qsizetype laengste = kategorien ? 3 : 5;
    for (const QString& teil : listeTeilen(liste)) {
        if (teil.size() > laengste) continue;
        if (kategorien)
            eintragen(teil, QString(), t);
        else
            eintragen(QString(), teil, t);
    }
}

// A failure does not stop the start-up: the messages are collected and the remaining steps still
// run.
QStringList Zeitspeicher::starten(DatumZeit jetzt) {
    QStringList fehler;
    StartspeicherLoeschen();
    if (!m_laufzeiten.oeffnen()) fehler.append(m_laufzeiten.fehler());
    fehler.append(startzeitenEinlesen(jetzt));
    return fehler;
}

QStringList Zeitspeicher::startzeitenEinlesen(DatumZeit jetzt) {
    QStringList fehler;
    // A missing file is no error, it just means there are no starts. The file is read before
    // oeffnen() below, which would create it.
    if (QFileInfo::exists(m_startzeiten.pfad())) {
        QString grund;
        // Read whole or not at all: starts missing without a word would give wrong run times.
        const std::optional<QByteArray> inhalt = text::dateiLesen(m_startzeiten.pfad(), &grund);
        if (!inhalt) {
            fehler.append(QStringLiteral("Startzeiten.tx$ kann nicht gelesen werden (%1)").arg(grund));
        } else {
            QStringList uebersprungen;
            const QStringList zeilen = text::splitLines(text::decode(*inhalt));
            for (const QString& zeile : zeilen) {
                // Drops empty lines and lines of one or two blanks. Longer blank lines get past
                // this but hold neither keyword, so they are skipped below.
                if (zeile.compare(QStringLiteral("  ")) <= 0) continue;
                qsizetype listenbeginn;
                bool kategorien;
                if (const qsizetype k = zeile.indexOf(QStringLiteral("Kategorie")); k >= 0) {
                    // The offsets are the keyword's length plus one blank, 9 + 1 here and 10 + 1
                    // for "Teilnehmer". In "Startzeit;10:00:00:000;Kategorie A/B" the keyword is
                    // at 23 and the list begins at 33. The wording must match what
                    // startsignalUebernehmen() writes.
                    listenbeginn = k + 10;
                    kategorien = true;
                } else if (const qsizetype n = zeile.indexOf(QStringLiteral("Teilnehmer")); n >= 0) {
                    listenbeginn = n + 11;
                    kategorien = false;
                } else {
                    continue;
                }
                const qsizetype semikolon = zeile.indexOf(Trennzeichen);
                // Twelve characters are the length of "hh:nn:ss:zzz". Without a semicolon the time
                // is expected at the start of the line.
                const QString zeittext = semikolon < 0 ? zeile.left(12) : zeile.mid(semikolon + 1, 12);
                double tageszeit;
                try {
                    tageszeit = zeit::ZeitAusTextErfassung(zeittext);
                } catch (const zeit::KonvertierungsFehler&) {
                    // The entries read so far stay; a bad line is left out and reported once.
                    uebersprungen.append(zeile);
                    continue;
                }
                // The file keeps times of day only. Every start in it happened before this start-up,
                // so its date is the latest one on which that time of day was not after now; a run
                // across midnight then keeps its length, and a finish before its start shows as such.
                DatumZeit start = std::floor(jetzt) + tageszeit;
                // With now at 45000.02 (00:28:48), a start at 23:30 first becomes 45000.979, which
                // lies ahead, and so moves back to 44999.979. A start equal to now keeps today's
                // date.
                if (start > jetzt) start -= 1.0;
                listeEintragen(ohneLeerzeichen(zeile.mid(listenbeginn)), kategorien, start);
            }
            if (!uebersprungen.isEmpty())
                fehler.append(
                    QStringLiteral("In Startzeiten.tx$ wurden %1 Zeile(n) ohne gültige Zeit übersprungen, "
                                   "zum Beispiel:\r%2")
                        .arg(uebersprungen.size())
                        .arg(uebersprungen.first()));
        }
    }
    if (!m_startzeiten.oeffnen()) fehler.append(m_startzeiten.fehler());
    return fehler;
}

// Each list gives a line of its own with the same time, so a signal with both kinds writes two
// lines to each file.
void Zeitspeicher::startsignalUebernehmen(DatumZeit t, const QString& kategorien, const QString& nummern) {
    const auto uebernehmen = [&](const QString& eingabe, bool sindKategorien) {
        const QString liste = ohneLeerzeichen(eingabe);
        if (!listeAngegeben(liste)) return;
        // The whole list goes into the line, including items too long for the table.
        // startzeitenEinlesen() finds the time and the list by these separators and keywords, so
        // both methods must change together.
        const QString zeile =
            QStringLiteral("Startzeit") + Trennzeichen + zeitText(t) + Trennzeichen +
            (sindKategorien ? QStringLiteral("Kategorie ") : QStringLiteral("Teilnehmer ")) + liste;
        m_laufzeiten.schreiben(zeile);
        m_startzeiten.schreiben(zeile);
        // Runs whatever the two writes returned: the start counts for run times at once, even
        // while its line still waits for the disk.
        listeEintragen(liste, sindKategorien, t);
    };
    uebernehmen(kategorien, true);
    uebernehmen(nummern, false);
}

// False does not mean the line is lost: it waits in the file object, and calling this again for
// the same finish would record it twice.
bool Zeitspeicher::einlaufSchreiben(const QString& nummer, DatumZeit f) {
    return m_laufzeiten.schreiben(nummer + Trennzeichen + zeitText(f));
}

// Both loops run to the end so that the entry made last wins. With A at 09:00, "023" at 09:10 and
// A at 09:20, number 23 in category A gets 09:10, and number 7 in category "a" gets 09:20.
DatumZeit Zeitspeicher::startFuer(int nummer, const QString& kategorie) const {
    DatumZeit s = 0;
    for (int i = 1; i <= m_anzahl; ++i) {
        const TStartEintrag& e = m_eintraege[static_cast<std::size_t>(i)];
        if (e.Startnummer.isEmpty()) continue;
        // An entry that is not a number gives no value and matches nobody.
        if (const auto n = ganzzahl(e.Startnummer); n && *n == nummer) s = e.Startzeit;
    }
    // A start under the runner's own number wins even over a category start entered later.
    if (s > 0 || kategorie.isEmpty()) return s;
    for (int i = 1; i <= m_anzahl; ++i) {
        const TStartEintrag& e = m_eintraege[static_cast<std::size_t>(i)];
        if (!e.Kategorie.isEmpty() && e.Kategorie.compare(kategorie, Qt::CaseInsensitive) == 0)
            s = e.Startzeit;
    }
    return s;
}

// The working file's reason goes first while it has unsaved lines. Otherwise the result is the
// start-time file's reason, which may be empty.
QString Zeitspeicher::schreibFehler() const {
    if (m_laufzeiten.ungesichert() > 0) return m_laufzeiten.fehler();
    return m_startzeiten.fehler();
}

// Both results are taken before they are combined. Joining the calls directly with && would skip
// the start-time file whenever the working file fails.
bool Zeitspeicher::pruefen() {
    const bool lauf = m_laufzeiten.pruefen();
    const bool start = m_startzeiten.pruefen();
    return lauf && start;
}

QString Zeitspeicher::vorfaelle() const {
    QStringList l;
    for (const ZeitDatei* d : {&m_laufzeiten, &m_startzeiten})
        if (!d->vorfall().isEmpty()) l.append(d->vorfall());
    return l.join(QLatin1Char('\n'));
}

void Zeitspeicher::vorfaelleQuittieren() {
    m_laufzeiten.vorfallQuittieren();
    m_startzeiten.vorfallQuittieren();
}

// As in pruefen(), both files get their retry even when the first one fails.
bool Zeitspeicher::nachholen() {
    const bool lauf = m_laufzeiten.nachholen();
    const bool start = m_startzeiten.nachholen();
    return lauf && start;
}

// exportResteAufraeumen() finds leftovers by the "BACKUP_" prefix, so the two must agree.
QString Zeitspeicher::backupPfad(const QString& dateiname, DatumZeit t) const {
    return QDir(m_verzeichnis)
        .filePath(QStringLiteral("BACKUP_") + tagesnummer(t) + QLatin1Char('_') + dateiname);
}

Zeitspeicher::Ergebnis Zeitspeicher::exportieren(const QString& ziel, DatumZeit t) {
    Ergebnis e;
    // The result is ignored on purpose of this order: start-time lines are not part of the export,
    // so their waiting does not hold it up.
    m_startzeiten.nachholen();
    // A working file deleted or replaced from outside is written back first: the export copies it.
    if (!m_laufzeiten.pruefen()) {
        e.ok = false;
        e.fehler = QStringLiteral("Die Zeiten wurden nicht exportiert: %1\r%2")
                       .arg(m_laufzeiten.vorfall(), m_laufzeiten.fehler());
        return e;
    }
    if (!m_laufzeiten.nachholen()) {
        e.ok = false;
        e.fehler = QStringLiteral(
                       "Die Zeiten wurden nicht exportiert: %1 Zeile(n) sind noch nicht in Laufzeiten.tx$ "
                       "gespeichert.\r%2")
                       .arg(m_laufzeiten.wartend())
                       .arg(m_laufzeiten.fehler());
        return e;
    }
    // What an export killed midway left beside the same targets goes before the new copies.
    const QString backup = backupPfad(QFileInfo(ziel).fileName(), t);
    for (const QString& z : {ziel, backup})
        text::unterbrocheneKopieAufraeumen(QFileInfo(z).absolutePath(), {QFileInfo(z).fileName()});
    QString grund;
    if (!text::copyFileAtomically(m_laufzeiten.pfad(), ziel, &grund)) {
        e.ok = false;
        e.fehler =
            QStringLiteral("Die Datei %1 kann nicht nach %2 kopiert werden.\r%3")
                .arg(QDir::toNativeSeparators(m_laufzeiten.pfad()), QDir::toNativeSeparators(ziel), grund);
        return e;
    }
    // If this copy fails, the target already exists but the working file is still full, so a
    // repeated export carries the same lines again.
    if (!text::copyFileAtomically(m_laufzeiten.pfad(), backup, &grund)) {
        e.ok = false;
        e.fehler =
            QStringLiteral("Die Datei %1 kann nicht nach %2 kopiert werden.\r%3")
                .arg(QDir::toNativeSeparators(m_laufzeiten.pfad()), QDir::toNativeSeparators(backup), grund);
        return e;
    }
    // Set before the emptying, so the caller learns of the backup even when leeren() fails.
    e.backup = backup;
    // Both copies are on disk (synced and renamed into place): only now may the working file go.
    if (!m_laufzeiten.leeren()) {
        e.ok = false;
        e.fehler = m_laufzeiten.fehler();
    }
    return e;
}

Zeitspeicher::Ergebnis Zeitspeicher::initialisieren(DatumZeit t) {
    Ergebnis e;
    // The result does not matter here, because lines that still wait are added to the backup
    // below.
    m_laufzeiten.nachholen();
    // The file must have been opened once before its content is known. Without this, an unopened
    // file would look empty and be cleared with no backup.
    if (!m_laufzeiten.istOffen() && !m_laufzeiten.oeffnen()) {
        e.ok = false;
        e.fehler = m_laufzeiten.fehler() + QStringLiteral(". Es wurde nichts gelöscht.");
        return e;
    }
    // The backup comes from what the station keeps of the file, so it is whole even when the file
    // was deleted or replaced from outside.
    QByteArray inhalt = m_laufzeiten.inhalt() + m_laufzeiten.wartendeBytes();
    // With nothing recorded no backup is made, and e.backup stays empty.
    if (!inhalt.isEmpty()) {
        const QString backup = backupPfad(QStringLiteral("Laufzeiten.txt"), t);
        QString grund;
        if (!text::writeFileAtomically(backup, inhalt, &grund)) {
            e.ok = false;
            e.fehler = QStringLiteral(
                           "Die Sicherungskopie %1 kann nicht angelegt werden. Es wurde nichts gelöscht.\r%2")
                           .arg(QDir::toNativeSeparators(backup), grund);
            return e;
        }
        e.backup = backup;
    }
    // The start table is cleared only after both files are empty. If either fails, the method
    // returns first and the starts stay in memory.
    for (ZeitDatei* d : {&m_laufzeiten, &m_startzeiten}) {
        if (!d->oeffnen() || !d->leeren()) {
            e.ok = false;
            e.fehler = d->fehler();
            return e;
        }
    }
    StartspeicherLoeschen();
    return e;
}

} // namespace erfassung
