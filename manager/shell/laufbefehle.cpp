// The commands of the main window that open other windows or take data out of the program: the
// info window, the data test, the index repair, the database copy and the participant export.
#include "database/datenbankkopie.h"
#include "database/laufdatamodul.h"
#include "manager/registration/laufkategorien.h"
#include "manager/registration/laufsuchememotext.h"
#include "manager/registration/laufteilnehmer.h"
#include "manager/shell/laufdatentest.h"
#include "manager/shell/laufinfo.h"
#include "manager/shell/laufmain.h"
#include "manager/shell/teilnehmerexport.h"
#include "platform/table/cursorguard.h"
#include "platform/table/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/fehler.h"
#include "platform/ui/messagebox.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <exception>
#include <utility>
#include <vector>

void TFrmLaufMain::InfoClick() {
    FrmLaufInfo->exec();
}

void TFrmLaufMain::KategorienErfassenClick() {
    FrmLaufKategorien->exec();
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TFrmLaufMain::TeilnehmerErfassenClick() {
    FrmLaufTeilnehmer->exec();
    // A command of the window that failed midway may have left the hourglass.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TFrmLaufMain::DienstprogrammeDatenTestClick() {
    FrmLaufDatenTest->Zeigen();
}

void TFrmLaufMain::DienstprogrammeDatenbankReIndexClick() {
    plat::Meldungen meldungen;
    {
        Warten warten(this);
        const ui::WaitCursor sanduhr;
        meldungen = DM->TeilnehmerReparieren();
    }
    // The boxes get the normal cursor.
    ui::zeigen(meldungen, this);
}

// --- database copy ----------------------------------------------------------------------------

namespace {

// Closes both tables and copies their files into ziel; every outcome is shown to the user. The
// caller opens the tables again.
void datenbankKopieren(TFrmLaufMain* fenster, const QString& ziel, const QString& quelle) {
    try {
        for (tbl::Table* t : {DM->TableTeilnehmer, DM->TableKategorie})
            if (t->isOpen()) t->close();
    } catch (const tbl::TableError& e) {
        // The files on disk may not match each other now: nothing of them is copied.
        ui::error(QStringLiteral("Die Datenbank wurde NICHT kopiert.\r%1").arg(e.message()));
        return;
    }
    plat::Meldungen meldungen;
    {
        TFrmLaufMain::Warten warten(fenster);
        meldungen = datenbankkopie::kopieren(quelle, ziel);
    }
    ui::zeigen(meldungen, fenster);
}

} // namespace

void TFrmLaufMain::DateiDBspeichernClick() {
    // Only the directory of the chosen name counts; the default name lets the user pick one.
    SaveDialogDBF->selectFile(QStringLiteral("Teilnehmer.dbf"));
    if (SaveDialogDBF->exec() != QDialog::Accepted || SaveDialogDBF->selectedFiles().isEmpty()) return;
    const QString ziel = QFileInfo(SaveDialogDBF->selectedFiles().constFirst()).absolutePath();
    const QString quelle = DM->Verzeichnis;

    // Pending records are saved before the tables close; a record that cannot be saved stops
    // the command with both tables still open.
    for (tbl::Table* t : {DM->TableTeilnehmer, DM->TableKategorie})
        if (t->isOpen()) t->checkBrowseMode();

    // Both tables open again as they were, also when a step fails. The guards stand before the
    // first close: a close that fails (its index file cannot be written) has closed its table all
    // the same.
    tbl::CursorGuard teilnehmer(*DM->TableTeilnehmer);
    tbl::CursorGuard kategorie(*DM->TableKategorie);
    datenbankKopieren(this, ziel, quelle);

    // The participants first; the user is told plainly when a table cannot be opened again: the
    // program must not go on with a closed table and no word about it.
    QStringList texte;
    for (auto [guard, name] : {std::pair{&teilnehmer, QStringLiteral("Teilnehmer")},
                               std::pair{&kategorie, QStringLiteral("Kategorie")}}) {
        try {
            guard->restore();
        } catch (const std::exception& e) {
            texte.append(QStringLiteral("Die Tabelle %1 konnte nicht wieder geöffnet werden:\r%2")
                             .arg(name, plat::grund(e)));
        }
    }
    if (!texte.isEmpty())
        ui::error(texte.join(QLatin1Char('\r')) +
                  QStringLiteral(
                      "\rBitte beenden Sie das Programm und prüfen Sie die Dateien im Datenverzeichnis."));
}

// --- participant text export ------------------------------------------------------------------

void TFrmLaufMain::DateiDatenexportClick() {
    // The filter has no cancel: whatever the user leaves in it is applied.
    FrmSucheMemoText->exec();

    SaveDialogTXT->selectFile(QStringLiteral("Teilnehmerdaten.txt"));
    if (SaveDialogTXT->exec() != QDialog::Accepted || SaveDialogTXT->selectedFiles().isEmpty()) return;
    const QString datei = SaveDialogTXT->selectedFiles().constFirst();

    // The whole file is made in memory and then replaces its target in one step, so that
    // a failed write leaves no half file behind. The walk keeps the table's index and filter.
    QByteArray inhalt;
    QString fehler;
    bool ok;
    {
        Warten warten(this);
        inhalt = teilnehmerexport::dateiInhalt(*DM, [] { return FrmSucheMemoText->MemoPasst(); });
        ok = text::writeFileAtomically(datei, inhalt, &fehler);
    }
    if (!ok)
        ui::error(QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.\r%2")
                      .arg(QDir::toNativeSeparators(datei), fehler));
}
