/*
 * Filters the events of the whole application on behalf of one window, which owns the filter as
 * its child. Qt sends a ShortcutOverride before the key press; stopping it here keeps a focused
 * field from claiming a key that belongs to the window.
 */
#include "platform/ui/fensterkuerzel.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace ui {

namespace {

class KuerzelVorrang final : public QObject {
public:
    explicit KuerzelVorrang(QWidget* fenster) : QObject(fenster), m_fenster(fenster) {
        setObjectName(QStringLiteral("KuerzelVorrang"));
        qApp->installEventFilter(this);
    }
    ~KuerzelVorrang() override {
        // The window may outlive the application object; qApp is null then.
        if (qApp) qApp->removeEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType()) return false;
        const auto* w = static_cast<QWidget*>(watched);
        if (w->window() != m_fenster) return false;
        const QKeySequence taste(static_cast<QKeyEvent*>(event)->keyCombination());
        for (const QAction* a : m_fenster->actions()) {
            // A WidgetShortcut action needs the focus on its own widget, so it must not take keys
            // from a field.
            if (!a->isEnabled() || a->shortcutContext() == Qt::WidgetShortcut) continue;
            for (const QKeySequence& k : a->shortcuts())
                if (k.matches(taste) == QKeySequence::ExactMatch) {
                    // Kept from the field and left unaccepted: the shortcut runs, the field never
                    // sees the key.
                    event->ignore();
                    return true;
                }
        }
        return false;
    }

private:
    QWidget* m_fenster;
};

} // namespace

void fensterKuerzelVorrang(QWidget* fenster) {
    // The object name set by the constructor marks a window that already has its filter.
    if (fenster->findChild<QObject*>(QStringLiteral("KuerzelVorrang"), Qt::FindDirectChildrenOnly)) return;
    new KuerzelVorrang(fenster);
}

} // namespace ui
