#pragma once
// The layout editors' windows (start-number sheet, diploma) on one base: the editor of a sheet's
// layout and the place from which its sheets are printed.
//
// The controls are the working copy of the layout: each line's tick box, position edits and
// caption label (whose font is the line's font, colour included; the picture line's caption is
// the picture's path), the alignment and the range. Printing reads the controls.
//
// Loaded once per showing, saved at every close: the layout is read from Quorvel.INI when the
// window is shown, not on every activation, so a font, picture or print dialog or a message box
// closed over the window never throws the user's edits away. Every close writes the layout's whole
// section in one rewrite of the file; when the file cannot be written the window says so and stays
// open, so nothing is lost.
//
// The rows scroll: a caption label shows its line's font at its size (a 150 pt "Kategorie Code" is
// wider than a screen), so the rows lie in a scroll area and the window is never larger than
// MaxGroesse nor than the screen. The alignment choices above the rows and the range and its print
// button below them stay in view. What is stored and printed is the font as chosen.
//
// A print command checks every text it converts first, then asks for the printer, and only then
// reads the tables and prints (EditorFenster::mitDrucker). A window of each kind builds its own
// rows on the shared ones and keeps its own print command.
#include "manager/printing/blattlayout.h"

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QCheckBox;
class QGridLayout;
class QLineEdit;
class QMenuBar;
class QPrinter;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace ini {
class IniFile;
}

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

namespace blatt {

// The font and colour of a caption label (the line's font).
QColor LabelFarbe(const QLabel* label);
void LabelSchrift(QLabel* label, const QFont& font, const QColor& farbe);

// A position, size or range edit: narrow, right-aligned, with its hint.
QLineEdit* zahlenFeld(QWidget* parent, const QString& name, const QString& hinweis);

// The picture-open dialog, offering every picture format Qt reads, opened in the folder of the
// picture chosen before (bisher). The chosen file's full path in native form, or an empty text when
// the user cancelled.
QString bildWaehlen(QWidget* parent, const QString& bisher);

// The picture in the file at pfad; plat::Fehler (German) when the file is no readable picture.
QImage bildLesen(const QString& pfad);

class EditorFenster : public QDialog {
    Q_OBJECT
public:
    // The largest size the window asks for: with its title bar it fits a 1280 x 800 screen.
    static constexpr QSize MaxGroesse{1240, 740};
    // The rows' whole size, with scroll bars where it exceeds MaxGroesse, bounded to MaxGroesse.
    QSize sizeHint() const override;

    // The printer to print on, or nullptr when the user cancelled: the program start makes this the
    // main window's print dialog; by default the report engine's print dialog on its current printer.
    std::function<QPrinter*()> DruckerWaehlen;

    // --- controls ----------------------------------------------------------------------------
    QMenuBar* MainMenu = nullptr;
    QAction* Fensterschliessen = nullptr;
    QRadioButton* rbTextLinks = nullptr;
    QRadioButton* rbTextZentriert = nullptr;
    // Indexed by the line's number, whatever the order of the rows.
    std::vector<QCheckBox*> cbZeile;
    std::vector<QLineEdit*> edPosX;
    std::vector<QLineEdit*> edPosY;
    std::vector<KlickLabel*> lbZeile;
    QLineEdit* edStart = nullptr;
    QLineEdit* edStop = nullptr;
    QScrollArea* Zeilenbereich = nullptr; // holds the rows of the lines and their headings
    QImage Image1; // the picture of the picture line, kept for the rest of the run once loaded

    // --- commands ----------------------------------------------------------------------------
    void EinstellungenLaden();     // the INI section into the controls, then the picture
    void EinstellungenSpeichern(); // the controls into the INI section; ini::IniWriteError
    void FensterschliessenClick();
    void LabelClick(QLabel* label); // the font dialog for this caption label
    void BildClick();               // the picture dialog for the picture line

    // Loads the picture at pfad into Image1; plat::Fehler (German) when the file is no picture.
    void BildLaden(const QString& pfad);

protected:
    // The picture line's row: its number, and the look of its path box.
    struct BildReihe {
        int zeile = 0;
        QString hinweis;           // the path box's hint
        bool festeGroesse = false; // a fixed box, or one that may grow with the window
    };

    EditorFenster(QWidget* parent, const QString& name, const QString& titel, int zeilen);

    // --- building, in this order, from the subclass's constructor ----------------------------
    // The menu, the alignment choices and the rows of the lines in the order `folge`, each with its
    // tick box, position edits and caption label (beschriftung[k], a click opens the font dialog);
    // the picture line's row is two rows tall with the size edits (edGraph<k>X, edGraph<k>Y) under
    // its position edits. eigeneZelle (may be empty) places the caption cell of a line itself and
    // returns true when it did. Returns the window's outer layout, the grid already added to it.
    QVBoxLayout*
    zeilenAufbauen(const std::vector<int>& folge, const char* const* beschriftung, const BildReihe& bild,
                   const std::function<bool(int k, QGridLayout* raster, int reihe)>& eigeneZelle);
    QLineEdit* bildBreite() const { return m_bildBreite; }
    QLineEdit* bildHoehe() const { return m_bildHoehe; }
    // The range group at the bottom: "von" edStart, "bis" edStop (feldBreite wide, 0 for the
    // usual width) and the print button, which runs drucken.
    struct BereichGruppe {
        QString titel;
        QString hinweisVon;
        QString hinweisBis;
        int feldBreite = 0;
        QString knopf;
        QString knopfName;
    };
    QPushButton* bereichAufbauen(QVBoxLayout* aussen, const BereichGruppe& gruppe,
                                 const std::function<void()>& drucken);

    // --- the layout in the controls ----------------------------------------------------------
    // The shared parts from the controls into a layout / from a layout into the controls.
    void teileLesen(const LayoutTeile& teile) const;
    void teileZeigen(const LayoutTeile& teile);
    // The subclass's section of the INI file into the controls, and the controls into it.
    virtual void layoutLaden(const ini::IniFile& datei) = 0;
    virtual void layoutSpeichern(ini::IniFile& datei) = 0;

    // --- a showing -----------------------------------------------------------------------------
    // The steps of each showing: the layout loaded (a picture that cannot be read is reported).
    virtual void FormActivate();
    // Saves; false keeps the window open.
    virtual bool FormClose();
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

    // --- printing ------------------------------------------------------------------------------
    // The order of every print command after its texts are checked: the printer is asked for
    // first, so a cancelled print dialog reads and changes no table; then drucken gathers the
    // pages and prints them on the chosen printer. False when the print dialog was cancelled.
    bool mitDrucker(const std::function<void(QPrinter&)>& drucken);
    // The competition's organizer, title and date, as the data module holds them.
    static Kopf kopf();

private:
    QLineEdit* m_bildBreite = nullptr;
    QLineEdit* m_bildHoehe = nullptr;
    int m_bildZeile = -1;
};

} // namespace blatt
