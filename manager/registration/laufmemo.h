#pragma once
// The memo tool: puts a marker text with a "/" after it in front of MEMO1, or takes it out again,
// for a whole group of participants at once (memowerkzeug.h does the work). The participant
// window opens it modally with both table filters off and restores its own view afterwards.
//
// Each button acts and then closes the window. Esc and "Fenster schliessen" only close it: they
// change no memo. The text and the chosen group stay from one opening to the next.
#include "manager/registration/memowerkzeug.h"

#include <QDialog>

class QAction;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QRadioButton;

class TFrmLaufMemo : public QDialog {
    Q_OBJECT
public:
    explicit TFrmLaufMemo(QWidget* parent = nullptr);

    QMenuBar* MainMenu = nullptr;
    QAction* FensterSchliessen = nullptr;
    QGroupBox* rgAuswahl = nullptr;
    QButtonGroup* rgAuswahlKnoepfe = nullptr; // ids 0, 1, 2 as memowerkzeug::Auswahl
    QLabel* Label1 = nullptr;
    QLineEdit* edMemoText = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* btAddText = nullptr;
    QPushButton* btRemoveText = nullptr;

    memowerkzeug::Auswahl auswahl() const;

    // Both buttons: the marker added (hinzufuegen) or removed for the chosen group, then the
    // window closes. Returns how many participants were changed.
    int btTextClick(bool hinzufuegen);
    void FensterSchliessenClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

extern TFrmLaufMemo* FrmLaufMemo;
