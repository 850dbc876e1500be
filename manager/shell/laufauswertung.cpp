// The list, ranking and press-ranking commands of the main window. The walks are in
// manager/printing (listen.h); the window adds the category selection, the run-time computation,
// its print dialog and the two toggles.
#include "database/laufdatamodul.h"
#include "manager/printing/laufreports.h"
#include "manager/printing/listen.h"
#include "manager/registration/laufselectkategorie.h"
#include "manager/shell/laufmain.h"
#include "platform/report/lineprinter.h"
#include "platform/text/fehler.h"
#include "platform/ui/befehl.h"
#include "platform/ui/messagebox.h"

#include <QAction>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>

#include <memory>

namespace {

listen::Schalter schalter(const TFrmLaufMain& fenster) {
    return {fenster.showForfait->isChecked(), fenster.TeilnehmerStartgeldinfo->isChecked()};
}

// The print dialog; true when confirmed, with its number of copies.
bool druckDialog(TFrmLaufMain& fenster, int* kopien) {
    if (fenster.PrintDialog()->exec() != QDialog::Accepted) return false;
    *kopien = std::max(1, rpt::currentPrinter().copyCount());
    return true;
}

// One per-category command, from its preview item or its print item.
void proKategorie(TFrmLaufMain& fenster, listen::Liste liste, bool drucken) {
    listen::Tabellenzustand zustand(*DM);
    if (!kategorienAuswaehlen(listen::aufforderung(liste))) return zustand.ende();
    if (listen::mitLaufzeiten(liste)) fenster.LaufzeitenBerechnenClick();
    std::unique_ptr<listen::Ausgabe> ausgabe;
    if (drucken) {
        int kopien = 1;
        if (!druckDialog(fenster, &kopien)) return zustand.ende();
        ausgabe = std::make_unique<listen::Druck>(kopien);
    } else {
        ausgabe = std::make_unique<listen::Vorschau>(&fenster);
    }
    listen::kategorienListen(*DM, *FrmLaufReports, liste, schalter(fenster), *ausgabe);
    zustand.ende();
}

} // namespace

void TFrmLaufMain::RanglisteDruckenClick(QAction* punkt) {
    proKategorie(*this, listen::Liste::Rangliste, punkt == RanglisteDrucken);
}

void TFrmLaufMain::ZieleinlauflisteDruckenClick(QAction* punkt) {
    proKategorie(*this, listen::Liste::Zieleinlaufliste, punkt == ZieleinlauflisteDrucken);
}

void TFrmLaufMain::ZeitkontrollblattDruckenClick(QAction* punkt) {
    proKategorie(*this, listen::Liste::Zeitkontrollblatt, punkt == ZeitkontrollblattDrucken);
}

void TFrmLaufMain::StartnummernverlosungDruckenClick(QAction* punkt) {
    proKategorie(*this, listen::Liste::Startnummernverlosung, punkt == StartnummernverlosungDrucken);
}

void TFrmLaufMain::StartlisteDruckenClick(QAction* punkt) {
    proKategorie(*this, listen::Liste::Startliste, punkt == StartlisteDrucken);
}

void TFrmLaufMain::RanglisteKatVorschauClick() {
    listen::Tabellenzustand zustand(*DM);
    if (!kategorienAuswaehlen(QStringLiteral("Kategorien für die Rangliste auswählen")))
        return zustand.ende();
    LaufzeitenBerechnenClick();
    listen::Vorschau vorschau(this);
    listen::rangliste(*DM, *FrmLaufReports, schalter(*this), vorschau);
    zustand.ende();
}

void TFrmLaufMain::TeilnehmerListeNameDruckenClick(QAction* punkt) {
    using listen::Teilnehmerliste;
    const Teilnehmerliste art = punkt == TeilnehmerListeNummerDrucken   ? Teilnehmerliste::NachStartnummer
                                : punkt == TeilnehmerListeVereinDrucken ? Teilnehmerliste::NachVerein
                                : punkt == TeilnehmerListeNameInaktivDrucken
                                    ? Teilnehmerliste::NichtTeilnehmer
                                    : Teilnehmerliste::NachName;
    listen::Tabellenzustand zustand(*DM);
    bool abgebrochen = false;
    if (art != Teilnehmerliste::NichtTeilnehmer)
        abgebrochen = !kategorienAuswaehlen(QStringLiteral("Kategorien für die Teilnehmerliste auswählen"));
    listen::Vorschau vorschau(this);
    listen::teilnehmerliste(*DM, *FrmLaufReports, art, abgebrochen, schalter(*this), vorschau);
    zustand.ende();
}

void TFrmLaufMain::KategorienListeDruckenClick() {
    listen::Vorschau vorschau(this);
    listen::kategorienliste(*FrmLaufReports, vorschau);
}

void TFrmLaufMain::PresseRanglisteDruckenClick() {
    if (!kategorienAuswaehlen(QStringLiteral("Kategorien für die Presseranglisten auswählen"))) return;
    LaufzeitenBerechnenClick();
    int kopien = 1; // the printer's affair: the command asks for one job of the text
    if (!druckDialog(*this, &kopien)) return;
    listen::Tabellenzustand zustand(*DM);
    rpt::LinePrinter drucker(rpt::currentPrinter());
    if (!drucker.open())
        throw plat::Fehler(QStringLiteral("Die Presserangliste wurde nicht gedruckt: der Drucker kann nicht "
                                          "geöffnet werden."));
    listen::presserangliste(*DM, {lbVeranstalter->text(), lbTitel->text(), lbDatum->text()}, drucker);
    if (!drucker.close())
        throw plat::Fehler(QStringLiteral(
            "Die Presserangliste wurde nicht gedruckt: der Drucker hat den Auftrag nicht angenommen."));
    zustand.ende();
}

void TFrmLaufMain::AuswertungVerbinden() {
    using Handler = void (TFrmLaufMain::*)(QAction*);
    const std::pair<QAction*, Handler> mitPunkt[] = {
        {RanglisteVorschau, &TFrmLaufMain::RanglisteDruckenClick},
        {RanglisteDrucken, &TFrmLaufMain::RanglisteDruckenClick},
        {ZieleinlauflisteVorschau, &TFrmLaufMain::ZieleinlauflisteDruckenClick},
        {ZieleinlauflisteDrucken, &TFrmLaufMain::ZieleinlauflisteDruckenClick},
        {ZeitkontrollblattVorschau, &TFrmLaufMain::ZeitkontrollblattDruckenClick},
        {ZeitkontrollblattDrucken, &TFrmLaufMain::ZeitkontrollblattDruckenClick},
        {StartnummernverlosungVorschau, &TFrmLaufMain::StartnummernverlosungDruckenClick},
        {StartnummernverlosungDrucken, &TFrmLaufMain::StartnummernverlosungDruckenClick},
        {StartlisteVorschau, &TFrmLaufMain::StartlisteDruckenClick},
        {StartlisteDrucken, &TFrmLaufMain::StartlisteDruckenClick},
        {TeilnehmerListeNameDrucken, &TFrmLaufMain::TeilnehmerListeNameDruckenClick},
        {TeilnehmerListeNummerDrucken, &TFrmLaufMain::TeilnehmerListeNameDruckenClick},
        {TeilnehmerListeVereinDrucken, &TFrmLaufMain::TeilnehmerListeNameDruckenClick},
        {TeilnehmerListeNameInaktivDrucken, &TFrmLaufMain::TeilnehmerListeNameDruckenClick},
    };
    for (const auto& [punkt, handler] : mitPunkt) {
        connect(punkt, &QAction::triggered, this, [this, punkt = punkt, handler = handler] {
            ui::befehl([&] { (this->*handler)(punkt); }, this);
        });
    }
    const std::pair<QAction*, void (TFrmLaufMain::*)()> ohnePunkt[] = {
        {RanglisteKatVorschau, &TFrmLaufMain::RanglisteKatVorschauClick},
        {KategorienListeDrucken, &TFrmLaufMain::KategorienListeDruckenClick},
        {PresseranglisteDrucken, &TFrmLaufMain::PresseRanglisteDruckenClick},
    };
    for (const auto& [punkt, handler] : ohnePunkt) {
        connect(punkt, &QAction::triggered, this,
                [this, handler = handler] { ui::befehl([&] { (this->*handler)(); }, this); });
    }
}
