#pragma once
// The name search dialog: one box whose letters turn to capitals as they are typed, and OK.
//
// Protocol for callers: show it modally; the search runs only when exec() returned Accepted (OK or
// Enter). Esc (through the key routing) and the close box cancel: a search nobody confirmed
// would move the participant under the user's hands. The box is emptied on every showing.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TFrmSucheName : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSucheName(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLineEdit* edName = nullptr;
    QPushButton* BitBtn1 = nullptr;

    // The activation steps: box emptied, focus in the box.
    void FormActivate();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

extern TFrmSucheName* FrmSucheName;
