#pragma once
// The main window of QuorvelPro: title, date, organizer and version labels, the in-place edit of
// title and date, the wait panel, the file dialogs of the data commands, and the main menu that
// leads to every command of the program.
//
// Every menu item exists and is enabled from the start; the program start connects the items
// whose commands live in windows created after this one.
#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPrintDialog;
class QPrinter;
class QPushButton;
class TastenVerteilung;

class TFrmLaufMain : public QMainWindow {
    Q_OBJECT
public:
    // FormCreate: installs the key routing, reads title and date, fills the labels.
    explicit TFrmLaufMain(QWidget* parent = nullptr);
    ~TFrmLaufMain() override;

    // The two words for missing run times, fixed for the run.
    QString KeineZeit;
    QString Aufgegeben;

    QLabel* lbTitel = nullptr;
    QLabel* lbDatum = nullptr;
    QLabel* lbVeranstalter = nullptr;
    QLabel* lbSWVersion = nullptr;
    QLineEdit* edWettkampf = nullptr;
    QPushButton* BitBtnOK = nullptr;
    QFrame* PanelWarten = nullptr;
    QFileDialog* OpenDialog = nullptr;
    QFileDialog* SaveDialogDBF = nullptr;
    QFileDialog* SaveDialogTXT = nullptr;
    // The print dialog of the list and ranking commands, on the application's current printer
    // (rpt::currentPrinter): the printer chosen in it becomes the current one, its copies are the
    // copies. Made on first use, since building it asks the print system for its printers.
    QPrintDialog* PrintDialog();

    TastenVerteilung* Tasten = nullptr; // the application-wide key routing

    // --- main menu ---------------------------------------------------------------------------
    QMenu* Datei = nullptr;
    QMenu* Kategorien = nullptr;
    QMenu* Teilnehmer = nullptr;
    QMenu* Laufzeiten = nullptr;
    QMenu* Auswertung = nullptr;
    QMenu* Dienstprogramme = nullptr;

    QAction* DateiDBspeichern = nullptr;
    QAction* DateiDatenexport = nullptr;
    QAction* DateiBeenden = nullptr;
    QAction* KategorienErfassen = nullptr;
    QAction* KategorienListeDrucken = nullptr;
    QAction* TeilnehmerErfassen = nullptr;
    QAction* TeilnehmerStartgeldinfo = nullptr;
    QAction* TeilnehmerListeNameInaktivDrucken = nullptr;
    QAction* TeilnehmerListeNameDrucken = nullptr;
    QAction* TeilnehmerListeNummerDrucken = nullptr;
    QAction* TeilnehmerListeVereinDrucken = nullptr;
    QAction* StartlisteVorschau = nullptr;
    QAction* StartlisteDrucken = nullptr;
    QAction* AlleStartnummernDrucken = nullptr;
    QAction* StartnummernKategorieDrucken = nullptr;
    QAction* StartnummernReserveDrucken = nullptr;
    QAction* LaufzeitenEinlesen = nullptr;
    QAction* LaufzeitenBerechnen = nullptr;
    QAction* LaufzeitenHandeingabe = nullptr;
    QAction* showForfait = nullptr;
    QAction* RanglisteVorschau = nullptr;
    QAction* RanglisteDrucken = nullptr;
    QAction* ZieleinlauflisteVorschau = nullptr;
    QAction* ZieleinlauflisteDrucken = nullptr;
    QAction* ZeitkontrollblattVorschau = nullptr;
    QAction* ZeitkontrollblattDrucken = nullptr;
    QAction* Diplome = nullptr;
    QAction* StartnummernverlosungVorschau = nullptr;
    QAction* StartnummernverlosungDrucken = nullptr;
    QAction* PresseranglisteDrucken = nullptr;
    QAction* RanglisteKatVorschau = nullptr;
    QAction* DienstprogrammeDatenTest = nullptr;
    QAction* DienstprogrammeDatenbankReIndex = nullptr;
    QAction* Info = nullptr;

    // --- commands of this window ---------------------------------------------------------------
    void FormActivate();
    void DateiBeendenClick();
    void KategorienErfassenClick();
    void InfoClick();
    void TeilnehmerErfassenClick();
    void DienstprogrammeDatenTestClick();
    void DienstprogrammeDatenbankReIndexClick();
    void DateiDBspeichernClick(); // database copy for the capture station or a second computer
    void DateiDatenexportClick(); // participant text export
    void lbDblClick(QLabel* label);
    // Menu "Laufzeiten": reading a time file, the run-time computation (which the list, ranking
    // and diploma commands run before they print) and the hand entry.
    void LaufzeitenEinlesenClick();
    void LaufzeitenBerechnenClick();
    void LaufzeitenHandeingabeClick();
    void BitBtnOKClick();

    // --- lists, rankings and the press ranking (laufauswertung.cpp) ----------------------------
    // The preview and the print item of a command share its handler, which tells them apart by
    // the item. The toggles showForfait and TeilnehmerStartgeldinfo are checkable items: a click
    // inverts the check mark and the commands read it.
    void RanglisteDruckenClick(QAction* punkt);
    void ZieleinlauflisteDruckenClick(QAction* punkt);
    void ZeitkontrollblattDruckenClick(QAction* punkt);
    void StartnummernverlosungDruckenClick(QAction* punkt);
    void StartlisteDruckenClick(QAction* punkt);
    void RanglisteKatVorschauClick();
    void TeilnehmerListeNameDruckenClick(QAction* punkt);
    void KategorienListeDruckenClick();
    void PresseRanglisteDruckenClick();
    // Binds these commands to their menu items and enables the items; the program start calls it
    // once the report holder and the category selection exist.
    void AuswertungVerbinden();
    // --- start-number sheets (laufstartnummernmenue.cpp) -----------------------------------------
    // AlleStartnummernDrucken, StartnummernReserveDrucken (and the category item through the
    // next): the mode by the item, the print window modally, then the participants in NAME order
    // without filter.
    void StartnummernDrucken(QAction* punkt);
    // The category selection first; a cancelled selection shows no window.
    void StartnummernKategorieDruckenClick(QAction* punkt);

    // --- diplomas (laufdiplommenue.cpp) ----------------------------------------------------------
    // "Diplome drucken": the category selection (cancelled: nothing more), the run-time
    // computation, the diploma window by rank, then the participants in NAME order without filter.
    void DiplomeClick();

    // The wait panel, shown for as long as one of these lives. While it is shown the routing
    // keeps Up and Down from moving the participant record, and drawing it lets no key or mouse
    // input through (that input waits until the command has ended).
    class Warten {
    public:
        explicit Warten(TFrmLaufMain* fenster);
        ~Warten();
        Warten(const Warten&) = delete;
        Warten& operator=(const Warten&) = delete;

    private:
        TFrmLaufMain* m_fenster;
    };

Q_SIGNALS:
    // The main window has closed: the program ends (also while the data test window is open).
    void Geschlossen();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Bearbeitung { Keine, Titel, Datum };

    QAction* menuePunkt(QMenu* menu, const char* name, const QString& caption, const QString& hinweis = {});
    void menueAufbauen();
    void anordnen();
    bool ungesichertesSichern();

    Bearbeitung m_bearbeitung = Bearbeitung::Keine;
    bool m_zentriert = false;
    QPrintDialog* m_printDialog = nullptr;
};

extern TFrmLaufMain* FrmLaufMain;
