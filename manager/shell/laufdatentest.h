#pragma once
// The data test window: each time it becomes the active window it runs the data test's checks
// (database/datenpruefung.h) over both tables of the data module and lists what they find in its
// memo. Shown without being modal, beside the main window.
#include <QWidget>

class QPlainTextEdit;
class TDM;

class TFrmLaufDatenTest : public QWidget {
    Q_OBJECT
public:
    // dm: the data module to check; nullptr means DM at the time of each run.
    explicit TFrmLaufDatenTest(QWidget* parent = nullptr, TDM* dm = nullptr);

    QPlainTextEdit* Memo = nullptr;

    // One whole run of the test (also called on every activation). Never shows a message box:
    // a box would re-activate the window and start the run again.
    void FormActivate();
    int Zaehler() const { return m_zaehler; } // messages written in the last run

    // Shows the window modelessly, or brings it to the front when it is shown already.
    void Zeigen();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    TDM* dm() const;

    TDM* m_dm = nullptr;
    int m_zaehler = 0;
    bool m_laeuft = false;
    bool m_platziert = false;
};

extern TFrmLaufDatenTest* FrmLaufDatenTest;
