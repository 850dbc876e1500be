#pragma once
// The three commands of the menu "Laufzeiten" without the main window: the main window's handlers
// (LaufzeitenEinlesenClick, LaufzeitenBerechnenClick, LaufzeitenHandeingabeClick) pass in what
// belongs to it (the file dialog, the two words, the duplicate check) and call these.
#include <QString>

#include <functional>

class QWidget;
class TFrmLaufZieleinlauf;
class TFrmLaufHandeingabe;

namespace laufzeiten {

// The duplicate start-number check that the time reading and the hand entry run before anything
// else: true when no start number above 0 is held twice (otherwise it has shown its report). The
// argument says who asks (the report's text speaks to it). Every command below takes it as a
// parameter, so no way into them can leave it out; an empty check stops the command with an error.
enum class Pruefanlass { Einlesen, Handeingabe };
using Startnummernpruefung = std::function<bool(Pruefanlass)>;

// The run-time computation with the hourglass, and its one report box when participants were
// left without a run time.
void BerechnenMitBericht(const QString& keineZeit, const QString& aufgegeben, QWidget* parent);

// The command "einlesen": runs the check; then `waehlen` gives the time file (empty: cancelled,
// nothing happens); reads it whole, sets the category starts, shows the review in the correction
// window, on acceptance writes the corrected copy and stores the lines, then runs `berechnen`.
// Returns the name of the corrected copy written, or an empty text.
QString Einlesen(const Startnummernpruefung& pruefen, const std::function<QString()>& waehlen,
                 TFrmLaufZieleinlauf& fenster, const std::function<void()>& berechnen, QWidget* parent);

// The command "Handeingabe": runs the check, then shows the hand-entry window.
void Handeingabe(const Startnummernpruefung& pruefen, TFrmLaufHandeingabe& fenster);

} // namespace laufzeiten
