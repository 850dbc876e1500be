#pragma once
// The hand entry of run times: single entry (start number, then run time) or a list of hand-time
// lines processed as a whole. Each line goes through laufzeiten::HandzeitVerarbeiten; the window
// only shows the outcome.
//
// The single entry looks the participant up when the number field is left and shows the name and
// the run time held so far beside it; it does not put that run time into the time field, where a
// second Enter would store it as a hand time over the captured times. Before captured times are
// replaced, the user is asked.
//
// Effect on the shared tables: after a lookup the participant table is in index LISTNAME and the
// category table without filter.
#include <QDialog>

class QAction;
class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class TFrmLaufHandeingabe : public QDialog {
    Q_OBJECT
public:
    explicit TFrmLaufHandeingabe(QWidget* parent = nullptr);

    QMenuBar* Menue = nullptr;
    QAction* FensterSchliessen = nullptr;
    QGroupBox* rgEingabemodus = nullptr;
    QButtonGroup* EingabemodusGruppe = nullptr;
    QFrame* PanelEinzeleingabe = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLineEdit* edStartnummer = nullptr;
    QLineEdit* edLaufzeit = nullptr;
    QPushButton* btEinzelzeit = nullptr;
    QLabel* lbName = nullptr;
    QLabel* lbBisher = nullptr; // the run time held so far, for information only
    QLabel* lbFehlermeldung = nullptr;
    QFrame* PanelListe = nullptr;
    QPlainTextEdit* MemoHandzeiten = nullptr;
    QPushButton* btHandzeitenVerarbeiten = nullptr;

    int Eingabemodus() const; // 0 single entry, 1 list
    void EingabemodusWaehlen(int modus);

    void FormActivate();
    void EingabemodusSetzen();
    void edStartnummerExit();
    void btEinzelzeitClick();
    void btHandzeitenVerarbeitenClick();
    void FensterSchliessenClick();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void fehlerZeigen(const QString& text, QWidget* fokus);
};

extern TFrmLaufHandeingabe* FrmLaufHandeingabe;
