#pragma once
// The three commands of the menu "Laufzeiten" without the main window: the main window's handlers
// (LaufzeitenEinlesenClick, LaufzeitenBerechnenClick, LaufzeitenHandeingabeClick) pass in what
// belongs to it (the chosen file, the two words, the duplicate check) and call these.
#include <QString>

#include <functional>

class QWidget;
class TFrmLaufZieleinlauf;
class TFrmLaufHandeingabe;

namespace laufzeiten {

// The duplicate start-number check that the time reading and the hand entry run first: true when
// no start number above 0 is held twice (otherwise it has shown its report). The program start
// sets it; unset, the commands go on unchecked. The argument says who asks (the report's text
// speaks to it).
enum class Pruefanlass { Einlesen, Handeingabe };
extern std::function<bool(Pruefanlass)> StartnummernPruefen;

// The run-time computation with the hourglass, and its one report box when participants were
// left without a run time.
void BerechnenMitBericht(const QString& keineZeit, const QString& aufgegeben, QWidget* parent);

// Reads the chosen time file: checks it whole, sets the category starts, shows the review in the
// correction window, on acceptance writes the corrected copy and stores the lines, then runs
// `berechnen`. Returns the name of the corrected copy written, or an empty text.
QString ZeitdateiEinlesen(const QString& datei, TFrmLaufZieleinlauf& fenster,
                          const std::function<void()>& berechnen, QWidget* parent);

} // namespace laufzeiten
