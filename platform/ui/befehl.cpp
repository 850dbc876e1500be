/*
 * Wraps a callback in a catch-all: a normal return gives true, while each handler shows one box
 * and then falls through to the shared return false.
 */
#include "platform/ui/befehl.h"

#include "platform/text/fehler.h"
#include "platform/ui/messagebox.h"

#include <QString>

#include <exception>

namespace ui {

bool befehl(const std::function<void()>& command, QWidget* parent) {
    try {
        command();
        return true;
    } catch (const plat::Fehler& e) {
        error(e.message(), parent);
    } catch (const std::exception& e) {
        // what() delivers bytes, decoded here in the locale's encoding.
        error(QStringLiteral("Der Befehl wurde wegen eines Fehlers abgebrochen:\r%1")
                  .arg(QString::fromLocal8Bit(e.what())),
              parent);
    } catch (...) {
        error(QStringLiteral("Der Befehl wurde wegen eines unbekannten Fehlers abgebrochen."), parent);
    }
    return false;
}

} // namespace ui
