// The participant window's construction: the top row, the two views (record panel and grid),
// the file dialogs and the menu with its commands. What the window does is laufteilnehmer.cpp.
#include "database/laufdatamodul.h"
#include "manager/registration/laufteilnehmer.h"
#include "manager/registration/ruecksetzen.h"
#include "manager/registration/startnummernzuteilung.h"
#include "manager/registration/teilnehmerlogik.h"
#include "platform/dbui/dbui.h"
#include "platform/table/table.h"
#include "platform/ui/befehl.h"
#include "platform/ui/dialograhmen.h"
#include "platform/ui/fensterkuerzel.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

// The record panel's boxes are built alike: each bound to a field of the participant table, with
// its label above it (the label's buddy, so that its accelerator reaches the box).
struct TFrmLaufTeilnehmer::Formular {
    // With the box 22 pixels below its label and 30 high, a row takes 52 of the 74 pixels between
    // rows, which leaves a gap of 22 before the next label.
    static constexpr int hoehe = 30;
    // Parent of the boxes and labels made here: it owns them, and their positions count from its
    // top left corner.
    QWidget* p;
    tbl::DataSource* ds;

    // Used by the helpers below and directly for boxes built by hand, so the box must exist before
    // its label. The panel has no layout, so adjustSize is what gives the label the width of its
    // text.
    QLabel* beschriftung(const QString& text, int x, int y, QWidget* fuer) const {
        auto* l = new QLabel(text, p);
        l->move(x, y);
        l->adjustSize();
        l->setBuddy(fuer);
        return l;
    }
    // The y passed in is the top of the label, not of the box. For the first row, y = 14 puts the
    // label at 14 and the box from 36 to 66; the next row's label starts at 88.
    dbui::DBEdit* edit(const char* name, const char* feld, const QString& text, int x, int y,
                       int breite) const {
        auto* e = new dbui::DBEdit(p);
        e->setObjectName(QLatin1String(name));
        e->setDataSource(ds);
        e->setDataField(QLatin1String(feld));
        e->setGeometry(x, y + 22, breite, hoehe);
        beschriftung(text, x, y, e);
        return e;
    }
    // Builds the box without any choices; those come from the place and club lists, which the
    // constructor loads after the panel is built.
    dbui::DBComboBox* combo(const char* name, const char* feld, const QString& text, const QString& hinweis,
                            int x, int y, int breite) const {
        auto* c = new dbui::DBComboBox(p);
        c->setObjectName(QLatin1String(name));
        c->setDataSource(ds);
        c->setDataField(QLatin1String(feld));
        c->setToolTip(hinweis);
        c->setGeometry(x, y + 22, breite, hoehe);
        beschriftung(text, x, y, c);
        return c;
    }
    // A tick carries its caption itself and gets no label. It sits 4 pixels lower than the text
    // boxes, so that the lower control looks centred beside a box 30 pixels high.
    dbui::DBCheckBox* haekchen(const char* name, const char* feld, const QString& text, int x, int y) const {
        auto* c = new dbui::DBCheckBox(text, p);
        c->setObjectName(QLatin1String(name));
        c->setDataSource(ds);
        c->setDataField(QLatin1String(feld));
        c->move(x, y + 26);
        c->adjustSize();
        return c;
    }
};

namespace {

// Rows of the record panel are 74 pixels apart.
constexpr int ersteReihe = 14;
// From the first row at 14 this gives 14, 88 and 162 for the person, 236 for the start row and 310
// for the memo.
constexpr int reihenAbstand = 74;

} // namespace

// The data module DM must exist before this window is built, because the top row, the grid and the
// panel take their data sources from it during construction. The build steps below also depend on
// each other, so their order matters.
TFrmLaufTeilnehmer::TFrmLaufTeilnehmer(QWidget* parent) : QDialog(parent) {
    ui::fensterKopf(this, QStringLiteral("FrmLaufTeilnehmer"), QStringLiteral("Teilnehmererverwaltung"));
    // The panel's controls have fixed places and do not shrink with the window. The memo, the
    // lowest and widest box, ends at 940 across and 652 down inside the panel; the top row adds 78
    // to the height and the menu bar its own.
    resize(980, 810);

    auto* aussen = new QVBoxLayout(this);
    aussen->setContentsMargins(0, 0, 0, 0);
    aussen->setSpacing(0);

    // The menu can be built before the boxes exist because its handlers are lambdas that look at
    // the window's members only when an item is chosen.
    menueAufbauen();
    // A dialog has no menu bar area of its own as a main window has; the layout reserves the space
    // above its contents.
    aussen->setMenuBar(MainMenu);

    aussen->addWidget(obenAufbauen());

    // The two views, record panel and grid, in one rectangle.
    Ansichten = new QStackedWidget(this);
    Ansichten->setObjectName(QStringLiteral("Ansichten"));
    {
        auto* rahmen = new QVBoxLayout;
        rahmen->setContentsMargins(8, 0, 8, 8);
        rahmen->addWidget(Ansichten);
        // The stretch of 1 gives the views the extra height when the window grows; the top row has
        // a fixed height.
        aussen->addLayout(rahmen, 1);
    }

    panelAufbauen();
    // The panel is created as a child of the window and passes to the stack here. It becomes page
    // 0 and the grid page 1.
    Ansichten->addWidget(PanelTeilnehmer);

    // Needs Ansichten, which the grid takes as its parent.
    rasterAufbauen();
    Ansichten->addWidget(DBGridTeilnehmer);

    dateiDialogeAufbauen();

    // Comes after panelAufbauen, so that the place and club boxes the lists are meant for already
    // exist.
    listenLaden();

    Tabellenansicht = false;
    ansichtZeigen();
}

// Nothing to delete by hand: the controls, menus, actions and dialogs have this window or one of
// its children as parent and go with it. The data module's tables and sources are only borrowed.
TFrmLaufTeilnehmer::~TFrmLaufTeilnehmer() = default;

// --- building ----------------------------------------------------------------------------------

QAction* TFrmLaufTeilnehmer::punkt(QMenu* menu, const char* name, const QString& caption,
                                   const QString& hinweis, const QKeySequence& taste) {
    // The window owns the action, not the menu, so an item may also be made without a menu.
    auto* a = new QAction(caption, this);
    a->setObjectName(QLatin1String(name));
    // An item without a hint shows its caption as tool tip but leaves the status tip empty.
    a->setToolTip(hinweis.isEmpty() ? caption : hinweis);
    a->setStatusTip(hinweis);
    // An empty key sequence means no shortcut; such an item is reached through its menu only.
    if (!taste.isEmpty()) {
        a->setShortcut(taste);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a); // the key works while the window is active, whether or not the menu is open
        ui::fensterKuerzelVorrang(this); // also while the cursor is in a field: Ctrl+A is the import
    }
    // A null menu leaves the placing to the caller: "Fenster schliessen" sits directly on the menu
    // bar.
    if (menu) menu->addAction(a);
    return a;
}

// The order of the calls is the order on the bar and inside each menu. The items must all be made
// before befehleVerbinden runs at the end.
void TFrmLaufTeilnehmer::menueAufbauen() {
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    // Qt does not show the tool tips of menu items unless the menu is told to; without
    // setToolTipsVisible the hints given to punkt would not appear in the menu.
    auto menue = [this](const char* name, const QString& titel) {
        QMenu* m = MainMenu->addMenu(titel);
        m->setObjectName(QLatin1String(name));
        m->setToolTipsVisible(true);
        return m;
    };

    Fensterschliessen = punkt(nullptr, "Fensterschliessen", QStringLiteral("Fenster schliessen"));
    MainMenu->addAction(Fensterschliessen);
    Datensatz = menue("Datensatz", QStringLiteral("Datensatz"));
    Suchen = menue("Suchen", QStringLiteral("Teilnehmer suchen"));
    Zwischenablage = menue("Zwischenablage", QStringLiteral("Zwischenablage"));
    Datenloeschen = menue("Datenloeschen", QStringLiteral("Daten löschen"));
    ImportExport = menue("ImportExport", QStringLiteral("Import/Export"));
    Drucken = menue("Drucken", QStringLiteral("Drucken"));
    Dienst = menue("Dienst", QStringLiteral("Dienstprogramme"));

    DatensatzHinzufuegen = punkt(Datensatz, "DatensatzHinzufuegen",
                                 QStringLiteral("neuen Datensatz erzeugen"), {}, QKeySequence(Qt::Key_F1));
    DatensatzKopieren =
        punkt(Datensatz, "DatensatzKopieren", QStringLiteral("neuen Datensatz mit selber Adresse erzeugen"),
              {}, QKeySequence(Qt::SHIFT | Qt::Key_F1));

    SuchenName = punkt(Suchen, "SuchenName", QStringLiteral("nach Name"), {}, QKeySequence(Qt::Key_F2));
    SuchenStartnummer =
        punkt(Suchen, "SuchenStartnummer", QStringLiteral("nach Startnummer"), {}, QKeySequence(Qt::Key_F3));
    // This caption is only the starting text; SuchenClick looks after it each time the menu is
    // about to open.
    SuchenVerein = punkt(Suchen, "SuchenVerein", QStringLiteral("nach Verein"), {}, QKeySequence(Qt::Key_F4));

    ZwischenablageEmailadresse =
        punkt(Zwischenablage, "ZwischenablageEmailadresse", QStringLiteral("aktuelle e-Mailadresse"), {},
              QKeySequence(Qt::CTRL | Qt::Key_E));
    ZwischenablageAlleEmailadressen =
        punkt(Zwischenablage, "ZwischenablageAlleEmailadressen", QStringLiteral("alle e-Mailadressen"), {},
              QKeySequence(Qt::CTRL | Qt::Key_F));

    // The hints of this item and the next use the same codes as the start-number box: -1 for an
    // inactive participant, 0 for a number still to be assigned automatically.
    TeilnehmerDeaktivieren =
        punkt(Datenloeschen, "TeilnehmerDeaktivieren", QStringLiteral("alle Teilnehmer deaktivieren"),
              QStringLiteral("alle Startnummern werden auf -1 gesetzt"));
    StartnummernLoeschen =
        punkt(Datenloeschen, "StartnummernLoeschen", QStringLiteral("alle Startnummern löschen"),
              QStringLiteral("alle aktiven Startnummern werden auf 0 gesetzt"));
    ZeitenLoeschen = punkt(Datenloeschen, "ZeitenLoeschen", QStringLiteral("alle Zeiten löschen"));
    StertgeldLoeschen = punkt(Datenloeschen, "StertgeldLoeschen", QStringLiteral("alle Startgelder löschen"));
    RanglisteLoeschen =
        punkt(Datenloeschen, "RanglisteLoeschen", QStringLiteral("Ranglistenversand löschen"));
    TeilnehmerdatenbankLoeschen =
        punkt(Datenloeschen, "TeilnehmerdatenbankLoeschen", QStringLiteral("Teilnehmerdatenbank löschen"));

    DatensatzImport =
        punkt(ImportExport, "DatensatzImport", QStringLiteral("Nachmeldungen importieren (Hauptrechner)"));
    DatensatzExport = punkt(ImportExport, "DatensatzExport",
                            QStringLiteral("Nachmeldungen exportieren (Nachmelderechner)"));
    AnmeldungEinlesen =
        punkt(ImportExport, "AnmeldungEinlesen", QStringLiteral("Elektronische Anmeldungen einlesen"), {},
              QKeySequence(Qt::CTRL | Qt::Key_A));

    DruckenStartnummer = punkt(Drucken, "DruckenStartnummer", QStringLiteral("aktuelle Startnummer drucken"));
    DruckenDiplom = punkt(Drucken, "DruckenDiplom", QStringLiteral("aktuelles Diplom drucken"));

    DienstUpdateOrtschaften =
        punkt(Dienst, "DienstUpdateOrtschaften", QStringLiteral("Ortschaftenliste ergänzen"),
              QStringLiteral("fügt neue Ortschaften zur Auswahlliste hinzu"));
    DienstUpdateClubs = punkt(Dienst, "DienstUpdateClubs", QStringLiteral("Clubnamenliste ergänzen"));
    DienstStartnummern = punkt(Dienst, "DienstStartnummern", QStringLiteral("Startnummern zuteilen"),
                               QStringLiteral("allen aktiven Teilnehmern eine Startnummer zuteilen"));
    DienstMemo = punkt(Dienst, "DienstMemo", QStringLiteral("Memofeld ergänzen / löschen"),
                       QStringLiteral("Text in Memofeld einfügen / löschen"));

    // Not part of the menu bar: the start-number box opens it at the mouse position, see
    // startAufbauen.
    PopupStartnummer = new QMenu(this);
    PopupStartnummer->setObjectName(QStringLiteral("PopupStartnummer"));
    StartnummerDrucken =
        punkt(PopupStartnummer, "StartnummerDrucken", QStringLiteral("aktuelle Startnummer drucken"));

    // Must stay last. The connections take the action pointers as they are now, and an item still
    // null would get no connection, with no more than a warning from Qt at run time.
    befehleVerbinden();
}

// The menu items to the commands of this window and of the command files beside it.
void TFrmLaufTeilnehmer::befehleVerbinden() {
    // Closing, the three searches and the two print commands are called directly here; the other
    // items are wrapped in ui::befehl at the connection.
    connect(Fensterschliessen, &QAction::triggered, this, [this] { FensterschliessenClick(); });
    // This item and the next share one handler; the flag says whether the new record takes over
    // the address of the current one.
    connect(DatensatzHinzufuegen, &QAction::triggered, this,
            [this] { ui::befehl([this] { DatensatzHinzufuegenClick(false); }, this); });
    connect(DatensatzKopieren, &QAction::triggered, this,
            [this] { ui::befehl([this] { DatensatzHinzufuegenClick(true); }, this); });
    // aboutToShow comes before the menu is drawn, so a caption changed here is already right when
    // the user sees it. The key F4 starts the club search without opening the menu and so without
    // this step.
    connect(Suchen, &QMenu::aboutToShow, this, [this] { ui::befehl([this] { SuchenClick(); }, this); });
    connect(SuchenName, &QAction::triggered, this, [this] { SuchenNameClick(); });
    connect(SuchenStartnummer, &QAction::triggered, this, [this] { SuchenStartnummerClick(); });
    connect(SuchenVerein, &QAction::triggered, this, [this] { SuchenVereinClick(); });

    // The numbering, the bulk resets and the registration import.
    const std::pair<QAction*, ruecksetzen::Befehl> loeschen[] = {
        {TeilnehmerDeaktivieren, ruecksetzen::Befehl::TeilnehmerDeaktivieren},
        {StartnummernLoeschen, ruecksetzen::Befehl::StartnummernLoeschen},
        {ZeitenLoeschen, ruecksetzen::Befehl::ZeitenLoeschen},
        {StertgeldLoeschen, ruecksetzen::Befehl::StertgeldLoeschen},
        {RanglisteLoeschen, ruecksetzen::Befehl::RanglisteLoeschen},
        {TeilnehmerdatenbankLoeschen, ruecksetzen::Befehl::TeilnehmerdatenbankLoeschen}};
    // The table ties each item to its reset; a new bulk reset needs a line here as well as its
    // item in menueAufbauen. The table is gone when this method returns, so the handlers must hold
    // copies of its entries.
    for (const auto& [punkt, befehl] : loeschen) {
        // The capture is written as befehl = befehl because a name from a structured binding
        // cannot be captured plainly before C++20. Bezug() is called at the click, so the reset
        // gets the window's state of that moment and not that of construction.
        connect(punkt, &QAction::triggered, this, [this, befehl = befehl] {
            ui::befehl([this, befehl] { ruecksetzen::DatenLoeschenClick(befehl, Bezug()); }, this);
        });
    }
    connect(DienstStartnummern, &QAction::triggered, this,
            [this] { ui::befehl([this] { startnummern::DienstStartnummernClick(Bezug()); }, this); });
    connect(AnmeldungEinlesen, &QAction::triggered, this,
            [this] { ui::befehl([this] { AnmeldungEinlesenClick(); }, this); });
    // Both items print the current start number.
    connect(DruckenStartnummer, &QAction::triggered, this, [this] { DruckenStartnummerClick(); });
    // The context menu has an action of its own, so it needs its own connection to the same
    // command.
    connect(StartnummerDrucken, &QAction::triggered, this, [this] { DruckenStartnummerClick(); });
    connect(DruckenDiplom, &QAction::triggered, this, [this] { DruckenDiplomClick(); });

    // The memo tool, the clipboard, the name lists and the late-registration file.
    const std::pair<QAction*, void (TFrmLaufTeilnehmer::*)()> befehle[] = {
        {DienstMemo, &TFrmLaufTeilnehmer::DienstMemoClick},
        {ZwischenablageEmailadresse, &TFrmLaufTeilnehmer::ZwischenablageEmailadresseClick},
        {ZwischenablageAlleEmailadressen, &TFrmLaufTeilnehmer::ZwischenablageAlleEmailadressenClick},
        {DienstUpdateOrtschaften, &TFrmLaufTeilnehmer::DienstUpdateOrtschaftenClick},
        {DienstUpdateClubs, &TFrmLaufTeilnehmer::DienstUpdateClubsClick},
        {DatensatzExport, &TFrmLaufTeilnehmer::DatensatzExportClick},
        {DatensatzImport, &TFrmLaufTeilnehmer::DatensatzImportClick},
    };
    // Only commands without parameters fit this table of member pointers. The pointer is copied
    // into the handler and called on this window; DatensatzHinzufuegenClick, which takes a flag,
    // is therefore connected by hand above.
    for (const auto& [punkt, befehl] : befehle) {
        connect(punkt, &QAction::triggered, this,
                [this, befehl = befehl] { ui::befehl([this, befehl] { (this->*befehl)(); }, this); });
    }
}

// The top row: the view switch, the hide box, the navigator and the panel "please wait".
QWidget* TFrmLaufTeilnehmer::obenAufbauen() {
    // Places its controls by fixed coordinates and returns the row for the constructor to put into
    // the layout. The lowest control, the hide box, ends at 48 + 22 = 70 and so fits into the
    // height of 78.
    auto* oben = new QWidget(this);
    oben->setObjectName(QStringLiteral("PanelOben"));
    oben->setFixedHeight(78);

    btTabellenansicht = new QPushButton(QStringLiteral("Tabellenansicht / Einzelansicht"), oben);
    btTabellenansicht->setObjectName(QStringLiteral("btTabellenansicht"));
    btTabellenansicht->setGeometry(28, 10, 260, 30);
    // Enter in a box must not toggle the view: no button of this window is a default button.
    btTabellenansicht->setAutoDefault(false);
    connect(btTabellenansicht, &QPushButton::clicked, this,
            [this] { ui::befehl([this] { btTabellenansichtClick(); }, this); });

    cbNichtteilnehmerAusblenden =
        new QCheckBox(QStringLiteral("deaktivierte Teilnehmer (-1) ausblenden"), oben);
    cbNichtteilnehmerAusblenden->setObjectName(QStringLiteral("cbNichtteilnehmerAusblenden"));
    cbNichtteilnehmerAusblenden->setGeometry(30, 48, 300, 22);
    // clicked is sent for the user's action only. Code that sets the box with setChecked does not
    // start the filter and has to call TeilnehmerFiltern itself.
    connect(cbNichtteilnehmerAusblenden, &QCheckBox::clicked, this,
            [this] { ui::befehl([this] { TeilnehmerFiltern(); }, this); });

    DBNavigator1 = new dbui::DBNavigator(oben);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setGeometry(330, 12, 360, 34);
    DBNavigator1->setDataSource(DM->DSTeilnehmer);
    // The category filter is off while a button acts, so that the category table's own pending
    // record is settled first, and set again for the participant the button leads to.
    DBNavigator1->vorAktion = [](dbui::DBNavigator::Knopf) { DM->TableKategorie->setFiltered(false); };
    connect(DBNavigator1, &dbui::DBNavigator::geklickt, this,
            [this] { ui::befehl([this] { KategorienFiltern(); }, this); });

    PanelWarten = new QFrame(oben);
    PanelWarten->setObjectName(QStringLiteral("PanelWarten"));
    PanelWarten->setFrameStyle(QFrame::Panel | QFrame::Raised);
    PanelWarten->setLineWidth(3);
    // Without this a child widget may leave its background to the parent, and the colour set below
    // would not be seen.
    PanelWarten->setAutoFillBackground(true);
    {
        QPalette p = PanelWarten->palette();
        p.setColor(QPalette::Window, QColor(255, 0, 255)); // fuchsia
        PanelWarten->setPalette(p);
        auto* text = new QLabel(QStringLiteral("Daten werden kopiert bitte warten..."), PanelWarten);
        QFont f = text->font();
        f.setPointSize(11);
        f.setBold(true);
        text->setFont(f);
        text->setAlignment(Qt::AlignCenter);
        auto* lay = new QHBoxLayout(PanelWarten);
        lay->addWidget(text);
    }
    // Fits between the navigator, which ends at 330 + 360 = 690, and the window's right edge: 710
    // + 256 = 966 of 980.
    PanelWarten->setGeometry(710, 8, 256, 60);
    // A child hidden explicitly stays hidden when the window is shown; a command that wants the
    // notice has to show it and hide it again.
    PanelWarten->hide();

    return oben;
}

void TFrmLaufTeilnehmer::rasterAufbauen() {
    DBGridTeilnehmer = new dbui::DBGrid(Ansichten);
    DBGridTeilnehmer->setObjectName(QStringLiteral("DBGridTeilnehmer"));
    {
        QFont f = DBGridTeilnehmer->font();
        f.setPointSize(8);
        DBGridTeilnehmer->setFont(f);
        // The row height follows the small font instead of the style's default, so more
        // participants fit on the screen. A font 13 pixels high, for example, gives rows of 19.
        DBGridTeilnehmer->verticalHeader()->setDefaultSectionSize(QFontMetrics(f).height() + 6);
    }
    // The grid and the panel use the same data source and so share the current participant;
    // switching views needs no copying between them.
    DBGridTeilnehmer->setDataSource(DM->DSTeilnehmer);
    // What the grid writes passes the same checks as the panel's boxes, and more: a time the time
    // conversion cannot read would end every later run-time computation with an error.
    DBGridTeilnehmer->setPruefer(QStringLiteral("STARTZEIT"), teilnehmer::ZeitPruefen);
    DBGridTeilnehmer->setPruefer(QStringLiteral("ZIELZEIT"), teilnehmer::ZeitPruefen);
    // The same check as on DBEdit6 in the panel. A change of the rule belongs in
    // StartnummerPruefen, so that both views keep accepting the same numbers.
    DBGridTeilnehmer->setPruefer(QStringLiteral("STARTNUM"), teilnehmer::StartnummerPruefen);
}

// Both dialogs are made once and kept for the life of the window. The filters name both spellings
// of the ending, for systems where upper and lower case differ.
void TFrmLaufTeilnehmer::dateiDialogeAufbauen() {
    SaveDialog = new QFileDialog(this, QStringLiteral("Teilnehmerdaten exportieren"));
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile allows a name that does not exist yet, which an export normally needs.
    SaveDialog->setFileMode(QFileDialog::AnyFile);
    SaveDialog->setNameFilter(QStringLiteral("Teilnehmerdaten .TDA (*.TDA *.tda)"));
    // Completes a name typed without an ending: "liste" becomes "liste.TDA".
    SaveDialog->setDefaultSuffix(QStringLiteral("TDA"));
    OpenDialog = new QFileDialog(this, QStringLiteral("Teilnehmerdaten importieren"));
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog->setFileMode(QFileDialog::ExistingFile);
    OpenDialog->setNameFilter(QStringLiteral("Teilnehmerdaten *.TDA (*.TDA *.tda)"));
    OpenDialog->setDefaultSuffix(QStringLiteral("TDA"));
}

void TFrmLaufTeilnehmer::panelAufbauen() {
    PanelTeilnehmer = new QWidget(this);
    PanelTeilnehmer->setObjectName(QStringLiteral("PanelTeilnehmer"));
    {
        // The font must be set before the rows are built. The labels and ticks take their size
        // from the font at the moment of adjustSize; a later change would reach them, but their
        // sizes would stay as they were and could cut off the text.
        QFont schrift = PanelTeilnehmer->font();
        schrift.setPointSize(10);
        PanelTeilnehmer->setFont(schrift);
    }
    // A local helper that the build methods use only while they run; no signal handler keeps a
    // reference to it.
    const Formular f{PanelTeilnehmer, DM->DSTeilnehmer};
    personAufbauen(f);
    // 14 + 3 * 74 = 236, just below the three rows personAufbauen fills. A further row there means
    // raising both factors here.
    startAufbauen(f, ersteReihe + 3 * reihenAbstand);
    memoAufbauen(f, ersteReihe + 4 * reihenAbstand);
    // Comes last because it chains boxes from all three build methods.
    tabFolgeSetzen();
}

// The rows of the person: name, first name, year and sex; street, place and the two ticks; e-mail,
// club and fee.
void TFrmLaufTeilnehmer::personAufbauen(const Formular& f) {
    int y = ersteReihe;
    DBEdit1 = f.edit("DBEdit1", "NAME", QStringLiteral("Name"), 20, y, 260);
    DBEdit2 = f.edit("DBEdit2", "VORNAME", QStringLiteral("Vorname"), 300, y, 260);
    DBEdit3 = f.edit("DBEdit3", "JAHRGANG", QStringLiteral("Jg"), 580, y, 48);
    rgSex = new dbui::DBRadioGroup(QStringLiteral("Geschlecht"), f.p);
    rgSex->setObjectName(QStringLiteral("rgSex"));
    // Captions and stored values are paired by position: "weiblich" writes w, "männlich" writes m.
    // Reordering one list without the other would swap the sexes in the data.
    rgSex->setItems({QStringLiteral("weiblich"), QStringLiteral("männlich")},
                    {QStringLiteral("w"), QStringLiteral("m")});
    rgSex->setSpalten(2);
    rgSex->setDataSource(f.ds);
    rgSex->setDataField(QStringLiteral("SEX"));
    // The group draws its own title and gets no label, so it starts 4 pixels above the row and
    // covers the height of label and box together: 10 to 70 in the first row.
    rgSex->setGeometry(650, y - 4, 290, 60);
    // The category lists are adjusted when the focus leaves the group, not at each change of the
    // choice inside it.
    connect(rgSex, &dbui::DBRadioGroup::verlassen, this,
            [this] { ui::befehl([this] { KategorienFiltern(); }, this); });

    y += reihenAbstand;
    DBEdit4 = f.edit("DBEdit4", "STRASSE", QStringLiteral("Strasse"), 20, y, 260);
    // Ends at 300 + 328 = 628, in line with the year box above and the club box below.
    Ort = f.combo("Ort", "PLZ_ORT", QStringLiteral("PLZ Ort"), QStringLiteral("PLZ Ort"), 300, y, 328);
    cbRangliste = f.haekchen("cbRangliste", "RANGLISTE", QStringLiteral("Rangliste per Post"), 650, y);
    // The tick before it starts at 650 and sizes itself to its caption, so that caption has 155
    // pixels before it runs into this one.
    cbBezahlt = f.haekchen("cbBezahlt", "BEZAHLT", QStringLiteral("Startgeld Bezahlt"), 805, y);

    y += reihenAbstand;
    DBEdit7 = f.edit("DBEdit7", "EMAIL", QStringLiteral("e-mail"), 20, y, 260);
    Club =
        f.combo("Club", "VEREIN", QStringLiteral("Clubbezeichnung"), QStringLiteral("Clubname"), 300, y, 328);
    DBEditStartgeld = f.edit("DBEditStartgeld", "STARTGELD", QStringLiteral("Startgeld"), 650, y, 70);
    DBEditStartgeld->setAlignment(Qt::AlignRight);
    {
        // Made by hand and not with beschriftung, because it stands behind the fee box as a unit
        // and is no label for it. The text is display only and does not enter the field.
        auto* fr = new QLabel(QStringLiteral("Fr."), f.p);
        fr->setObjectName(QStringLiteral("lbFranken"));
        fr->move(728, y + 27);
        fr->adjustSize();
    }
}

// The start row: the number (its context menu prints its sheet) and the category, by code and name.
void TFrmLaufTeilnehmer::startAufbauen(const Formular& f, int y) {
    DBEdit6 = f.edit("DBEdit6", "STARTNUM", QStringLiteral("Startnummer"), 20, y, 110);
    DBEdit6->setAlignment(Qt::AlignRight);
    DBEdit6->setToolTip(QStringLiteral("0 = automatische Zuteilung    -1 = inaktiv"));
    DBEdit6->setPruefer(teilnehmer::StartnummerPruefen);
    // Replaces the edit box's usual context menu, so a right click here offers printing instead of
    // cut, copy and paste.
    DBEdit6->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives relative to the box, while popup expects screen coordinates.
    connect(DBEdit6, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupStartnummer->popup(DBEdit6->mapToGlobal(pos)); });

    // Two boxes for one value: both are bound to the participant's category and store the code,
    // but one lists the codes and the other the names. A choice in either therefore ends in the
    // same field.
    DBLookupCBKategorie = new dbui::DBLookupComboBox(f.p);
    DBLookupCBKategorie->setObjectName(QStringLiteral("DBLookupCBKategorie"));
    DBLookupComboBox2 = new dbui::DBLookupComboBox(f.p);
    DBLookupComboBox2->setObjectName(QStringLiteral("DBLookupComboBox2"));
    for (dbui::DBLookupComboBox* c : {DBLookupCBKategorie, DBLookupComboBox2}) {
        // The choices are the rows of the category table as it is filtered at the time, so
        // KategorienFiltern decides what both boxes offer.
        c->setListSource(DM->DSKategorie);
        c->setKeyField(QStringLiteral("CODE"));
        // KATEGORIE means two things here: in the category table it is the name shown in the list,
        // in the participant table, set as data field below, it holds the code.
        c->setListField(c == DBLookupCBKategorie ? QStringLiteral("CODE") : QStringLiteral("KATEGORIE"));
        c->setDataSource(f.ds);
        c->setDataField(QStringLiteral("KATEGORIE"));
        // Both boxes report the chosen code, never the displayed name, and so can share one
        // handler.
        connect(c, &dbui::DBLookupComboBox::gewaehlt, this, [this](const QString& code) {
            ui::befehl([this, code] { DBLookupCBKategorieClick(code); }, this);
        });
    }
    DBLookupCBKategorie->setGeometry(150, y + 22, 90, Formular::hoehe);
    f.beschriftung(QStringLiteral("Laufkategorie"), 150, y, DBLookupCBKategorie);
    // Has no label of its own; it continues the row of the code box and ends at 628 like the boxes
    // above.
    DBLookupComboBox2->setGeometry(250, y + 22, 378, Formular::hoehe);
}

void TFrmLaufTeilnehmer::memoAufbauen(const Formular& f, int y) {
    DBMemo1 = new dbui::DBMemo(f.p);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setDataSource(f.ds);
    DBMemo1->setDataField(QStringLiteral("MEMO1"));
    // Tab must leave the memo and not insert a tab character, or the keyboard would never get on
    // to the club box, which follows it in the tab order.
    DBMemo1->setTabChangesFocus(true);
    // Runs from 332 to 652 in height and to 940 in width, where the sex group also ends.
    DBMemo1->setGeometry(20, y + 22, 920, 320);
    f.beschriftung(QStringLiteral("Informationen für den Speaker"), 20, y, DBMemo1);
}

void TFrmLaufTeilnehmer::tabFolgeSetzen() {
    // The tab order of the form; the club box comes last.
    QWidget* folge[] = {DBEdit1,
                        DBEdit2,
                        DBEdit3,
                        rgSex,
                        DBEdit4,
                        Ort,
                        DBEdit7,
                        cbRangliste,
                        cbBezahlt,
                        DBEdit6,
                        DBLookupCBKategorie,
                        DBLookupComboBox2,
                        DBEditStartgeld,
                        DBMemo1,
                        Club};
    // Each call only places the second box behind the first, so the pairs must be linked from
    // front to back: name to first name, first name to year, and so on. Starting at 1 gives every
    // box a predecessor. A new box must be added to the list at its place to be reached in order.
    for (std::size_t i = 1; i < std::size(folge); ++i)
        QWidget::setTabOrder(folge[i - 1], folge[i]);
}
