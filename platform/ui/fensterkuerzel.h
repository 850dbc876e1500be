#pragma once
// A window's own key shortcuts go before the editing keys of its text fields. Qt lets a focused
// line edit or text box claim a key for itself before any shortcut is looked at: Ctrl+A there
// selects the field's text, so a menu item on Ctrl+A would never run while the cursor is in a
// field, which in a record panel it nearly always is. The window's menu is what the user reads,
// so its keys win: only the keys of the window's own enabled actions, only in that window; every
// other key (Ctrl+C, Ctrl+V, arrows) stays with the field.
class QWidget;

namespace ui {

// Once per window; the window's actions are looked up at each key press, so actions added or
// enabled later count, and so do fields created later (a grid's cell editor).
void fensterKuerzelVorrang(QWidget* fenster);

} // namespace ui
