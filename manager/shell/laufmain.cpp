#include "manager/shell/laufmain.h"

#include "database/laufdatamodul.h"
#include "database/records.h"
#include "manager/shell/tastenverteilung.h"
#include "platform/ini/inifile.h"
#include "platform/report/report.h"
#include "platform/table/table.h"
#include "platform/text/fehler.h"
#include "platform/ui/befehl.h"
#include "platform/ui/messagebox.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#ifdef QUORVEL_MIT_REPORTS
#include "manager/printing/laufreports.h"
#endif

#include <exception>

TFrmLaufMain* FrmLaufMain = nullptr;

namespace {

QLabel* marineLabel(QWidget* parent, const char* name, int punkte, bool fett, Qt::Alignment ausrichtung) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    QFont f = l->font();
    f.setPointSize(punkte);
    f.setBold(fett);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 128)); // navy
    l->setPalette(p);
    l->setAlignment(ausrichtung | Qt::AlignVCenter);
    return l;
}

} // namespace

TFrmLaufMain::TFrmLaufMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("FrmLaufMain"));
    setWindowTitle(QStringLiteral("Wettkampfverwaltung"));
    resize(790, 590);

    // The key routing comes first: from here on every key press of the program passes it.
    Tasten = new TastenVerteilung(this);

    auto* flaeche = new QWidget(this);
    flaeche->setObjectName(QStringLiteral("Flaeche"));
    setCentralWidget(flaeche);

    lbSWVersion = marineLabel(flaeche, "lbSWVersion", 8, false, Qt::AlignRight);
    lbSWVersion->setText(QStringLiteral("Version 3.1.9"));
    lbVeranstalter = marineLabel(flaeche, "lbVeranstalter", 12, true, Qt::AlignRight);
    lbDatum = marineLabel(flaeche, "lbDatum", 12, true, Qt::AlignRight);
    lbTitel = marineLabel(flaeche, "lbTitel", 22, true, Qt::AlignHCenter);
    lbTitel->setWordWrap(true);
    lbTitel->installEventFilter(this);
    lbDatum->installEventFilter(this);
    lbTitel->setToolTip(QStringLiteral("Doppelklick: Titel ändern"));
    lbDatum->setToolTip(QStringLiteral("Doppelklick: Datum ändern"));

    edWettkampf = new QLineEdit(flaeche);
    edWettkampf->setObjectName(QStringLiteral("edWettkampf"));
    edWettkampf->setFocusPolicy(Qt::ClickFocus); // opening the edit takes no focus
    edWettkampf->hide();
    BitBtnOK = new QPushButton(QStringLiteral("OK"), flaeche);
    BitBtnOK->setObjectName(QStringLiteral("BitBtnOK"));
    BitBtnOK->setIcon(
        style()->standardIcon(QStyle::SP_DialogOkButton)); // an OK button, like the message boxes
    BitBtnOK->setFocusPolicy(Qt::ClickFocus);
    BitBtnOK->hide();
    connect(BitBtnOK, &QPushButton::clicked, this, [this] { ui::befehl([this] { BitBtnOKClick(); }, this); });

    PanelWarten = new QFrame(flaeche);
    PanelWarten->setObjectName(QStringLiteral("PanelWarten"));
    PanelWarten->setFrameStyle(QFrame::Panel | QFrame::Raised);
    PanelWarten->setLineWidth(4);
    PanelWarten->setAutoFillBackground(true);
    {
        QPalette p = PanelWarten->palette();
        p.setColor(QPalette::Window, QColor(255, 0, 255)); // fuchsia
        PanelWarten->setPalette(p);
        auto* text = new QLabel(QStringLiteral("Daten werden kopiert bitte warten..."), PanelWarten);
        text->setObjectName(QStringLiteral("PanelWartenText"));
        QFont f = text->font();
        f.setPointSize(14);
        f.setBold(true);
        text->setFont(f);
        text->setAlignment(Qt::AlignCenter);
        auto* lay = new QHBoxLayout(PanelWarten);
        lay->addWidget(text);
    }
    PanelWarten->hide();

    OpenDialog = new QFileDialog(this, QStringLiteral("Laufzeiten einlesen"));
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog->setFileMode(QFileDialog::ExistingFile);
    OpenDialog->setNameFilter(QStringLiteral("Textfile *.txt (*.txt)"));
    OpenDialog->setDefaultSuffix(QStringLiteral("txt"));

    // Neither save dialog asks before an existing file is chosen: the copy only takes the
    // directory, and the export replaces its file by design.
    SaveDialogDBF = new QFileDialog(this, QStringLiteral("Datenbank kopieren nach"));
    SaveDialogDBF->setObjectName(QStringLiteral("SaveDialogDBF"));
    SaveDialogDBF->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialogDBF->setOption(QFileDialog::DontConfirmOverwrite);
    SaveDialogDBF->setNameFilter(QStringLiteral("Datenbank *.dbf (*.dbf)"));
    SaveDialogDBF->setDefaultSuffix(QStringLiteral("dbf"));
    SaveDialogDBF->selectFile(QStringLiteral("Teilnehmer.dbf"));

    SaveDialogTXT = new QFileDialog(this, QStringLiteral("Teilnehmerdaten exportieren"));
    SaveDialogTXT->setObjectName(QStringLiteral("SaveDialogTXT"));
    SaveDialogTXT->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialogTXT->setOption(QFileDialog::DontConfirmOverwrite);
    SaveDialogTXT->setNameFilter(QStringLiteral("Teilnehmerdaten *.txt (*.txt)"));
    SaveDialogTXT->setDefaultSuffix(QStringLiteral("txt"));
    SaveDialogTXT->selectFile(QStringLiteral("Teilnehmerdaten.txt"));

    for (QFileDialog* d : {OpenDialog, SaveDialogDBF, SaveDialogTXT}) {
        d->setOption(QFileDialog::DontUseNativeDialog); // the same dialog on every desktop and in tests
        // The type box shows the filter's own words ("Datenbank *.dbf"), not Qt's "(*.dbf)" again.
        d->setOption(QFileDialog::HideNameFilterDetails);
        d->setDirectory(QDir::currentPath());
    }

    menueAufbauen();

    // Title and date through the data module; also when the tables failed to open.
    try {
        DM->WettkampfLesen();
    } catch (const std::exception& e) {
        ui::error(plat::grund(e));
    }
    lbTitel->setText(DM->Titel);
    lbVeranstalter->setText(DM->Veranstalter);
    lbDatum->setText(DM->Datum);

    // The two words for missing run times.
    KeineZeit = records::LaufzeitKeineZeit;
    Aufgegeben = records::LaufzeitAufgegeben;

    anordnen();
}

TFrmLaufMain::~TFrmLaufMain() = default;

QAction* TFrmLaufMain::menuePunkt(QMenu* menu, const char* name, const QString& caption,
                                  const QString& hinweis) {
    auto* a = new QAction(caption, this);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(hinweis);
    a->setStatusTip(hinweis);
    if (menu) menu->addAction(a);
    return a;
}

void TFrmLaufMain::menueAufbauen() {
    QMenuBar* leiste = menuBar();
    auto neuesMenue = [&](const char* name, const QString& titel) {
        QMenu* m = leiste->addMenu(titel);
        m->setObjectName(QLatin1String(name));
        m->setToolTipsVisible(true);
        return m;
    };
    Datei = neuesMenue("Datei", QStringLiteral("Datei"));
    Kategorien = neuesMenue("Kategorien", QStringLiteral("Kategorien"));
    Teilnehmer = neuesMenue("Teilnehmer", QStringLiteral("Teilnehmer"));
    Laufzeiten = neuesMenue("Laufzeiten", QStringLiteral("Laufzeiten"));
    Auswertung = neuesMenue("Auswertung", QStringLiteral("Auswertung"));
    Dienstprogramme = neuesMenue("Dienstprogramme", QStringLiteral("Dienstprogramme"));

    DateiDBspeichern =
        menuePunkt(Datei, "DateiDBspeichern",
                   QStringLiteral("Datenbank für Zeiterfassung oder Nachmelderechner kopieren"));
    DateiDatenexport =
        menuePunkt(Datei, "DateiDatenexport", QStringLiteral("Datenbank in Textdatei exportieren"));
    DateiBeenden = menuePunkt(Datei, "DateiBeenden", QStringLiteral("Programm beenden"));

    KategorienErfassen = menuePunkt(Kategorien, "KategorienErfassen", QStringLiteral("erfassen / auswählen"));
    KategorienListeDrucken =
        menuePunkt(Kategorien, "KategorienListeDrucken", QStringLiteral("Liste Vorschau  / drucken"));

    TeilnehmerErfassen =
        menuePunkt(Teilnehmer, "TeilnehmerErfassen", QStringLiteral("erfassen / bearbeiten"));
    TeilnehmerStartgeldinfo =
        menuePunkt(Teilnehmer, "TeilnehmerStartgeldinfo",
                   QStringLiteral("Startgeldinformationen bei den Teilnehmerlisten sichtbar (ein/aus)"));
    TeilnehmerListeNameInaktivDrucken =
        menuePunkt(Teilnehmer, "TeilnehmerListeNameInaktivDrucken",
                   QStringLiteral("Nicht-Teilnehmerliste nach Name  Vorschau / drucken"));
    TeilnehmerListeNameDrucken = menuePunkt(Teilnehmer, "TeilnehmerListeNameDrucken",
                                            QStringLiteral("Teilnehmerliste nach Name  Vorschau / drucken"));
    TeilnehmerListeNummerDrucken =
        menuePunkt(Teilnehmer, "TeilnehmerListeNummerDrucken",
                   QStringLiteral("Teilnehmerliste nach Startnummer  Vorschau / drucken"));
    TeilnehmerListeVereinDrucken =
        menuePunkt(Teilnehmer, "TeilnehmerListeVereinDrucken",
                   QStringLiteral("Teilnehmerliste nach Verein  Vorschau / drucken"));
    StartlisteVorschau = menuePunkt(Teilnehmer, "StartlisteVorschau", QStringLiteral("Startliste  Vorschau"));
    StartlisteDrucken = menuePunkt(Teilnehmer, "StartlisteDrucken", QStringLiteral("Startliste  drucken"));
    AlleStartnummernDrucken =
        menuePunkt(Teilnehmer, "AlleStartnummernDrucken",
                   QStringLiteral("Startnummern drucken (zugeteilte Nummern, mit persönlichen Daten)"),
                   QStringLiteral("alle zugeteilten Startnummern im gewählten Bereich"));
    StartnummernKategorieDrucken =
        menuePunkt(Teilnehmer, "StartnummernKategorieDrucken",
                   QStringLiteral("Startnummern drucken (nach Kategorien, mit persönlichen Daten)"),
                   QStringLiteral("alle zugeteilten Startnummern der gewählten Kategorien"));
    StartnummernReserveDrucken =
        menuePunkt(Teilnehmer, "StartnummernReserveDrucken",
                   QStringLiteral("Startnummern drucken (ganzer Nummernbereich, ohne persönliche Daten)"),
                   QStringLiteral("alle Startnummern im gewählten Bereich"));

    LaufzeitenEinlesen = menuePunkt(Laufzeiten, "LaufzeitenEinlesen", QStringLiteral("einlesen"));
    LaufzeitenBerechnen = menuePunkt(Laufzeiten, "LaufzeitenBerechnen", QStringLiteral("berechnen"));
    LaufzeitenHandeingabe = menuePunkt(Laufzeiten, "LaufzeitenHandeingabe", QStringLiteral("Handeingabe"));

    showForfait = menuePunkt(Auswertung, "showForfait",
                             QStringLiteral("Teilnehmer ohne Zielzeit in Rangliste sichtbar (ein/aus)"));
    RanglisteVorschau = menuePunkt(Auswertung, "RanglisteVorschau", QStringLiteral("Ranglisten Vorschau"));
    RanglisteDrucken = menuePunkt(Auswertung, "RanglisteDrucken", QStringLiteral("Ranglisten drucken"));
    const QString walker = QStringLiteral("alphabetische Zieleinlaufliste für Walker");
    ZieleinlauflisteVorschau = menuePunkt(Auswertung, "ZieleinlauflisteVorschau",
                                          QStringLiteral("Zieleinlaufliste Vorschau"), walker);
    ZieleinlauflisteDrucken =
        menuePunkt(Auswertung, "ZieleinlauflisteDrucken", QStringLiteral("Zieleinlaufliste drucken"), walker);
    ZeitkontrollblattVorschau =
        menuePunkt(Auswertung, "ZeitkontrollblattVorschau", QStringLiteral("Zeitkontrollblatt Vorschau"));
    ZeitkontrollblattDrucken =
        menuePunkt(Auswertung, "ZeitkontrollblattDrucken", QStringLiteral("Zeitkontrollblatt drucken"));
    Diplome = menuePunkt(Auswertung, "Diplome", QStringLiteral("Diplome drucken"));
    StartnummernverlosungVorschau = menuePunkt(Auswertung, "StartnummernverlosungVorschau",
                                               QStringLiteral("Startnummernverlosung Vorschau"));
    StartnummernverlosungDrucken = menuePunkt(Auswertung, "StartnummernverlosungDrucken",
                                              QStringLiteral("Startnummernverlosung drucken"));
    PresseranglisteDrucken =
        menuePunkt(Auswertung, "PresseranglisteDrucken", QStringLiteral("Presserangliste drucken"));
    RanglisteKatVorschau = menuePunkt(Auswertung, "RanglisteKatVorschau",
                                      QStringLiteral("Rangliste kategorieübergreifend Vorschau / drucken"));

    DienstprogrammeDatenTest =
        menuePunkt(Dienstprogramme, "DienstprogrammeDatenTest", QStringLiteral("Datenbank testen"));
    DienstprogrammeDatenbankReIndex = menuePunkt(Dienstprogramme, "DienstprogrammeDatenbankReIndex",
                                                 QStringLiteral("Datenbank Index reparieren"));

    // "Info" sits on the menu bar itself and acts when it is clicked.
    Info = menuePunkt(nullptr, "Info", QStringLiteral("Info"));
    leiste->addAction(Info);

    // The two toggles are plain state that the list and ranking commands read; ticked at start and
    // not kept between runs.
    for (QAction* schalter : {TeilnehmerStartgeldinfo, showForfait}) {
        schalter->setCheckable(true);
        schalter->setChecked(true);
    }

    // Commands of this window that need nothing built later.
    connect(DateiBeenden, &QAction::triggered, this,
            [this] { ui::befehl([this] { DateiBeendenClick(); }, this); });
    connect(DateiDBspeichern, &QAction::triggered, this,
            [this] { ui::befehl([this] { DateiDBspeichernClick(); }, this); });
    connect(DienstprogrammeDatenbankReIndex, &QAction::triggered, this,
            [this] { ui::befehl([this] { DienstprogrammeDatenbankReIndexClick(); }, this); });

    // These need a window of their own; the program start enables them once it has created it.
    connect(DateiDatenexport, &QAction::triggered, this,
            [this] { ui::befehl([this] { DateiDatenexportClick(); }, this); });
    connect(DienstprogrammeDatenTest, &QAction::triggered, this,
            [this] { ui::befehl([this] { DienstprogrammeDatenTestClick(); }, this); });
    connect(Info, &QAction::triggered, this, [this] { ui::befehl([this] { InfoClick(); }, this); });
    connect(KategorienErfassen, &QAction::triggered, this,
            [this] { ui::befehl([this] { KategorienErfassenClick(); }, this); });
    connect(TeilnehmerErfassen, &QAction::triggered, this,
            [this] { ui::befehl([this] { TeilnehmerErfassenClick(); }, this); });
}

QPrintDialog* TFrmLaufMain::PrintDialog() {
    if (!m_printDialog) {
        // On the application's current printer: what the user chooses here is where the lists go.
        m_printDialog = new QPrintDialog(&rpt::currentPrinter(), this);
        m_printDialog->setObjectName(QStringLiteral("PrintDialog"));
    }
    return m_printDialog;
}

// --- placement -------------------------------------------------------------------------------

void TFrmLaufMain::anordnen() {
    QWidget* f = centralWidget();
    const int b = f->width();
    const int h = f->height();
    const int rechts = 16;
    lbSWVersion->setGeometry(b - rechts - 300, 6, 300, 16);
    lbVeranstalter->setGeometry(b - rechts - 560, 34, 560, 26);
    lbDatum->setGeometry(b - rechts - 560, 62, 560, 26);
    lbTitel->setGeometry(16, 130, b - 32, 90);
    edWettkampf->setGeometry(b / 2 - 250, 240, 400, 30);
    BitBtnOK->setGeometry(b / 2 + 160, 240, 90, 30);
    PanelWarten->setGeometry(b / 2 - 230, h / 2 + 40, 460, 80);
}

void TFrmLaufMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    anordnen();
}

void TFrmLaufMain::showEvent(QShowEvent* event) {
    if (!m_zentriert) {
        m_zentriert = true;
        if (QScreen* s = screen()) {
            QRect r = frameGeometry();
            r.moveCenter(s->availableGeometry().center());
            move(r.topLeft());
        }
    }
    QMainWindow::showEvent(event);
}

// --- activation and closing -------------------------------------------------------------------

bool TFrmLaufMain::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) FormActivate();
    return QMainWindow::event(event);
}

void TFrmLaufMain::FormActivate() {
    PanelWarten->hide();
    if (DM->TabellenFehler) {
        close();
        return;
    }
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

bool TFrmLaufMain::ungesichertesSichern() {
    QString fehler;
    for (tbl::Table* t : {DM->TableTeilnehmer, DM->TableKategorie}) {
        if (!t || !t->isOpen()) continue;
        try {
            // A changed record is saved with the record rules; a new record nobody touched is
            // dropped rather than saved as an empty row.
            t->checkBrowseMode();
        } catch (const std::exception& e) {
            fehler += plat::grund(e) + QLatin1Char('\r');
        }
    }
    if (fehler.isEmpty()) return true;
    return ui::confirm(QStringLiteral("Die letzten Änderungen konnten nicht gespeichert werden:\r%1"
                                      "Wollen Sie das Programm trotzdem beenden?")
                           .arg(fehler));
}

void TFrmLaufMain::closeEvent(QCloseEvent* event) {
    if (!ungesichertesSichern()) {
        event->ignore();
        return;
    }
    event->accept();
    // Closing the main window ends the program: the tables are closed here, where a failure can
    // still be shown (a full disk refusing the index), not in the destructors that must swallow it.
    if (!DM->TabellenFehler) ui::zeigen(DM->TabellenSchliessen(), this);
    Q_EMIT Geschlossen();
}

void TFrmLaufMain::DateiBeendenClick() {
    close();
}

// --- in-place edit of title and date --------------------------------------------------------

bool TFrmLaufMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick && (watched == lbTitel || watched == lbDatum)) {
        lbDblClick(static_cast<QLabel*>(watched));
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFrmLaufMain::lbDblClick(QLabel* label) {
    edWettkampf->setText(label->text());
    m_bearbeitung = label == lbTitel ? Bearbeitung::Titel : Bearbeitung::Datum;
    edWettkampf->show();
    BitBtnOK->show();
}

void TFrmLaufMain::keyPressEvent(QKeyEvent* event) {
    // OK is the window's default button while the edit is open: Enter anywhere in the window
    // (the edit box lets Enter go on to its window) ends the edit once.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && BitBtnOK->isVisible()) {
        event->accept();
        BitBtnOK->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TFrmLaufMain::BitBtnOKClick() {
    if (m_bearbeitung == Bearbeitung::Titel)
        lbTitel->setText(edWettkampf->text());
    else if (m_bearbeitung == Bearbeitung::Datum)
        lbDatum->setText(edWettkampf->text());
    m_bearbeitung = Bearbeitung::Keine;
    edWettkampf->hide();
    BitBtnOK->hide();

    // Both labels are tested, whichever was edited.
    if (lbTitel->text().size() < 3) lbTitel->setText(QStringLiteral("Wettkampftitel"));
    if (lbDatum->text().size() < 3) lbDatum->setText(QStringLiteral("Wettkampfdatum"));
    DM->Titel = lbTitel->text();
    DM->Datum = lbDatum->text();

    // The report headers follow the labels even when the settings file refuses the write, so that
    // what is printed is what the window shows; the write error is reported afterwards.
    QString schreibFehler;
    try {
        DM->WettkampfSchreiben();
    } catch (const ini::IniWriteError& e) {
        schreibFehler = e.message();
    }
#ifdef QUORVEL_MIT_REPORTS
    if (FrmLaufReports) {
        FrmLaufReports->Version = lbSWVersion->text();
        FrmLaufReports->LabelsAktualisieren();
    }
#endif
    if (!schreibFehler.isEmpty()) ui::error(schreibFehler);
}

// --- wait panel ----------------------------------------------------------------------------

TFrmLaufMain::Warten::Warten(TFrmLaufMain* fenster) : m_fenster(fenster) {
    m_fenster->Tasten->ArbeitBeginnt();
    m_fenster->PanelWarten->show();
    m_fenster->PanelWarten->raise();
    // Drawing the panel needs the pending paint messages; key and mouse input stays queued until
    // the command has ended, so that no key acts on the tables in the middle of the work.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

TFrmLaufMain::Warten::~Warten() {
    m_fenster->PanelWarten->hide();
    m_fenster->Tasten->ArbeitEndet();
}
