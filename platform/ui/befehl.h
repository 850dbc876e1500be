#pragma once
// Runs a command of a menu item, a button or a key and shows any error in a German error box, so
// that no exception ever crosses the Qt event loop and the program goes on after a failed command.
// A plat::Fehler shows its own message; anything else a generic German text.
#include <functional>

class QWidget;

namespace ui {

// Returns true when the command ran to its end, false when an error was shown.
bool befehl(const std::function<void()>& command, QWidget* parent = nullptr);

} // namespace ui
