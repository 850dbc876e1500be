// The commands of the main window that open other windows or take data out of the program: the
// info window, the data test, the index repair, the database copy and the participant export.
#include "database/laufdatamodul.h"
#include "manager/registration/laufkategorien.h"
#include "manager/registration/laufsuchememotext.h"
#include "manager/registration/laufteilnehmer.h"
#include "manager/shell/dateigruppe.h"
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

// The file of name in dir as it is spelt there (names match without regard to letter case);
// empty when there is no such file.
QString vorhandeneDatei(const QString& dir, const QString& name) {
    const QString pfad = tbl::resolvePath(dir, name);
    return QFileInfo(pfad).isFile() ? pfad : QString();
}

// The target of a source file: an existing file of that name in the target directory, in
// whatever letter case it has there, else the source's own name.
QString zielVon(const QString& zielVerzeichnis, const QString& quelle) {
    return tbl::resolvePath(zielVerzeichnis, QFileInfo(quelle).fileName());
}

// Closes both tables and copies their files into ziel; every outcome is shown to the user. The
// caller opens the tables again.
void datenbankKopieren(TFrmLaufMain* fenster, const QString& ziel, const QString& quelle) {
    using Warten = TFrmLaufMain::Warten;
    try {
        for (tbl::Table* t : {DM->TableTeilnehmer, DM->TableKategorie})
            if (t->isOpen()) t->close();
    } catch (const tbl::TableError& e) {
        // The files on disk may not match each other now: nothing of them is copied.
        ui::error(QStringLiteral("Die Datenbank wurde NICHT kopiert.\r%1").arg(e.message()));
        return;
    }

    // The same directory, also under another spelling (a link, a trailing slash, other
    // letter case), would copy the tables onto themselves.
    if (text::sameDirectory(ziel, quelle)) {
        ui::error(QStringLiteral("Das Quellen- und Zielverzeichnis ist das selbe Verzeichnis.\r"
                                 "Bitte wählen Sie ein anderes Verzeichnis für die neuen Dateien."));
    } else {
        // The participant files travel as one group.
        const QString dbf = vorhandeneDatei(quelle, QStringLiteral("Teilnehmer.dbf"));
        const QString dbt = vorhandeneDatei(quelle, QStringLiteral("Teilnehmer.dbt"));
        const QString mdx = vorhandeneDatei(quelle, QStringLiteral("Teilnehmer.mdx"));
        if (!dbf.isEmpty() && !dbt.isEmpty() && !mdx.isEmpty()) {
            QString fehler;
            bool ok;
            {
                Warten warten(fenster);
                ok = dateigruppe::kopieren(
                    {{dbf, zielVon(ziel, dbf)}, {dbt, zielVon(ziel, dbt)}, {mdx, zielVon(ziel, mdx)}},
                    &fehler);
            }
            if (ok)
                ui::information(QStringLiteral("Die Datenbank mit den Teilnehmern wurde kopiert."));
            else
                ui::error(QStringLiteral("Die Datenbank mit den Teilnehmern wurde NICHT kopiert.\r%1\r"
                                         "Die Dateien im Zielverzeichnis sind unverändert.")
                              .arg(fehler));
        } else {
            ui::error(QStringLiteral("Die Datenbank mit den Teilnehmern wurde NICHT kopiert.\r"
                                     "Es müssen sich folgende Dateien im Quellenverzeichnis befinden:\r"
                                     "Teilnehmer.DBF, Teilnehmer.DBT und Teilnehmer.MDX"));
        }

        // The category table.
        const QString kat = vorhandeneDatei(quelle, QStringLiteral("Kategorien.dbf"));
        if (!kat.isEmpty()) {
            QString fehler;
            bool ok;
            {
                Warten warten(fenster);
                ok = dateigruppe::kopieren({{kat, zielVon(ziel, kat)}}, &fehler);
            }
            if (ok)
                ui::information(QStringLiteral("Die Datenbank mit den Kategorien wurde kopiert."));
            else
                ui::error(
                    QStringLiteral("Die Datenbank mit den Kategorien wurde NICHT kopiert.\r%1").arg(fehler));
        } else {
            ui::error(QStringLiteral("Die Datenbank mit den Kategorien wurde NICHT kopiert."));
        }

        // The settings file, silently when it works.
        const QString ini = vorhandeneDatei(quelle, QStringLiteral("Quorvel.ini"));
        if (!ini.isEmpty()) {
            QString fehler;
            bool ok;
            {
                Warten warten(fenster);
                ok = dateigruppe::kopieren({{ini, zielVon(ziel, ini)}}, &fehler);
            }
            if (!ok) ui::error(QStringLiteral("Die Datei Quorvel.INI wurde NICHT kopiert.\r%1").arg(fehler));
        }
    }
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
