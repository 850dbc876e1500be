/*
 * Resets participant fields in bulk or empties a whole table once the user has agreed.
 * DatenLoeschenClick asks the question and passes the field commands to felderZuruecksetzen, the
 * emptying to tabelleLeeren. The field walk asks braucht whether a record differs and lets aendern
 * write the target, so the two switches must agree on every target value. tabelleLeeren closes the
 * table, opens it exclusively, empties it and opens it shared, and its error text depends on the
 * step that failed.
 */
#include "manager/registration/ruecksetzen.h"

#include "database/laufdatamodul.h"
#include "database/records.h"
#include "platform/table/bulkguard.h"
#include "platform/table/cursorguard.h"
#include "platform/table/editguard.h"
#include "platform/text/fehler.h"
#include "platform/ui/messagebox.h"

#include <cmath>

namespace ruecksetzen {

QString frage(Befehl befehl) {
    switch (befehl) {
    case Befehl::TeilnehmerDeaktivieren:
        return QStringLiteral("Wollen Sie wirklich alle Läufer deaktivieren? (Startnummern = -1)");
    case Befehl::StartnummernLoeschen:
        return QStringLiteral(
            "Wollen Sie wirklich die Startnummern aller Läufer löschen? (Startnummern = 0)");
    case Befehl::ZeitenLoeschen:
        return QStringLiteral("Wollen Sie wirklich die Start- und Zieleinlaufzeiten aller Läufer löschen?");
    case Befehl::StertgeldLoeschen:
        return QStringLiteral("Wollen Sie wirklich die Startgelder aller Läufer löschen?");
    case Befehl::RanglisteLoeschen:
        return QStringLiteral("Wollen Sie wirklich die Ranglistenanforderung aller Läufer löschen?");
    case Befehl::TeilnehmerdatenbankLoeschen:
        return QStringLiteral("Wollen Sie wirklich die ganze Teilnehmerdatenbank löschen?");
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // when a new command lacks its question.
    return {};
}

namespace {

// A null field counts as different even when false is wanted, so the reset also replaces nulls
// with a stored value.
bool anders(const tbl::Field& f, bool soll) {
    return f.isNull() || f.asBoolean() != soll;
}
// The field is read as a float and rounded before comparing, so a stored -0.9999999 still equals
// -1 and is not saved again.
bool anders(const tbl::Field& f, qint64 soll) {
    return f.isNull() || std::llround(f.asFloat()) != soll;
}
bool nichtLeer(const tbl::Field& f) {
    return !f.asString().isEmpty();
}

// Whether the current participant needs the change, and the change itself.
bool braucht(TDM& dm, Befehl befehl) {
    switch (befehl) {
    case Befehl::TeilnehmerDeaktivieren:
        return anders(dm.TableTeilnehmerSTARTNUM, qint64(-1));
    case Befehl::StartnummernLoeschen:
        // Only numbers from 1 up are cleared: a deactivated participant (-1) keeps the -1 and is
        // not counted as changed.
        return std::llround(dm.TableTeilnehmerSTARTNUM.asFloat()) > 0;
    case Befehl::ZeitenLoeschen:
        // One leftover among the four fields is enough, and aendern then writes all four. A
        // participant with empty times but a null LAUFWERT is therefore still changed.
        return nichtLeer(dm.TableTeilnehmerSTARTZEIT) || nichtLeer(dm.TableTeilnehmerZIELZEIT) ||
               nichtLeer(dm.TableTeilnehmerLAUFZEIT) || dm.TableTeilnehmerLAUFWERT.isNull() ||
               dm.TableTeilnehmerLAUFWERT.asFloat() != records::LaufwertFehlt;
    case Befehl::StertgeldLoeschen:
        return anders(dm.TableTeilnehmerBEZAHLT, false) || anders(dm.TableTeilnehmerSTARTGELD, qint64(0));
    case Befehl::RanglisteLoeschen:
        return anders(dm.TableTeilnehmerRANGLISTE, false);
    // Emptying is no field change: with this command felderZuruecksetzen walks the table, changes
    // nothing and returns 0.
    case Befehl::TeilnehmerdatenbankLoeschen:
        break;
    }
    return false;
}

// Expects the record to be in Edit already and leaves the saving to the caller. A value written
// here that braucht would still call different makes every later run save the same records again.
void aendern(TDM& dm, Befehl befehl) {
    switch (befehl) {
    case Befehl::TeilnehmerDeaktivieren:
        dm.TableTeilnehmerSTARTNUM.setAsInteger(-1);
        break;
    case Befehl::StartnummernLoeschen:
        dm.TableTeilnehmerSTARTNUM.setAsInteger(0);
        break;
    case Befehl::ZeitenLoeschen:
        dm.TableTeilnehmerSTARTZEIT.setAsString(QString());
        dm.TableTeilnehmerZIELZEIT.setAsString(QString());
        dm.TableTeilnehmerLAUFZEIT.setAsString(QString());
        dm.TableTeilnehmerLAUFWERT.setAsFloat(records::LaufwertFehlt);
        break;
    case Befehl::StertgeldLoeschen:
        dm.TableTeilnehmerBEZAHLT.setAsBoolean(false);
        dm.TableTeilnehmerSTARTGELD.setAsInteger(0);
        break;
    case Befehl::RanglisteLoeschen:
        dm.TableTeilnehmerRANGLISTE.setAsBoolean(false);
        break;
    case Befehl::TeilnehmerdatenbankLoeschen:
        break;
    }
}

} // namespace

int felderZuruecksetzen(TDM& dm, Befehl befehl) {
    tbl::Table& t = *dm.TableTeilnehmer;
    tbl::BulkGuard halten(t); // the windows show the result once
    t.setFiltered(false);     // settles a pending participant
    // Created after the filter is switched off and before the index changes, so it is the index
    // that restore brings back; the filter stays off.
    tbl::CursorGuard ordnung(t);
    t.setIndexName(QString());
    int geaendert = 0;
    for (t.first(); !t.eof(); t.next()) {
        if (!braucht(dm, befehl)) continue;
        tbl::EditGuard satz(t); // a refused change must not be saved by the next move
        aendern(dm, befehl);
        satz.commit();
        // Counted after the commit, so a refused save, which leaves by exception, is never
        // included.
        ++geaendert;
    }
    // The order comes back before first(): the other way round, the current record would be the
    // first in stored order, not in the table's own index.
    ordnung.restore();
    t.first();
    return geaendert;
}

void tabelleLeeren(tbl::Table& t, const QString& name) {
    if (!t.isOpen())
        throw plat::Fehler(
            QStringLiteral("Die Tabelle %1 ist nicht geöffnet und wurde nicht gelöscht.").arg(name));
    // Settles a pending record while the table is still untouched; if that fails, the exception
    // leaves before anything has been closed.
    t.checkBrowseMode();
    tbl::BulkGuard halten(t); // close, open, empty and open again: the windows reload once
    tbl::CursorGuard vorher(t);
    // Nothing may stay closed without a word: whatever fails, the table goes back to how it was
    // and the user learns what happened to the data.
    const auto zurueck = [&](const QString& text) {
        try {
            // After a failed emptying the table is still open exclusively, after a failed open it
            // may be closed; closing first lets restore start from the same state in both cases.
            if (t.isOpen()) t.close();
            vorher.restore();
            return plat::Fehler(text + QStringLiteral("\rDie Tabelle ist wieder geöffnet."));
        } catch (const std::exception& e) {
            // A failed reopening must not hide the first error: text stays in front and the second
            // reason follows.
            return plat::Fehler(text +
                                QStringLiteral("\rDie Tabelle konnte nicht wieder geöffnet werden:\r%1\r"
                                               "Bitte beenden Sie das Programm und prüfen Sie die "
                                               "Dateien im Datenverzeichnis.")
                                    .arg(plat::grund(e)));
        }
    };
    try {
        t.close();
    } catch (const std::exception& e) {
        throw zurueck(QStringLiteral("Die Tabelle %1 wurde NICHT gelöscht:\r%2").arg(name, plat::grund(e)));
    }
    try {
        t.open(tbl::OpenMode::Exclusive);
    } catch (const std::exception& e) {
        // Most often another program has the table open.
        throw zurueck(
            QStringLiteral("Die Tabelle %1 wurde NICHT gelöscht: Sie kann nicht für dieses Programm "
                           "allein geöffnet werden, vielleicht weil ein anderes Programm sie "
                           "geöffnet hat.\r%2\rEs wurden keine Daten gelöscht.")
                .arg(name, plat::grund(e)));
    }
    // Unlike the refused open above, this message does not promise that no data was deleted, since
    // the emptying had already begun.
    try {
        t.emptyTable();
    } catch (const std::exception& e) {
        throw zurueck(
            QStringLiteral("Die Tabelle %1 konnte nicht gelöscht werden:\r%2").arg(name, plat::grund(e)));
    }
    // From here on the table is open shared for the rest of the run.
    vorher.dismiss();
    // zurueck no longer fits here: the records are gone, so the message has to say that the
    // deletion succeeded and only the reopening failed.
    try {
        t.close();
        t.open(tbl::OpenMode::Shared);
    } catch (const std::exception& e) {
        throw plat::Fehler(QStringLiteral("Die Tabelle %1 wurde gelöscht, konnte aber nicht wieder geöffnet "
                                          "werden:\r%2\rBitte beenden Sie das Programm und prüfen Sie die "
                                          "Dateien im Datenverzeichnis.")
                               .arg(name, plat::grund(e)));
    }
}

void DatenLoeschenClick(Befehl befehl, const TeilnehmerFensterBezug& bezug) {
    bezug.undFiltern([&] {
        DM->TableKategorie->setFiltered(false);
        DM->TableTeilnehmer->setFiltered(false);
        // Any answer but Yes leaves only the lambda, so undFiltern still gets control back and can
        // finish its part.
        if (ui::messageBox(ui::Kind::Confirmation, frage(befehl), ui::Buttons::YesNo, bezug.fenster) !=
            ui::Answer::Yes)
            return;
        if (befehl == Befehl::TeilnehmerdatenbankLoeschen) {
            tabelleLeeren(*DM->TableTeilnehmer, QStringLiteral("Teilnehmer"));
        } else {
            // Created after the answer, so the question itself is shown without the hourglass,
            // which lasts until the end of this block.
            const ui::WaitCursor sanduhr;
            felderZuruecksetzen(*DM, befehl);
        }
    });
}

} // namespace ruecksetzen
