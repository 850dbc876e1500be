#include "manager/registration/ruecksetzen.h"

#include "database/laufdatamodul.h"
#include "database/records.h"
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
    return {};
}

namespace {

bool anders(const tbl::Field& f, bool soll) {
    return f.isNull() || f.asBoolean() != soll;
}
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
        return std::llround(dm.TableTeilnehmerSTARTNUM.asFloat()) > 0;
    case Befehl::ZeitenLoeschen:
        return nichtLeer(dm.TableTeilnehmerSTARTZEIT) || nichtLeer(dm.TableTeilnehmerZIELZEIT) ||
               nichtLeer(dm.TableTeilnehmerLAUFZEIT) || dm.TableTeilnehmerLAUFWERT.isNull() ||
               dm.TableTeilnehmerLAUFWERT.asFloat() != records::LaufwertFehlt;
    case Befehl::StertgeldLoeschen:
        return anders(dm.TableTeilnehmerBEZAHLT, false) || anders(dm.TableTeilnehmerSTARTGELD, qint64(0));
    case Befehl::RanglisteLoeschen:
        return anders(dm.TableTeilnehmerRANGLISTE, false);
    case Befehl::TeilnehmerdatenbankLoeschen:
        break;
    }
    return false;
}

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

// How a table was open, to open it again exactly so.
struct Zustand {
    tbl::OpenMode modus = tbl::OpenMode::Shared;
    QString index;
    QString filter;
    bool gefiltert = false;

    explicit Zustand(const tbl::Table& t)
        : modus(t.openMode()), index(t.indexName()), filter(t.filter()), gefiltert(t.filtered()) {}
    // Returns an empty text, or the engine's reason why the table stays closed.
    QString wiederherstellen(tbl::Table& t) const {
        try {
            if (!t.isOpen()) t.open(modus);
            t.setIndexName(index);
            t.setFilter(filter);
            t.setFiltered(gefiltert);
            return {};
        } catch (const plat::Fehler& e) {
            return e.message();
        } catch (const std::exception& e) {
            return QString::fromLocal8Bit(e.what());
        }
    }
};

QString grund(const std::exception& e) {
    if (const auto* f = dynamic_cast<const plat::Fehler*>(&e)) return f->message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

int felderZuruecksetzen(TDM& dm, Befehl befehl) {
    tbl::Table& t = *dm.TableTeilnehmer;
    t.setFiltered(false); // settles a pending participant
    const QString index = t.indexName();
    t.setIndexName(QString());
    int geaendert = 0;
    try {
        for (t.first(); !t.eof(); t.next()) {
            if (!braucht(dm, befehl)) continue;
            t.edit();
            try {
                aendern(dm, befehl);
                t.post();
            } catch (...) {
                t.cancel(); // the refused change must not be saved by the next move
                throw;
            }
            ++geaendert;
        }
    } catch (...) {
        t.setIndexName(index);
        throw;
    }
    t.setIndexName(index);
    t.first();
    return geaendert;
}

void tabelleLeeren(tbl::Table& t, const QString& name) {
    if (!t.isOpen())
        throw plat::Fehler(
            QStringLiteral("Die Tabelle %1 ist nicht geöffnet und wurde nicht gelöscht.").arg(name));
    t.checkBrowseMode();
    const Zustand vorher(t);
    // Nothing may stay closed without a word: whatever fails, the table goes back to how it was
    // and the user learns what happened to the data.
    const auto zurueck = [&](const QString& text) {
        try {
            if (t.isOpen()) t.close();
        } catch (...) {
        }
        const QString offen = vorher.wiederherstellen(t);
        if (offen.isEmpty()) return plat::Fehler(text + QStringLiteral("\rDie Tabelle ist wieder geöffnet."));
        return plat::Fehler(text + QStringLiteral("\rDie Tabelle konnte nicht wieder geöffnet werden:\r%1\r"
                                                  "Bitte beenden Sie das Programm und prüfen Sie die Dateien "
                                                  "im Datenverzeichnis.")
                                       .arg(offen));
    };
    try {
        t.close();
    } catch (const std::exception& e) {
        throw zurueck(QStringLiteral("Die Tabelle %1 wurde NICHT gelöscht:\r%2").arg(name, grund(e)));
    }
    try {
        t.open(tbl::OpenMode::Exclusive);
    } catch (const std::exception& e) {
        // Most often another program has the table open.
        throw zurueck(
            QStringLiteral("Die Tabelle %1 wurde NICHT gelöscht: Sie kann nicht für dieses Programm "
                           "allein geöffnet werden, vielleicht weil ein anderes Programm sie "
                           "geöffnet hat.\r%2\rEs wurden keine Daten gelöscht.")
                .arg(name, grund(e)));
    }
    try {
        t.emptyTable();
    } catch (const std::exception& e) {
        throw zurueck(QStringLiteral("Die Tabelle %1 konnte nicht gelöscht werden:\r%2").arg(name, grund(e)));
    }
    try {
        t.close();
        t.open(tbl::OpenMode::Shared);
    } catch (const std::exception& e) {
        throw plat::Fehler(QStringLiteral("Die Tabelle %1 wurde gelöscht, konnte aber nicht wieder geöffnet "
                                          "werden:\r%2\rBitte beenden Sie das Programm und prüfen Sie die "
                                          "Dateien im Datenverzeichnis.")
                               .arg(name, grund(e)));
    }
}

void DatenLoeschenClick(Befehl befehl, const TeilnehmerFensterBezug& bezug) {
    bezug.undFiltern([&] {
        DM->TableKategorie->setFiltered(false);
        DM->TableTeilnehmer->setFiltered(false);
        if (ui::messageBox(ui::Kind::Confirmation, frage(befehl), ui::Buttons::YesNo, bezug.fenster) !=
            ui::Answer::Yes)
            return;
        if (befehl == Befehl::TeilnehmerdatenbankLoeschen) {
            tabelleLeeren(*DM->TableTeilnehmer, QStringLiteral("Teilnehmer"));
        } else {
            const ui::WaitCursor sanduhr;
            felderZuruecksetzen(*DM, befehl);
        }
    });
}

} // namespace ruecksetzen
