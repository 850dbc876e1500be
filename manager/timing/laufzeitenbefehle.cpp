/*
 * Runs the timing commands by joining the widget-free timing logic to windows and message boxes.
 * Reading a time file and hand entry both pass the start-number check first, and an empty check
 * throws. A reading then goes in a fixed order: parse the whole file, reserve the corrected copy,
 * set the category starts, show the review, and on acceptance write the copy before the
 * participants are changed. Nothing is kept here between calls; the tables are reached through the
 * global DM, and the outcome of the review through the window's Uebernommen flag and its lines.
 */
#include "manager/timing/laufzeitenbefehle.h"

#include "database/laufdatamodul.h"
#include "manager/timing/laufhandeingabe.h"
#include "manager/timing/laufzeiten.h"
#include "manager/timing/laufzieleinlauf.h"
#include "platform/text/fehler.h"
#include "platform/ui/messagebox.h"

#include <QDir>

namespace laufzeiten {

namespace {

// A long list in a message box: the first lines and how many more there are.
QString gekuerzt(const QStringList& zeilen, int hoechstens = 30) {
    // With the default limit, 30 lines are shown whole; 31 give the first 30 and "... und 1
    // weitere".
    if (zeilen.size() <= hoechstens) return zeilen.join(QLatin1Char('\r'));
    return zeilen.mid(0, hoechstens).join(QLatin1Char('\r')) +
           QStringLiteral("\r... und %1 weitere").arg(zeilen.size() - hoechstens);
}

// Runs the check; false when the command must stop.
bool geprueft(const Startnummernpruefung& pruefen, Pruefanlass anlass) {
    // Times go to the participant found by the start number: a number held twice would put them
    // on the wrong runner. Without a check nothing goes on.
    if (!pruefen)
        throw plat::Fehler(QStringLiteral("Die Startnummern wurden nicht auf doppelte geprüft; es wurde "
                                          "nichts eingelesen oder erfasst."));
    return pruefen(anlass);
}

// Declared ahead because Einlesen calls it before its definition further down.
QString ZeitdateiEinlesen(const QString& datei, TFrmLaufZieleinlauf& fenster,
                          const std::function<void()>& berechnen, QWidget* parent);

} // namespace

void BerechnenMitBericht(const QString& keineZeit, const QString& aufgegeben, QWidget* parent) {
    Berechnung b;
    {
        // The inner block ends the wait cursor's life before the report box opens.
        ui::WaitCursor warten;
        b = LaufzeitenBerechnen(*DM, keineZeit, aufgegeben);
    }
    if (!b.probleme.isEmpty())
        ui::warning(QStringLiteral("Diese Teilnehmer haben eine Zielzeit, aber keine Laufzeit erhalten:\r") +
                        gekuerzt(b.probleme),
                    parent);
}

QString Einlesen(const Startnummernpruefung& pruefen, const std::function<QString()>& waehlen,
                 TFrmLaufZieleinlauf& fenster, const std::function<void()>& berechnen, QWidget* parent) {
    if (!geprueft(pruefen, Pruefanlass::Einlesen)) return {};
    const QString datei = waehlen ? waehlen() : QString();
    // A cancelled choice ends here, so the window keeps its lines and `berechnen` does not run.
    if (datei.isEmpty()) return {};
    return ZeitdateiEinlesen(datei, fenster, berechnen, parent);
}

void Handeingabe(const Startnummernpruefung& pruefen, TFrmLaufHandeingabe& fenster) {
    if (!geprueft(pruefen, Pruefanlass::Handeingabe)) return;
    fenster.exec();
}

namespace {

QString ZeitdateiEinlesen(const QString& datei, TFrmLaufZieleinlauf& fenster,
                          const std::function<void()>& berechnen, QWidget* parent) {
    // Emptied first, so that a reading that fails does not leave the lines of an earlier file in
    // the window.
    fenster.ZeilenSetzen({});
    const Einlesung e = zeitdateiLesen(datei);
    if (!e.fehler.isEmpty()) {
        ui::error(QStringLiteral("In der Datei %1 stehen Startzeilen, deren Zeit nicht gelesen werden kann. "
                                 "Aus dieser Datei wurde nichts übernommen.\r")
                          .arg(QDir::toNativeSeparators(datei)) +
                      gekuerzt(e.fehler),
                  parent);
        return {};
    }
    // Made before anything is stored: a directory that cannot take the copy stops the reading here.
    KorrigierteKopie kopie(kopieName(datei));

    // Stored before the review opens: closing the window without accepting does not take these
    // starts back.
    const KategorieErgebnis k = kategorienStarten(*DM, e.kategorieStarts);
    for (const QString& text : k.nichtGefunden)
        ui::error(text, parent);
    if (!k.zweiteStarts.isEmpty())
        ui::warning(
            QStringLiteral("Diese Kategorien hatten schon eine andere Startzeit; die erste bleibt:\r") +
                gekuerzt(k.zweiteStarts),
            parent);

    fenster.ZeilenSetzen(e.pruefzeilen);
    fenster.exec();

    QString kopieGeschrieben;
    // Without acceptance the copy is never committed, and its destructor removes the temp file.
    if (fenster.Uebernommen) {
        const QStringList zeilen = fenster.Zeilen();
        QStringList inhalt = e.kategorieZeilen;
        for (const QString& z : zeilen)
            inhalt.append(kopieZeile(z));
        // Comes before the storing: if writing the copy throws, no participant has been changed
        // yet. If "lauf %V1.txt" is already there, the copy may become "lauf %V2.txt", and the
        // differing name triggers the message.
        kopieGeschrieben = kopie.festschreiben(inhalt);
        if (kopieGeschrieben != kopie.zielName())
            ui::information(QStringLiteral("Die Datei %1 besteht bereits und bleibt, wie sie ist.\r"
                                           "Die korrigierte Kopie wurde als %2 gespeichert.")
                                .arg(QDir::toNativeSeparators(kopie.zielName()),
                                     QDir::toNativeSeparators(kopieGeschrieben)),
                            parent);
        // The window has already run pruefzeilenPruefen over these lines, as it sets Uebernommen
        // only after that. Any answer but Yes counts as no.
        pruefzeilenSpeichern(*DM, zeilen,
                             {[parent](const QString& t) { ui::error(t, parent); },
                              [parent](const QString& t) {
                                  return ui::messageBox(ui::Kind::Error, t, ui::Buttons::YesNo, parent) ==
                                         ui::Answer::Yes;
                              }});
    }
    // Also runs after a review that was not accepted, since the category starts may have changed.
    if (berechnen) berechnen();
    return kopieGeschrieben;
}

} // namespace

} // namespace laufzeiten
