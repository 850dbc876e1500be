#pragma once
// What the layout editors' windows share beside the font dialog: their frame (menu, alignment,
// the grid of line rows), the number edits, and the picture of a layout, chosen in the
// picture-open dialog and read from its file.
#include <QImage>
#include <QString>

class QAction;
class QCheckBox;
class QGridLayout;
class QLineEdit;
class QMenuBar;
class QRadioButton;
class QVBoxLayout;
class QWidget;

namespace blatt {

// The frame of a layout editor, built into fenster from the top: the menu bar with its single
// item "Fenster schliessen", the two alignment choices (left selected), and the grid of the line
// rows with the headings "Pos X", "Pos Y" and "Text" in its row 0. The rows put the tick box in
// column 0, the X and Y edits in 1 and 2, the caption from column 3 (column 4 stretches).
struct EditorRahmen {
    QVBoxLayout* aussen = nullptr;
    QMenuBar* menue = nullptr;
    QAction* fensterschliessen = nullptr;
    QRadioButton* links = nullptr;
    QRadioButton* zentriert = nullptr;
    QGridLayout* raster = nullptr; // not yet added to aussen: the caller adds it when its rows are in
};
EditorRahmen editorRahmen(QWidget* fenster);

// The start of line k's row in the editor's grid: its tick box cbZeile<k> in column 0, its edits
// edPosX<k> and edPosY<k> (with their hints) in columns 1 and 2; the caption is the caller's.
struct ZeilenReihe {
    QCheckBox* sichtbar = nullptr;
    QLineEdit* posX = nullptr;
    QLineEdit* posY = nullptr;
};
ZeilenReihe zeilenReihe(QWidget* fenster, QGridLayout* raster, int reihe, int k);

// A position, size or range edit: narrow, right-aligned, with its hint.
QLineEdit* zahlenFeld(QWidget* parent, const QString& name, const QString& hinweis);

// The picture-open dialog, offering every picture format Qt reads, opened in the folder of the
// picture chosen before (bisher). The chosen file's full path in native form, or an empty text when
// the user cancelled.
QString bildWaehlen(QWidget* parent, const QString& bisher);

// The picture in the file at pfad; plat::Fehler (German) when the file is no readable picture.
QImage bildLesen(const QString& pfad);

} // namespace blatt
