#pragma once
// German message boxes: the kinds and buttons the programs use, captions and buttons from Qt's own
// German translation (installGermanTranslation). Tests install an interceptor instead of clicking.
#include "platform/text/fehler.h"

#include <QString>

#include <functional>

class QApplication;
class QWidget;

namespace ui {

enum class Kind { Error, Warning, Information, Confirmation };
enum class Buttons { Ok, YesNo, YesCancel, OkCancel };
enum class Answer { Ok, Yes, No, Cancel };

// Shows a modal box and returns the button pressed. "\r" in text breaks the line.
Answer messageBox(Kind kind, const QString& text, Buttons buttons = Buttons::Ok, QWidget* parent = nullptr);
inline void error(const QString& text, QWidget* parent = nullptr) {
    messageBox(Kind::Error, text, Buttons::Ok, parent);
}
inline void warning(const QString& text, QWidget* parent = nullptr) {
    messageBox(Kind::Warning, text, Buttons::Ok, parent);
}
inline void information(const QString& text, QWidget* parent = nullptr) {
    messageBox(Kind::Information, text, Buttons::Ok, parent);
}
inline bool confirm(const QString& text, QWidget* parent = nullptr) {
    return messageBox(Kind::Confirmation, text, Buttons::YesNo, parent) == Answer::Yes;
}

// Shows the messages a layer without windows handed back, one box each, in their order.
void zeigen(const plat::Meldungen& meldungen, QWidget* parent = nullptr);

// A question whose Yes throws typed data away: "Nein" is the default button, so a hurried Enter
// keeps what the user typed.
bool confirmDiscard(const QString& text, QWidget* parent = nullptr);

// The German caption of a kind ("Fehler", "Warnung", "Information", "Bestätigen").
QString caption(Kind kind);

// Loads qtbase_de.qm into the application (standard buttons "&Ja", "&Nein", "Abbrechen", ...).
void installGermanTranslation(QApplication& app);

// When set, messageBox() calls this instead of showing a window (tests record texts and answer).
using Interceptor = std::function<Answer(Kind, const QString& text, Buttons)>;
void setInterceptor(Interceptor interceptor);

// RAII hourglass cursor: set while alive, restored on every path.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace ui
