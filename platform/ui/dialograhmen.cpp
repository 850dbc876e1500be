/*
 * Sets up what small dialogs share: title bar, closing menu and Esc handling, acting only on the
 * objects passed in.
 */
#include "platform/ui/dialograhmen.h"

#include <QAction>
#include <QDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>

namespace ui {

void fensterKopf(QDialog* fenster, const QString& name, const QString& titel) {
    fenster->setObjectName(name);
    fenster->setWindowTitle(titel);
    // setWindowFlags hides a window that is already visible, so call this before show().
    fenster->setWindowFlags(KleinesFenster);
}

SchliessenMenue schliessenMenue(QWidget* fenster, QLayout* layout, const std::function<void()>& schliessen,
                                const QString& name) {
    SchliessenMenue m;
    m.leiste = new QMenuBar(fenster);
    m.schliessen = m.leiste->addAction(QStringLiteral("Fenster schliessen"));
    m.schliessen->setObjectName(name);
    QObject::connect(m.schliessen, &QAction::triggered, fenster, schliessen);
    // Without a layout the bar stays a plain child of fenster.
    if (layout) layout->setMenuBar(m.leiste);
    return m;
}

bool escUebergehen(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) return false;
    event->accept();
    return true;
}

} // namespace ui
