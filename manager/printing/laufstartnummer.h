#pragma once
// The start-number print window: the editor of the start-number sheet's layout and the place
// from which sheets are printed, in the mode its caller chose through the three public flags.
// What the layout editors share (the controls of the lines, loading at each showing, saving at
// every close, the font and picture dialogs) is blattfenster.h; this window adds the number line's
// sample, the barcode's font label, the code-before-number box and the print command.
//
// Every close writes all 66 keys of the section (startnummernlayout.h) in one rewrite of the file.
//
// The print command checks every text it converts before the print dialog, then asks for the
// printer, gathers the sheets, prints them all as one job (startnummerndruck.h) and closes the
// window; a cancelled print dialog closes it too. A refused text or a failed job leaves the window
// open with the user's layout.
#include "manager/printing/blattfenster.h"
#include "manager/printing/startnummerndruck.h"
#include "manager/printing/startnummernlayout.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

class TFrmLaufStartnummer : public blatt::EditorFenster {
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

    // --- controls of this window ---------------------------------------------------------------
    QLineEdit* edGraph6X = nullptr;
    QLineEdit* edGraph6Y = nullptr;
    KlickLabel* lbStartnummer = nullptr; // shown in place of the hidden lbZeile[5]
    KlickLabel* lbBarcode = nullptr;
    QCheckBox* cbStartnummerMitKategorie = nullptr;
    QPushButton* btStartnummern = nullptr;

    // The layout as the controls hold it, and the controls set from a layout.
    StartnummernLayout Layout() const;
    void LayoutZeigen(const StartnummernLayout& layout);

    // --- commands ----------------------------------------------------------------------------
    void lbStartnummerClick();
    void lbBarcodeClick();
    void lbZeile6Click() { BildClick(); }
    void btStartnummernClick();

protected:
    void layoutLaden(const ini::IniFile& datei) override;
    void layoutSpeichern(ini::IniFile& datei) override;
    void FormActivate() override; // the range and its lock by mode, after the layout

private:
    void aufbauen();
    void nummernSchrift(); // "Startnummer 169" in the number line's font name
};

extern TFrmLaufStartnummer* FrmLaufStartnummer;
