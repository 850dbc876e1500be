#pragma once
// The participant window: the organizers enter and edit participants here, in a single-record
// panel or in a grid over the same table. Every control is bound to the data module's participant
// table; a change is saved by the table's rules (moving away, closing, the commands below).
//
// Who owns what: the window owns its view flag, the hide box and the place and club lists for the
// whole run; the tables, their index, filters and current record are the data module's and shared
// with the whole program. While the window is shown it keeps the participants in LISTNAME order
// (the club search leaves VEREIN order) and the categories filtered to the current participant's
// sex; each closing leaves NAME order and both tables unfiltered.
//
// Opening steps run once per showing (showEvent), not on every activation: a message box closed
// over the window must not throw the user back to the first participant.
//
// The table work itself is in teilnehmerlogik.h; the handlers here add focus, views, dialogs and
// questions, and run every command through ui::befehl.
#include "manager/registration/fensterbezug.h"

#include <QDialog>
#include <QKeySequence>
#include <QStringList>

class QAction;
class QCheckBox;
class QFileDialog;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QStackedWidget;

namespace dbui {
class DBCheckBox;
class DBComboBox;
class DBEdit;
class DBGrid;
class DBLookupComboBox;
class DBMemo;
class DBNavigator;
class DBRadioGroup;
} // namespace dbui

class TFrmLaufTeilnehmer : public QDialog {
    Q_OBJECT
public:
    // FormCreate: the place and club lists (Ortsnamen.txt, Clubnamen.txt when present), grid hidden.
    explicit TFrmLaufTeilnehmer(QWidget* parent = nullptr);
    ~TFrmLaufTeilnehmer() override;

    bool Tabellenansicht = false; // the grid is shown instead of the record panel

    // --- top row ---------------------------------------------------------------------------
    QPushButton* btTabellenansicht = nullptr;
    QCheckBox* cbNichtteilnehmerAusblenden = nullptr;
    dbui::DBNavigator* DBNavigator1 = nullptr;
    QFrame* PanelWarten = nullptr;

    // --- record panel, in tab order ----------------------------------------------------------
    QStackedWidget* Ansichten = nullptr; // the panel and the grid share one rectangle
    QWidget* PanelTeilnehmer = nullptr;
    dbui::DBEdit* DBEdit1 = nullptr; // NAME
    dbui::DBEdit* DBEdit2 = nullptr; // VORNAME
    dbui::DBEdit* DBEdit3 = nullptr; // JAHRGANG
    dbui::DBRadioGroup* rgSex = nullptr;
    dbui::DBEdit* DBEdit4 = nullptr; // STRASSE
    dbui::DBComboBox* Ort = nullptr; // PLZ_ORT
    dbui::DBEdit* DBEdit7 = nullptr; // EMAIL
    dbui::DBCheckBox* cbRangliste = nullptr;
    dbui::DBCheckBox* cbBezahlt = nullptr;
    dbui::DBEdit* DBEdit6 = nullptr; // STARTNUM
    dbui::DBLookupComboBox* DBLookupCBKategorie = nullptr;
    dbui::DBLookupComboBox* DBLookupComboBox2 = nullptr;
    dbui::DBEdit* DBEditStartgeld = nullptr;
    dbui::DBMemo* DBMemo1 = nullptr;
    dbui::DBComboBox* Club = nullptr; // VEREIN

    dbui::DBGrid* DBGridTeilnehmer = nullptr;

    // --- menu --------------------------------------------------------------------------------
    QMenuBar* MainMenu = nullptr;
    QAction* Fensterschliessen = nullptr;
    QMenu* Datensatz = nullptr;
    QAction* DatensatzHinzufuegen = nullptr;
    QAction* DatensatzKopieren = nullptr;
    QMenu* Suchen = nullptr;
    QAction* SuchenName = nullptr;
    QAction* SuchenStartnummer = nullptr;
    QAction* SuchenVerein = nullptr;
    QMenu* Zwischenablage = nullptr;
    QAction* ZwischenablageEmailadresse = nullptr;
    QAction* ZwischenablageAlleEmailadressen = nullptr;
    QMenu* Datenloeschen = nullptr;
    QAction* TeilnehmerDeaktivieren = nullptr;
    QAction* StartnummernLoeschen = nullptr;
    QAction* ZeitenLoeschen = nullptr;
    QAction* StertgeldLoeschen = nullptr;
    QAction* RanglisteLoeschen = nullptr;
    QAction* TeilnehmerdatenbankLoeschen = nullptr;
    QMenu* ImportExport = nullptr;
    QAction* DatensatzImport = nullptr;
    QAction* DatensatzExport = nullptr;
    QAction* AnmeldungEinlesen = nullptr;
    QMenu* Drucken = nullptr;
    QAction* DruckenStartnummer = nullptr;
    QAction* DruckenDiplom = nullptr;
    QMenu* Dienst = nullptr;
    QAction* DienstUpdateOrtschaften = nullptr;
    QAction* DienstUpdateClubs = nullptr;
    QAction* DienstStartnummern = nullptr;
    QAction* DienstMemo = nullptr;
    QMenu* PopupStartnummer = nullptr; // context menu of the start-number box
    QAction* StartnummerDrucken = nullptr;

    // The file dialogs of the late-registration exchange file (.TDA).
    QFileDialog* SaveDialog = nullptr; // export; asks before it replaces a file
    QFileDialog* OpenDialog = nullptr; // import; only files that exist

    // --- commands ------------------------------------------------------------------------------
    // Category lists to the participant's sex; nothing while the window is not shown.
    void KategorienFiltern();
    // Hides or shows deactivated participants by the box; the first participant becomes current.
    void TeilnehmerFiltern();
    void FensterschliessenClick();
    void btTabellenansichtClick();
    void DatensatzHinzufuegenClick(bool mitAdresse); // F1 / Shift+F1
    void DBLookupCBKategorieClick(const QString& code);
    void SuchenClick(); // the menu "Teilnehmer suchen" opens: caption of SuchenVerein
    void SuchenNameClick();
    void SuchenStartnummerClick();
    void SuchenVereinClick();
    void AnmeldungEinlesenClick(); // registration import; the participant it leaves stays current
    void DienstMemoClick();        // the memo tool, with both filters off
    // The clipboard: the current participant's e-mail address (Ctrl+E); the addresses of every
    // participant the memo-text filter accepts, each followed by "; " (Ctrl+F).
    void ZwischenablageEmailadresseClick();
    void ZwischenablageAlleEmailadressenClick();
    // The place and club lists: every place or club of the participants added, sorted, saved.
    void DienstUpdateOrtschaftenClick();
    void DienstUpdateClubsClick();
    // The late-registration exchange file: written on the late-registration computer, read on
    // the main computer (nachmeldungen.h). The import ends with the duplicate check and a report
    // of every line it could not take, whatever happened before.
    void DatensatzExportClick();
    void DatensatzImportClick();
    QStringList Ortsliste() const { return m_ortsliste; }
    QStringList Clubliste() const { return m_clubliste; }
    // "aktuelle Startnummer drucken" (menu and the start-number box's context menu): saves what is
    // pending, then opens the start-number print window in single mode for a number above 0.
    void DruckenStartnummerClick();
    // "aktuelles Diplom drucken": saves what is pending, then opens the diploma window for the
    // current participant's start number (at least 1).
    void DruckenDiplomClick();

    // What the numbering and the bulk resets borrow from this window: its filters and its boxes' parent.
    TeilnehmerFensterBezug Bezug();

    // Whether the window may close now (FormClose): saves, drops or, for typed data without a
    // name, asks; then NAME order and no filters. False keeps the window open.
    bool FormClose();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void FormActivate(); // the opening steps
    // Construction (laufteilnehmeraufbau.cpp), piece by piece.
    struct Formular;
    QWidget* obenAufbauen();
    void rasterAufbauen();
    void dateiDialogeAufbauen();
    void menueAufbauen();
    void befehleVerbinden();
    void panelAufbauen();
    void personAufbauen(const Formular& f);
    void startAufbauen(const Formular& f, int y);
    void memoAufbauen(const Formular& f, int y);
    void tabFolgeSetzen();
    void ansichtZeigen();
    // Hands the focused control's pending text to the record buffer, so that the close rule sees
    // what the user typed. False (after the control's message) when the text was refused.
    bool eingabeUebernehmen();
    QAction* punkt(QMenu* menu, const char* name, const QString& caption, const QString& hinweis = {},
                   const QKeySequence& taste = {});
    void listenLaden(); // FormCreate: each list from its file, or built when the file is missing
    // One list update: the box gets the new list first, then the file is written (plat::Fehler).
    void listeAktualisieren(bool orte);

    QStringList m_ortsliste;
    QStringList m_clubliste;
};

extern TFrmLaufTeilnehmer* FrmLaufTeilnehmer;
