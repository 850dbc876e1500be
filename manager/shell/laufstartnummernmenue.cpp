// The main menu's three start-number commands: they choose the mode of the start-number print
// window and show it; the window prints.
#include "database/laufdatamodul.h"
#include "manager/printing/laufstartnummer.h"
#include "manager/registration/laufselectkategorie.h"
#include "manager/shell/laufmain.h"
#include "platform/table/table.h"

#include <QAction>

void TFrmLaufMain::StartnummernDrucken(QAction* punkt) {
    FrmLaufStartnummer->EinzelDruck = false;
    FrmLaufStartnummer->ReserveDruck = punkt == StartnummernReserveDrucken;
    FrmLaufStartnummer->AlleDruck = punkt == AlleStartnummernDrucken;
    FrmLaufStartnummer->exec();
    FrmLaufStartnummer->ReserveDruck = false;
    FrmLaufStartnummer->AlleDruck = false;
    tbl::Table& t = *DM->TableTeilnehmer;
    t.setFiltered(false);
    t.setIndexName(QStringLiteral("NAME"));
}

void TFrmLaufMain::StartnummernKategorieDruckenClick(QAction* punkt) {
    DM->TableKategorie->setFiltered(false);
    if (!kategorienAuswaehlen(QStringLiteral("Kategorien für den Startnummerndruck auswählen"))) return;
    StartnummernDrucken(punkt);
}
