#pragma once
// The start-number print window: the editor of the start-number sheet's layout and the place
// from which sheets are printed, in the mode its caller chose through the three public flags.
//
// The controls are the working copy of the layout: each line's tick box, position edits and
// caption label (whose font is the line's font, colour included; line 6's caption is the picture
// path), the alignment, the code-before-number box and the range. Printing reads the controls.
//
// Loaded once per showing, saved at every close: the layout is read from Quorvel.INI when the
// window is shown, not on every activation, so a font, picture or print dialog or a message box
// closed over the window never throws the user's edits away. Every close writes all 66 keys
// (startnummernlayout.h); when the file cannot be written the window says so and stays open, so
// nothing is lost.
//
// The print command checks every text it converts before the print dialog, prints all sheets of
// the command as one job (startnummerndruck.h) and closes the window; a cancelled print dialog
// closes it too. A refused text or a failed job leaves the window open with the user's layout.
#include "manager/printing/startnummerndruck.h"
#include "manager/printing/startnummernlayout.h"

#include <QDialog>
#include <QImage>
#include <QLabel>

#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QFileDialog;
class QLineEdit;
class QMenuBar;
class QPrinter;
class QPushButton;
class QRadioButton;

// A caption label that reports a click.
class KlickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
Q_SIGNALS:
    void angeklickt();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class TFrmLaufStartnummer : public QDialog {
    Q_OBJECT
public:
    explicit TFrmLaufStartnummer(QWidget* parent = nullptr);
    ~TFrmLaufStartnummer() override;

    // The mode, set by the callers before they show the window; none set is category mode, and
    // with several set the first in this order decides.
    bool EinzelDruck = false;
    bool ReserveDruck = false;
    bool AlleDruck = false;
    startnummern::Modus Modus() const;

    // The printer to print on, or nullptr when the user cancelled: the program start makes this the
    // main window's print dialog; by default the report engine's print dialog on its current printer.
    std::function<QPrinter*()> DruckerWaehlen;

    // --- controls ----------------------------------------------------------------------------
    QMenuBar* MainMenu = nullptr;
    QAction* Fensterschliessen = nullptr;
    QRadioButton* rbTextLinks = nullptr;
    QRadioButton* rbTextZentriert = nullptr;
    std::array<QCheckBox*, StartnummernLayout::Zeilen> cbZeile{};
    std::array<QLineEdit*, StartnummernLayout::Zeilen> edPosX{};
    std::array<QLineEdit*, StartnummernLayout::Zeilen> edPosY{};
    std::array<KlickLabel*, StartnummernLayout::Zeilen> lbZeile{};
    QLineEdit* edGraph6X = nullptr;
    QLineEdit* edGraph6Y = nullptr;
    KlickLabel* lbStartnummer = nullptr; // shown in place of the hidden lbZeile[5]
    KlickLabel* lbBarcode = nullptr;
    QCheckBox* cbStartnummerMitKategorie = nullptr;
    QLineEdit* edStart = nullptr;
    QLineEdit* edStop = nullptr;
    QPushButton* btStartnummern = nullptr;
    QImage Image1; // the picture of line 6, kept for the rest of the run once loaded

    // The layout as the controls hold it, and the controls set from a layout.
    StartnummernLayout Layout() const;
    void LayoutZeigen(const StartnummernLayout& layout);
    // The font and colour of a caption label (the line's font).
    static QColor LabelFarbe(const QLabel* label);
    static void LabelSchrift(QLabel* label, const QFont& font, const QColor& farbe);

    // --- commands ----------------------------------------------------------------------------
    void EinstellungenLaden();     // the INI section into the controls, then the picture
    void EinstellungenSpeichern(); // the controls into the INI section; ini::IniWriteError
    void FensterschliessenClick();
    void LabelClick(QLabel* label); // the font dialog for this caption label
    void lbStartnummerClick();
    void lbBarcodeClick();
    void lbZeile6Click(); // the picture dialog
    void btStartnummernClick();

    // Loads the picture at pfad into Image1; plat::Fehler (German) when the file is no picture.
    void BildLaden(const QString& pfad);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void aufbauen();
    void FormActivate(); // the steps of each showing
    bool FormClose();    // saves; false keeps the window open
};

extern TFrmLaufStartnummer* FrmLaufStartnummer;
