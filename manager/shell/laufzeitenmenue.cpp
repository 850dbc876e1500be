// The commands of the menu "Laufzeiten". The work is in manager/timing; the main window adds its
// open dialog and its two words for missing run times.
#include "manager/shell/laufmain.h"
#include "manager/timing/laufhandeingabe.h"
#include "manager/timing/laufzeitenbefehle.h"
#include "manager/timing/laufzieleinlauf.h"

#include <QFileDialog>

void TFrmLaufMain::LaufzeitenEinlesenClick() {
    // Times go to the participant found by the start number: a number held twice would put them
    // on the wrong runner.
    if (laufzeiten::StartnummernPruefen &&
        !laufzeiten::StartnummernPruefen(laufzeiten::Pruefanlass::Einlesen))
        return;
    if (OpenDialog->exec() != QDialog::Accepted || OpenDialog->selectedFiles().isEmpty()) return;
    laufzeiten::ZeitdateiEinlesen(
        OpenDialog->selectedFiles().constFirst(), *FrmLaufZieleinlauf, [this] { LaufzeitenBerechnenClick(); },
        this);
}

void TFrmLaufMain::LaufzeitenBerechnenClick() {
    laufzeiten::BerechnenMitBericht(KeineZeit, Aufgegeben, this);
}

void TFrmLaufMain::LaufzeitenHandeingabeClick() {
    if (laufzeiten::StartnummernPruefen &&
        !laufzeiten::StartnummernPruefen(laufzeiten::Pruefanlass::Handeingabe))
        return;
    FrmLaufHandeingabe->exec();
}
