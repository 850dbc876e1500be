#pragma once
// The correction window of the time reading: the review lines of a time file in a fixed-pitch text
// box, where the user corrects, adds or deletes lines before "Zeiten übernehmen" stores them. The
// window only collects: the command that opened it reads Uebernommen and the lines, and stores.
//
// "Zeiten übernehmen" checks every line first; a line whose time cannot be read is shown with
// its line number and the window stays open with the user's edits.
#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;

class TFrmLaufZieleinlauf : public QDialog {
    Q_OBJECT
public:
    explicit TFrmLaufZieleinlauf(QWidget* parent = nullptr);

    QPlainTextEdit* MemoZieleinlauf = nullptr;
    QPushButton* btTransferZieleinlauf = nullptr;
    // True only when the window was closed by "Zeiten übernehmen".
    bool Uebernommen = false;

    void ZeilenSetzen(const QStringList& zeilen);
    QStringList Zeilen() const;

    void FormActivate();
    void btTransferZieleinlaufClick();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

extern TFrmLaufZieleinlauf* FrmLaufZieleinlauf;
