#include "manager/shell/tastenverteilung.h"

#include "database/laufdatamodul.h"
#include "platform/ui/befehl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

TastenVerteilung::TastenVerteilung(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
}

TastenVerteilung::~TastenVerteilung() {
    if (qApp) qApp->removeEventFilter(this);
}

void TastenVerteilung::EscZiel(QWidget* fenster, std::function<void()> schliessen) {
    m_esc.push_back({fenster, std::move(schliessen)});
}

void TastenVerteilung::TeilnehmerFenster(QWidget* fenster, std::function<void()> kategorienFiltern) {
    m_teilnehmerFenster = fenster;
    m_kategorienFiltern = std::move(kategorienFiltern);
}

void TastenVerteilung::FunktionsTaste(QWidget* fenster, int taste, QAbstractButton* knopf) {
    m_fTasten.push_back({fenster, taste, knopf});
}

bool TastenVerteilung::eventFilter(QObject* watched, QEvent* event) {
    // Only the window system's own delivery of a key press, to a window: see the header.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType()) return false;
    return ApplicationMessage(*static_cast<QKeyEvent*>(event));
}

bool TastenVerteilung::ApplicationMessage(const QKeyEvent& taste) {
    // Alt combinations are system keys; they pass untouched. Shift and Ctrl make no difference.
    if (taste.modifiers() & Qt::AltModifier) return false;
    // An open menu has its own key loop: Esc there closes the menu, not the window under it.
    if (qobject_cast<QMenu*>(QApplication::activePopupWidget())) return false;
    QWidget* aktiv = QApplication::activeWindow();
    if (!aktiv) return false;

    switch (taste.key()) {
    case Qt::Key_Escape:
        for (const EscZeile& zeile : m_esc) {
            if (zeile.fenster && zeile.fenster == aktiv) {
                zeile.schliessen();
                break; // only one window is active; its own handling of Esc follows
            }
        }
        return false;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (!m_teilnehmerFenster || m_teilnehmerFenster != aktiv) return false;
        if (Beschaeftigt())
            return true; // a command walks the table: the record must stay where the walk has it
        return teilnehmerSchritt(taste.key() == Qt::Key_Down);
    case Qt::Key_F1:
    case Qt::Key_F2:
    case Qt::Key_F3:
    case Qt::Key_F4:
        for (const FTaste& f : m_fTasten) {
            if (f.taste == taste.key() && f.fenster && f.fenster == aktiv && f.knopf &&
                f.knopf->isEnabled()) {
                f.knopf->click();
                return true;
            }
        }
        return false;
    default:
        return false;
    }
}

bool TastenVerteilung::teilnehmerSchritt(bool vorwaerts) {
    // A pending edit that cannot be saved: the move does not happen, the user is told.
    ui::befehl([vorwaerts] {
        DM->TableKategorie->setFiltered(false);
        if (vorwaerts)
            DM->TableTeilnehmer->next();
        else
            DM->TableTeilnehmer->prior();
    });
    if (m_kategorienFiltern) ui::befehl(m_kategorienFiltern);
    return true;
}
