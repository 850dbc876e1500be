// The commands of the menu "Laufzeiten". The work is in manager/timing; the main window adds its
// open dialog and its two words for missing run times.
#include "manager/registration/laufdoppeltestartnummer.h"
#include "manager/shell/laufmain.h"
#include "manager/timing/laufhandeingabe.h"
#include "manager/timing/laufzeitenbefehle.h"
#include "manager/timing/laufzieleinlauf.h"

#include <QFileDialog>

namespace {

// The check of duplicate start numbers with its report window.
bool startnummernPruefen(laufzeiten::Pruefanlass anlass) {
    return FrmDoppelteStartnummer->StartnummernPruefen(
        anlass == laufzeiten::Pruefanlass::Einlesen ? TFrmDoppelteStartnummer::Anlass::LaufzeitenEinlesen
                                                    : TFrmDoppelteStartnummer::Anlass::Handeingabe);
}

} // namespace

void TFrmLaufMain::LaufzeitenEinlesenClick() {
    laufzeiten::Einlesen(
        startnummernPruefen,
        [this] {
            if (OpenDialog->exec() != QDialog::Accepted || OpenDialog->selectedFiles().isEmpty())
                return QString();
            return OpenDialog->selectedFiles().constFirst();
        },
        *FrmLaufZieleinlauf, [this] { LaufzeitenBerechnenClick(); }, this);
}

void TFrmLaufMain::LaufzeitenBerechnenClick() {
    laufzeiten::BerechnenMitBericht(KeineZeit, Aufgegeben, this);
}

void TFrmLaufMain::LaufzeitenHandeingabeClick() {
    laufzeiten::Handeingabe(startnummernPruefen, *FrmLaufHandeingabe);
}
