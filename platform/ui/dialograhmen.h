#pragma once
// The frame of the programs' small windows: a title bar with the caption and the close box only,
// a menu bar that begins with "Fenster schliessen", and Esc left to the program's key routing.
// The windows keep their own controls and commands; this is only what every one of them repeats.
#include <QString>
#include <Qt>

#include <functional>

class QAction;
class QDialog;
class QKeyEvent;
class QLayout;
class QMenuBar;
class QWidget;

namespace ui {

// The title bar of a small window: caption and close box, no minimize, maximize or help buttons.
inline constexpr Qt::WindowFlags KleinesFenster =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// Names and captions a small window and gives it that title bar (the name is what the key routing
// and the tests find it by).
void fensterKopf(QDialog* fenster, const QString& name, const QString& titel);

// A menu bar whose first item is "Fenster schliessen" (object name `name`), placed as the menu bar
// of `layout` when one is given; triggering the item runs schliessen. Further items may follow.
struct SchliessenMenue {
    QMenuBar* leiste = nullptr;
    QAction* schliessen = nullptr;
};
SchliessenMenue schliessenMenue(QWidget* fenster, QLayout* layout, const std::function<void()>& schliessen,
                                const QString& name = QStringLiteral("FensterSchliessen"));

// For a window's keyPressEvent: Esc is accepted and goes no further, so the dialog's own Esc
// handling (a reject) does not close the window a second time after the key routing closed it,
// nor closes a window that Esc must not close. True when the key was Esc.
bool escUebergehen(QKeyEvent* event);

} // namespace ui
