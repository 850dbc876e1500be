#pragma once
// The category window: a grid over the category table in which every field is edited in place,
// rows are added and deleted, a click on a DRUCKEN or LAUFZEIT cell switches that flag and saves it
// at once, the category selection for the DRUCKEN flags, and two commands that clear the start
// times of all categories and empty the category table.
//
// Rows are saved only with a code: a click on a flag of a new row without one switches the flag in
// the pending row but saves nothing, and closing the window drops such a row. A STARTZEIT typed
// into the grid must be a time the programs can read (empty means no start time); anything else is
// refused with a German message and not stored.
#include <QDialog>

class QAction;
class QMenu;

namespace dbui {
class DBGrid;
class DBNavigator;
} // namespace dbui

class TFrmLaufKategorien : public QDialog {
    Q_OBJECT
public:
    explicit TFrmLaufKategorien(QWidget* parent = nullptr);
    ~TFrmLaufKategorien() override;

    dbui::DBGrid* DBGridKategorie = nullptr;
    dbui::DBNavigator* DBNavigator1 = nullptr;

    QAction* Fensterschliessen = nullptr;
    QAction* Drucken = nullptr;
    QMenu* Datenloeschen = nullptr;
    QAction* StartzeitenLoeschen = nullptr;
    QAction* KategoriendatenbankLoeschen = nullptr;

    void FensterschliessenClick();
    // The grid's cell click; column is the grid column of the clicked cell.
    void DBGridKategorieCellClick(int column);
    void DruckenClick();
    void StartzeitenLoeschenClick();
    void KategoriendatenbankLoeschenClick();

    // The check of a typed STARTZEIT: empty when it is good, else the German message.
    static QString StartzeitPruefen(const QString& text);

protected:
    void done(int result) override;

private:
    void FormClose();
};

extern TFrmLaufKategorien* FrmLaufKategorien;
