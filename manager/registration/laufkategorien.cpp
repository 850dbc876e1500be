/*
 * Lets the user edit the category table in a grid and navigator that share one data source, with
 * menu commands for selecting categories, clearing start times and emptying the table. Menu
 * actions and cell clicks pass through ui::befehl to the Click methods, which work on
 * DM->TableKategorie and its current record. A row can stay pending in that table between clicks.
 * Closing the window therefore goes through done() and FormClose() to
 * KategorieZeileAbschliessen(), which posts or cancels it.
 */
#include "manager/registration/laufkategorien.h"

#include "database/laufdatamodul.h"
#include "database/zeittext.h"
#include "manager/registration/laufselectkategorie.h"
#include "manager/registration/ruecksetzen.h"
#include "platform/dbui/dbui.h"
#include "platform/table/bulkguard.h"
#include "platform/table/editguard.h"
#include "platform/ui/befehl.h"
#include "platform/ui/dialograhmen.h"
#include "platform/ui/messagebox.h"

#include <QMenuBar>
#include <QVBoxLayout>

TFrmLaufKategorien* FrmLaufKategorien = nullptr;

namespace {

// A row counts as having a code when its CODE compares greater than one blank; the table keeps no
// trailing blanks, so a code of blanks is no code.
bool hatCode() {
    return DM->TableKategorieCODE.asString() > QLatin1String(" ");
}

} // namespace

TFrmLaufKategorien::TFrmLaufKategorien(QWidget* parent) : QDialog(parent) {
    ui::fensterKopf(this, QStringLiteral("FrmLaufKategorien"), QStringLiteral("Kategorienverwaltung"));

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    const ui::SchliessenMenue rahmen = ui::schliessenMenue(
        this, nullptr, [this] { ui::befehl([this] { FensterschliessenClick(); }, this); },
        QStringLiteral("Fensterschliessen"));
    QMenuBar* menue = rahmen.leiste;
    Fensterschliessen = rahmen.schliessen;
    Drucken = menue->addAction(QStringLiteral("Auswahl der Kategorien"));
    Drucken->setObjectName(QStringLiteral("Drucken"));
    Datenloeschen = menue->addMenu(QStringLiteral("Daten löschen"));
    Datenloeschen->setObjectName(QStringLiteral("Datenloeschen"));
    StartzeitenLoeschen = Datenloeschen->addAction(QStringLiteral("alle Startzeiten löschen"));
    StartzeitenLoeschen->setObjectName(QStringLiteral("StartzeitenLoeschen"));
    KategoriendatenbankLoeschen = Datenloeschen->addAction(QStringLiteral("Kategoriendatenbank löschen"));
    KategoriendatenbankLoeschen->setObjectName(QStringLiteral("KategoriendatenbankLoeschen"));
    lay->setMenuBar(menue);

    auto* flaeche = new QWidget(this);
    lay->addWidget(flaeche);

    DBNavigator1 = new dbui::DBNavigator(flaeche);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setGeometry(590, 10, 360, 41);
    DBNavigator1->setDataSource(DM->DSKategorie);

    DBGridKategorie = new dbui::DBGrid(flaeche);
    DBGridKategorie->setObjectName(QStringLiteral("DBGridKategorie"));
    DBGridKategorie->setGeometry(20, 70, 931, 431);
    DBGridKategorie->setToolTip(QStringLiteral("Sex: m / w / u"));
    DBGridKategorie->setDataSource(DM->DSKategorie);
    // The checker is static and sees only the typed text, so it needs neither the window nor the
    // current record.
    DBGridKategorie->setPruefer(QStringLiteral("STARTZEIT"), &TFrmLaufKategorien::StartzeitPruefen);

    resize(981, 587);

    // Turns a member function into a slot that runs it through ui::befehl. The returned lambda
    // copies fn and this, because the slot is called long after this local helper is gone.
    auto befehl = [this](void (TFrmLaufKategorien::*fn)()) {
        return [this, fn] { ui::befehl([this, fn] { (this->*fn)(); }, this); };
    };
    connect(Drucken, &QAction::triggered, this, befehl(&TFrmLaufKategorien::DruckenClick));
    connect(StartzeitenLoeschen, &QAction::triggered, this,
            befehl(&TFrmLaufKategorien::StartzeitenLoeschenClick));
    connect(KategoriendatenbankLoeschen, &QAction::triggered, this,
            befehl(&TFrmLaufKategorien::KategoriendatenbankLoeschenClick));
    // Only the column is passed on; the row acted upon is the table's current record.
    connect(DBGridKategorie, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        ui::befehl([&] { DBGridKategorieCellClick(index.column()); }, this);
    });
}

TFrmLaufKategorien::~TFrmLaufKategorien() {
    if (FrmLaufKategorien == this) FrmLaufKategorien = nullptr;
}

// An empty result accepts the text, any other is the message for the user. Blank text passes, so a
// start time can be removed. Only a conversion error becomes a message; other exceptions go on to
// the caller.
QString TFrmLaufKategorien::StartzeitPruefen(const QString& text) {
    if (text.trimmed().isEmpty()) return {};
    try {
        zeit::ZeitAusText(text);
        return {};
    } catch (const zeit::KonvertierungsFehler&) {
        return QStringLiteral(
                   "\"%1\" ist keine gültige Startzeit.\rBitte geben Sie die Zeit als hh:mm:ss:zzz ein, "
                   "zum Beispiel 09:30:00:000.")
            .arg(text);
    }
}

void TFrmLaufKategorien::FensterschliessenClick() {
    close();
}

// Finds the flag by the column's header text rather than its position, so the columns may be
// reordered, but the headers must stay DRUCKEN and LAUFZEIT. Clicks on other columns return before
// the table enters edit mode.
void TFrmLaufKategorien::DBGridKategorieCellClick(int column) {
    const QString titel =
        DBGridKategorie->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    tbl::Field flag;
    if (titel == QLatin1String("DRUCKEN"))
        flag = DM->TableKategorieDRUCKEN;
    else if (titel == QLatin1String("LAUFZEIT"))
        flag = DM->TableKategorieLAUFZEIT;
    else
        return;
    tbl::Table& k = *DM->TableKategorie;
    // A new row remains in the Insert state here, which the test further down relies on.
    k.edit();
    flag.setAsBoolean(!flag.asBoolean());
    // A new row is saved by the click only once it has a code; until then the flag waits in the
    // pending row, which closing the window drops.
    if (k.state() == tbl::State::Insert && !hatCode()) return;
    k.post();
}

void TFrmLaufKategorien::DruckenClick() {
    kategorienAuswaehlen(QStringLiteral("Kategorien auswählen"));
}

void TFrmLaufKategorien::StartzeitenLoeschenClick() {
    if (!ui::confirm(QStringLiteral("Wollen Sie wirklich die Startzeiten aller Kategorien löschen?"), this))
        return;
    tbl::Table& k = *DM->TableKategorie;
    // Created after the question, so it is held only for the walk and the return to the first row,
    // and released on an exception as well.
    tbl::BulkGuard halten(k);
    for (k.first(); !k.eof(); k.next()) {
        // Each row gets its own guard and is committed before k.next(), so no change is pending
        // when the cursor moves. The DRUCKEN flag is cleared together with the start time.
        tbl::EditGuard satz(k);
        DM->TableKategorieSTARTZEIT.setAsString(QString());
        DM->TableKategorieDRUCKEN.setAsBoolean(false);
        satz.commit();
    }
    k.first();
}

void TFrmLaufKategorien::KategoriendatenbankLoeschenClick() {
    // The filter is removed before the question, so it is off whichever answer the user gives.
    DM->TableKategorie->setFiltered(false);
    // The question is worded so, misspelling included, since the first version.
    if (!ui::confirm(QStringLiteral("Wollen Sie wirklich die ganze Katogeroriendatenbank löschen?"), this))
        return;
    ruecksetzen::tabelleLeeren(*DM->TableKategorie, QStringLiteral("Kategorien"));
}

// QDialog brings accept(), reject() and the closing of a visible window here, so overriding this
// one method settles the pending row for each of them. It must happen before the base call, which
// hides the dialog.
void TFrmLaufKategorien::done(int result) {
    ui::befehl([this] { FormClose(); }, this);
    QDialog::done(result);
}

void TFrmLaufKategorien::FormClose() {
    // What is still typed in the grid's cell editor belongs to the row.
    DBGridKategorie->setFocus();
    // Has to follow the focus change, or the row would be settled without the text still in the
    // cell editor.
    KategorieZeileAbschliessen();
}

// Uses only the data module, so it can run without the window. A row with code "M4" is posted; one
// whose code is empty is cancelled, which drops a new row and gives a stored one its old values
// back.
void KategorieZeileAbschliessen() {
    tbl::Table& k = *DM->TableKategorie;
    // The open check comes first, and a table that is not editing or inserting has nothing to
    // settle, so repeated calls do no harm.
    if (!k.isOpen() || (k.state() != tbl::State::Edit && k.state() != tbl::State::Insert)) return;
    if (hatCode())
        k.post();
    else
        k.cancel();
}
