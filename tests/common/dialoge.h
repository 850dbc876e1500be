#pragma once
// Answers for the modal dialogs a command opens while a test runs it: each is recognised by its
// object name once it is the active modal widget, and handled as a user would.
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace testutil {

// One modal dialog the command will open: the object name of the dialog (empty: whichever modal
// widget comes up, as a message box that has no name of its own) and what to do with it (it must
// close it).
struct Antwort {
    QString dialog;
    std::function<void(QWidget*)> handeln;
};

// Answers the given dialogs in order as each becomes the active modal widget, while befehl runs.
// Fails the test when a dialog is left unanswered.
void mitDialogen(std::vector<Antwort> antworten, const std::function<void()>& befehl);

// A file dialog: the file chosen as a user does it (its directory, the name typed, the button).
// A directory that does not exist is typed as part of the name.
Antwort dateiWaehlen(const QString& dialog, const QString& datei);
// The dialog rejected (Cancel, Esc).
Antwort abbrechen(const QString& dialog);

} // namespace testutil
