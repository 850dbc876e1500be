#pragma once
// The start-number search dialog: one box and OK.
//
// Protocol for callers: show it modally, then read Abgebrochen. It is false only when OK confirmed
// a text that converts to a whole number; the number is then the text of edStartnummer. An empty
// box and OK, Esc (through the key routing) and the close box all close it as cancelled. A text
// that is no whole number keeps the dialog open with "Die Eingabe ist ungültig." and an empty box.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TFrmSucheStartnummer : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSucheStartnummer(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLineEdit* edStartnummer = nullptr;
    QPushButton* btOK = nullptr;

    bool Abgebrochen = true;

    // The activation steps: cancelled until confirmed, box emptied, focus in the box.
    void FormActivate();
    void btOKClick();
    // Whether the dialog may close now (FormCloseQuery); refuses a number that does not convert.
    bool FormCloseQuery();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;
};

extern TFrmSucheStartnummer* FrmSucheStartnummer;
