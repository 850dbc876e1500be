#include "manager/shell/programmstart.h"

#include "database/laufdatamodul.h"
#include "manager/printing/laufdiplom.h"
#include "manager/printing/laufstartnummer.h"
#include "manager/registration/laufdoppeltestartnummer.h"
#include "manager/registration/laufkategorien.h"
#include "manager/registration/laufmeldung.h"
#include "manager/registration/laufmemo.h"
#include "manager/registration/laufselectkategorie.h"
#include "manager/registration/laufsuchememotext.h"
#include "manager/registration/laufsuchename.h"
#include "manager/registration/laufsuchestartnummer.h"
#include "manager/registration/laufteilnehmer.h"
#include "manager/shell/laufdatentest.h"
#include "manager/shell/laufinfo.h"
#include "manager/shell/laufmain.h"
#include "manager/shell/tastenverteilung.h"
#include "manager/timing/laufhandeingabe.h"
#include "manager/timing/laufzieleinlauf.h"
#include "platform/ui/befehl.h"
#include "platform/ui/messagebox.h"

#include <QAction>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#ifdef QUORVEL_MIT_REPORTS
#include "manager/printing/laufreports.h"
#endif

namespace {

// The data module and the windows, in the start order, each with what its creation brings along
// (key routing rows, menu items enabled, printers).
void fensterAnlegen() {
    // 1 DM: the data directory is the current directory; both tables open exclusively.
    auto* dm = new TDM();
    ui::zeigen(dm->DataModuleCreate());
    // A damaged participant table whose records can still be read: the repair is offered here,
    // since its menu command is out of reach while the program cannot start. Nothing is written
    // unless the user agrees.
    if (!dm->ReparaturAngebot.isEmpty()) {
        const bool ja = ui::confirm(dm->ReparaturAngebot);
        plat::Meldungen meldungen;
        {
            const ui::WaitCursor sanduhr;
            meldungen = dm->StartReparatur(ja);
        }
        ui::zeigen(meldungen);
    }

    // 2 FrmLaufMain: installs the key routing, reads title and date.
    FrmLaufMain = new TFrmLaufMain();
    TastenVerteilung& tasten = *FrmLaufMain->Tasten;

    // 3 FrmLaufTeilnehmer: loads the place and club lists.
    FrmLaufTeilnehmer = new TFrmLaufTeilnehmer(FrmLaufMain);
    tasten.TeilnehmerFenster(FrmLaufTeilnehmer, [] { FrmLaufTeilnehmer->KategorienFiltern(); });

    // 4 FrmLaufKategorien
    FrmLaufKategorien = new TFrmLaufKategorien(FrmLaufMain);

    // 5 FrmLaufZieleinlauf: the correction window of the time reading (Esc does not close it).
    FrmLaufZieleinlauf = new TFrmLaufZieleinlauf(FrmLaufMain);

    // 6 FrmLaufReports: copies title, date, organizer and the version text into its layouts.
#ifdef QUORVEL_MIT_REPORTS
    FrmLaufReports = new TFrmLaufReports();
    FrmLaufReports->Version = FrmLaufMain->lbSWVersion->text();
    FrmLaufReports->LabelsAktualisieren();
#endif

    // 7 FrmSucheName, 8 FrmSucheStartnummer: placed over the participant window that opens them.
    FrmSucheName = new TFrmSucheName(FrmLaufTeilnehmer);
    FrmSucheStartnummer = new TFrmSucheStartnummer(FrmLaufTeilnehmer);

    // 9 FrmDoppelteStartnummer: the time reading, the hand entry and the late-registration import
    // call its check.
    FrmDoppelteStartnummer = new TFrmDoppelteStartnummer(FrmLaufMain);

    // 10 FrmLaufDiplom: the diploma layout editor and print window, on the printer chosen in the
    // main window's print dialog.
    FrmLaufDiplom = new TFrmLaufDiplom(FrmLaufMain);
    FrmLaufDiplom->DruckerWaehlen = []() -> QPrinter* {
        QPrintDialog* dialog = FrmLaufMain->PrintDialog();
        return dialog->exec() == QDialog::Accepted ? dialog->printer() : nullptr;
    };
    QObject::connect(FrmLaufMain->Diplome, &QAction::triggered, FrmLaufMain,
                     [] { ui::befehl([] { FrmLaufMain->DiplomeClick(); }, FrmLaufMain); });

    // 11 FrmLaufMemo: the memo tool of the participant window.
    FrmLaufMemo = new TFrmLaufMemo(FrmLaufTeilnehmer);

    // 12 FrmLaufMeldung: F1 to F4 press its four review buttons while it is active.
    FrmLaufMeldung = new TFrmLaufMeldung(FrmLaufMain);
    tasten.FunktionsTaste(FrmLaufMeldung, Qt::Key_F1, FrmLaufMeldung->btNextMeldung);
    tasten.FunktionsTaste(FrmLaufMeldung, Qt::Key_F2, FrmLaufMeldung->btNew);
    tasten.FunktionsTaste(FrmLaufMeldung, Qt::Key_F3, FrmLaufMeldung->btUpdate);
    tasten.FunktionsTaste(FrmLaufMeldung, Qt::Key_F4, FrmLaufMeldung->btCancel);

    // 13 FrmSelectKategorie: the category selection of every category-wise command.
    FrmSelectKategorie = new TFrmSelectKategorie(FrmLaufMain);

    // The lists, rankings and the press ranking need the report holder and the selection.
    FrmLaufMain->AuswertungVerbinden();

    // 14 FrmLaufInfo
    FrmLaufInfo = new TFrmLaufInfo(FrmLaufMain);

    // 15 FrmLaufDatenTest: shown beside the main window, not modal.
    FrmLaufDatenTest = new TFrmLaufDatenTest();

    // 16 FrmLaufStartnummer: the start-number layout editor and print window. It prints on the
    // printer chosen in the main window's print dialog.
    FrmLaufStartnummer = new TFrmLaufStartnummer(FrmLaufMain);
    FrmLaufStartnummer->DruckerWaehlen = []() -> QPrinter* {
        QPrintDialog* dialog = FrmLaufMain->PrintDialog();
        return dialog->exec() == QDialog::Accepted ? dialog->printer() : nullptr;
    };
    for (QAction* punkt : {FrmLaufMain->AlleStartnummernDrucken, FrmLaufMain->StartnummernKategorieDrucken,
                           FrmLaufMain->StartnummernReserveDrucken}) {
        QObject::connect(punkt, &QAction::triggered, FrmLaufMain, [punkt] {
            ui::befehl(
                [punkt] {
                    if (punkt == FrmLaufMain->StartnummernKategorieDrucken)
                        FrmLaufMain->StartnummernKategorieDruckenClick(punkt);
                    else
                        FrmLaufMain->StartnummernDrucken(punkt);
                },
                FrmLaufMain);
        });
    }

    // 17 FrmSucheMemoText
    FrmSucheMemoText = new TFrmSucheMemoText(FrmLaufMain);

    // 18 FrmLaufHandeingabe (Esc does not close it).
    FrmLaufHandeingabe = new TFrmLaufHandeingabe(FrmLaufMain);
}

// The menu "Laufzeiten" of the main window.
void laufzeitenVerbinden() {
    const std::pair<QAction*, void (TFrmLaufMain::*)()> laufzeitenBefehle[] = {
        {FrmLaufMain->LaufzeitenEinlesen, &TFrmLaufMain::LaufzeitenEinlesenClick},
        {FrmLaufMain->LaufzeitenBerechnen, &TFrmLaufMain::LaufzeitenBerechnenClick},
        {FrmLaufMain->LaufzeitenHandeingabe, &TFrmLaufMain::LaufzeitenHandeingabeClick},
    };
    for (const auto& [punkt, befehl] : laufzeitenBefehle) {
        QObject::connect(punkt, &QAction::triggered, FrmLaufMain,
                         [befehl] { ui::befehl([befehl] { (FrmLaufMain->*befehl)(); }, FrmLaufMain); });
    }
}

// The windows that Esc closes, each with the way it closes.
void escZeilen(TastenVerteilung& tasten) {
    // Esc rows, in their order: participant window, category window, start-number print window,
    // category selection, memo tool, registration import, diploma window, start-number search,
    // name search, duplicate start-number report (each added with its window), then these two.
    tasten.EscZiel(FrmLaufTeilnehmer, [] { FrmLaufTeilnehmer->FensterschliessenClick(); });
    // The category window closes once the grid has had the key: a row edit that the grid cancels
    // is gone before the close rule looks at the row.
    tasten.EscZiel(FrmLaufKategorien, [] {
        QMetaObject::invokeMethod(
            FrmLaufKategorien, [] { FrmLaufKategorien->FensterschliessenClick(); }, Qt::QueuedConnection);
    });
    tasten.EscZiel(FrmLaufStartnummer, [] { FrmLaufStartnummer->FensterschliessenClick(); });
    tasten.EscZiel(FrmSelectKategorie, [] { FrmSelectKategorie->FensterSchliessenClick(); });
    // Esc only closes the memo tool: it presses neither button.
    tasten.EscZiel(FrmLaufMemo, [] { FrmLaufMemo->FensterSchliessenClick(); });
    tasten.EscZiel(FrmLaufMeldung, [] { FrmLaufMeldung->FensterSchliessenClick(); });
    tasten.EscZiel(FrmLaufDiplom, [] { FrmLaufDiplom->FensterschliessenClick(); });
    // Both searches close as cancelled.
    tasten.EscZiel(FrmSucheStartnummer, [] { FrmSucheStartnummer->close(); });
    tasten.EscZiel(FrmSucheName, [] { FrmSucheName->close(); });
    tasten.EscZiel(FrmDoppelteStartnummer, [] { FrmDoppelteStartnummer->close(); });
    tasten.EscZiel(FrmLaufDatenTest, [] { FrmLaufDatenTest->hide(); });
    tasten.EscZiel(FrmLaufInfo, [] { FrmLaufInfo->close(); });
}

} // namespace

ProgrammObjekte::ProgrammObjekte() {
    fensterAnlegen();
    laufzeitenVerbinden();
    escZeilen(*FrmLaufMain->Tasten);
}

ProgrammObjekte::~ProgrammObjekte() {
    delete FrmLaufHandeingabe;
    FrmLaufHandeingabe = nullptr;
    delete FrmLaufMeldung;
    FrmLaufMeldung = nullptr;
    delete FrmSelectKategorie; // each clears its instance pointer
    delete FrmLaufMemo;
    FrmLaufMemo = nullptr;
    delete FrmLaufKategorien;
    delete FrmDoppelteStartnummer;
    delete FrmSucheMemoText;
    FrmSucheMemoText = nullptr;
    delete FrmLaufStartnummer; // clears its instance pointer
    delete FrmLaufDiplom;      // clears its instance pointer
    delete FrmLaufDatenTest;
    FrmLaufDatenTest = nullptr;
    delete FrmLaufInfo;
    FrmLaufInfo = nullptr;
    delete FrmSucheStartnummer;
    FrmSucheStartnummer = nullptr;
    delete FrmSucheName;
    FrmSucheName = nullptr;
    delete FrmLaufZieleinlauf;
    FrmLaufZieleinlauf = nullptr;
#ifdef QUORVEL_MIT_REPORTS
    delete FrmLaufReports;
    FrmLaufReports = nullptr;
#endif
    delete FrmLaufTeilnehmer;
    FrmLaufTeilnehmer = nullptr;
    delete FrmLaufMain;
    FrmLaufMain = nullptr;
    delete DM; // clears DM
}

bool ProgrammObjekte::startBereit() const {
    return DM && !DM->TabellenFehler;
}
