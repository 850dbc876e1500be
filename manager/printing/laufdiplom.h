#pragma once
// The diploma window: the editor of the diploma's layout and the place from which diplomas are
// printed, by rank over the selected categories or, when its caller sets EinzelDiplom, the
// diploma of one start number.
//
// The controls are the working copy of the layout: each line's tick box, position edits and
// caption label (whose font is the line's font, colour included; line 7's caption is the picture
// path), the alignment and the range of ranks. Printing reads the controls.
//
// Loaded once per showing, saved at every close: the layout is read from Quorvel.INI when the
// window is shown, not on every activation, so a font, picture or print dialog or a message box
// closed over the window never throws the user's edits away. Every close writes all 58 keys
// (diplomlayout.h); when the file cannot be written the window says so and stays open. A showing
// for a single diploma puts the start number into both range fields (and locks them), but the
// close keeps the range of the mode by rank in the file as it was.
//
// The print command checks every text it converts before anything is printed, gathers the
// diplomas (diplomdruck.h), says so when there is none, asks for the printer and prints them all
// as one job. By rank the window stays open for further prints; a single diploma closes it,
// also when the print dialog was cancelled. A refused text or a failed job leaves the window
// open with the user's layout.
#include "manager/printing/diplomdruck.h"
#include "manager/printing/diplomlayout.h"
#include "manager/printing/laufstartnummer.h" // KlickLabel

#include <QDialog>
#include <QImage>

#include <array>
#include <functional>
#include <optional>
#include <utility>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPrinter;
class QPushButton;
class QRadioButton;

class TFrmLaufDiplom : public QDialog {
    Q_OBJECT
public:
    explicit TFrmLaufDiplom(QWidget* parent = nullptr);
    ~TFrmLaufDiplom() override;

    // The single-diploma mode, set by the participant window before it shows the window.
    bool EinzelDiplom = false;
    qint32 DiplomStartnummer = 0;

    // The printer to print on, or nullptr when the user cancelled: the program start makes this the
    // main window's print dialog; by default the report engine's print dialog on its current printer.
    std::function<QPrinter*()> DruckerWaehlen;

    // --- controls ----------------------------------------------------------------------------
    QMenuBar* MainMenu = nullptr;
    QAction* Fensterschliessen = nullptr;
    QRadioButton* rbTextLinks = nullptr;
    QRadioButton* rbTextZentriert = nullptr;
    std::array<QCheckBox*, diplom::DiplomLayout::Zeilen> cbZeile{};
    std::array<QLineEdit*, diplom::DiplomLayout::Zeilen> edPosX{};
    std::array<QLineEdit*, diplom::DiplomLayout::Zeilen> edPosY{};
    std::array<KlickLabel*, diplom::DiplomLayout::Zeilen> lbZeile{};
    QLineEdit* edGraph7X = nullptr;
    QLineEdit* edGraph7Y = nullptr;
    QLineEdit* edStart = nullptr;
    QLineEdit* edStop = nullptr;
    QPushButton* btDiplome = nullptr;
    QImage Image1; // the picture of line 7, kept for the rest of the run once loaded

    // The layout as the controls hold it, and the controls set from a layout.
    diplom::DiplomLayout Layout() const;
    void LayoutZeigen(const diplom::DiplomLayout& layout);

    // --- commands ----------------------------------------------------------------------------
    void EinstellungenLaden();     // the INI section into the controls, then the picture
    void EinstellungenSpeichern(); // the controls into the INI section; ini::IniWriteError
    void FensterschliessenClick();
    void LabelClick(QLabel* label); // the font dialog for this caption label
    void lbZeile7Click();           // the picture dialog
    void btDiplomeClick();

    // Loads the picture at pfad into Image1; plat::Fehler (German) when the file is no picture.
    void BildLaden(const QString& pfad);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void aufbauen();
    void FormActivate(); // the steps of each showing
    bool FormClose();    // saves; false keeps the window open

    // The range of the mode by rank as loaded, while a single diploma's number stands in the edits.
    std::optional<std::pair<QString, QString>> m_rangBereich;
};

extern TFrmLaufDiplom* FrmLaufDiplom;
