// The main menu's diploma command: the categories, the run times, then the diploma window in the
// mode by rank; the window prints.
#include "database/laufdatamodul.h"
#include "manager/printing/laufdiplom.h"
#include "manager/registration/laufselectkategorie.h"
#include "manager/shell/laufmain.h"
#include "platform/table/table.h"

void TFrmLaufMain::DiplomeClick() {
    DM->TableKategorie->setFiltered(false);
    if (!kategorienAuswaehlen(QStringLiteral("Kategorien für den Druck der Diplome auswählen"))) return;
    // The ranks follow LAUFZEIT and LAUFWERT, so they are brought up to date first.
    LaufzeitenBerechnenClick();
    FrmLaufDiplom->EinzelDiplom = false;
    FrmLaufDiplom->exec();
    tbl::Table& t = *DM->TableTeilnehmer;
    t.setFiltered(false);
    t.setIndexName(QStringLiteral("NAME"));
}
