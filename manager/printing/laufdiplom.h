#pragma once
// The diploma window: the editor of the diploma's layout and the place from which diplomas are
// printed, by rank over the selected categories or, when its caller sets EinzelDiplom, the
// diploma of one start number. What the layout editors share (the controls of the lines, loading
// at each showing, saving at every close, the font and picture dialogs) is blattfenster.h.
//
// Every close writes all 58 keys of the section (diplomlayout.h) in one rewrite of the file. A
// showing for a single diploma puts the start number into both range fields (and locks them), but
// the close keeps the range of the mode by rank in the file as it was.
//
// The print command checks every text it converts before anything is printed, asks for the
// printer, gathers the diplomas (diplomdruck.h), says so when there is none, and prints them all
// as one job. By rank the window stays open for further prints; a single diploma closes it, also
// when the print dialog was cancelled. A refused text or a failed job leaves the window open with
// the user's layout.
#include "manager/printing/blattfenster.h"
#include "manager/printing/diplomdruck.h"
#include "manager/printing/diplomlayout.h"

#include <optional>
#include <utility>

class QLineEdit;
class QPushButton;

class TFrmLaufDiplom : public blatt::EditorFenster {
    Q_OBJECT
public:
    explicit TFrmLaufDiplom(QWidget* parent = nullptr);
    ~TFrmLaufDiplom() override;

    // The single-diploma mode, set by the participant window before it shows the window.
    bool EinzelDiplom = false;
    qint32 DiplomStartnummer = 0;

    // --- controls of this window ---------------------------------------------------------------
    QLineEdit* edGraph7X = nullptr;
    QLineEdit* edGraph7Y = nullptr;
    QPushButton* btDiplome = nullptr;

    // The layout as the controls hold it, and the controls set from a layout.
    diplom::DiplomLayout Layout() const;
    void LayoutZeigen(const diplom::DiplomLayout& layout);

    // --- commands ----------------------------------------------------------------------------
    void lbZeile7Click() { BildClick(); }
    void btDiplomeClick();

protected:
    void layoutLaden(const ini::IniFile& datei) override;
    void layoutSpeichern(ini::IniFile& datei) override;
    void FormActivate() override; // a single diploma's number in the range, after the layout
    bool FormClose() override;    // the range of the mode by rank back

private:
    void aufbauen();

    // The range of the mode by rank as loaded, while a single diploma's number stands in the edits.
    std::optional<std::pair<QString, QString>> m_rangBereich;
};

extern TFrmLaufDiplom* FrmLaufDiplom;
