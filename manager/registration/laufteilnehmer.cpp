#include "manager/registration/laufteilnehmer.h"

#include "database/laufdatamodul.h"
#include "manager/printing/laufdiplom.h"
#include "manager/printing/laufstartnummer.h"
#include "manager/registration/laufdoppeltestartnummer.h"
#include "manager/registration/laufmeldung.h"
#include "manager/registration/laufmemo.h"
#include "manager/registration/laufsuchememotext.h"
#include "manager/registration/laufsuchename.h"
#include "manager/registration/laufsuchestartnummer.h"
#include "manager/registration/listenbefehle.h"
#include "manager/registration/nachmeldungen.h"
#include "manager/registration/namenslisten.h"
#include "manager/registration/ruecksetzen.h"
#include "manager/registration/startnummernzuteilung.h"
#include "manager/registration/teilnehmerlogik.h"
#include "platform/dbui/dbui.h"
#include "platform/table/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/fehler.h"
#include "platform/text/systemfehler.h"
#include "platform/ui/befehl.h"
#include "platform/ui/fensterkuerzel.h"
#include "platform/ui/messagebox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <vector>

TFrmLaufTeilnehmer* FrmLaufTeilnehmer = nullptr;

namespace {

const char* const kHinweis = "quorvelHinweis"; // the item's own hint, kept while it is disabled

// A caption shows "&" as an accelerator mark; a club name is shown as it is written.
QString alsText(QString s) {
    return s.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

TFrmLaufTeilnehmer::TFrmLaufTeilnehmer(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmLaufTeilnehmer"));
    setWindowTitle(QStringLiteral("Teilnehmererverwaltung"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(980, 810);

    auto* aussen = new QVBoxLayout(this);
    aussen->setContentsMargins(0, 0, 0, 0);
    aussen->setSpacing(0);

    menueAufbauen();
    aussen->setMenuBar(MainMenu);

    // --- top row ---------------------------------------------------------------------------
    auto* oben = new QWidget(this);
    oben->setObjectName(QStringLiteral("PanelOben"));
    oben->setFixedHeight(78);
    aussen->addWidget(oben);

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
    PanelWarten->setGeometry(710, 8, 256, 60);
    PanelWarten->hide();

    // --- the two views in one rectangle ----------------------------------------------------------
    Ansichten = new QStackedWidget(this);
    Ansichten->setObjectName(QStringLiteral("Ansichten"));
    {
        auto* rahmen = new QVBoxLayout;
        rahmen->setContentsMargins(8, 0, 8, 8);
        rahmen->addWidget(Ansichten);
        aussen->addLayout(rahmen, 1);
    }

    panelAufbauen();
    Ansichten->addWidget(PanelTeilnehmer);

    DBGridTeilnehmer = new dbui::DBGrid(Ansichten);
    DBGridTeilnehmer->setObjectName(QStringLiteral("DBGridTeilnehmer"));
    {
        QFont f = DBGridTeilnehmer->font();
        f.setPointSize(8);
        DBGridTeilnehmer->setFont(f);
        DBGridTeilnehmer->verticalHeader()->setDefaultSectionSize(QFontMetrics(f).height() + 6);
    }
    DBGridTeilnehmer->setDataSource(DM->DSTeilnehmer);
    // What the grid writes passes the same checks as the panel's boxes, and more: a time the time
    // conversion cannot read would end every later run-time computation with an error.
    DBGridTeilnehmer->setPruefer(QStringLiteral("STARTZEIT"), teilnehmer::ZeitPruefen);
    DBGridTeilnehmer->setPruefer(QStringLiteral("ZIELZEIT"), teilnehmer::ZeitPruefen);
    DBGridTeilnehmer->setPruefer(QStringLiteral("STARTNUM"), teilnehmer::StartnummerPruefen);
    Ansichten->addWidget(DBGridTeilnehmer);

    SaveDialog = new QFileDialog(this, QStringLiteral("Teilnehmerdaten exportieren"));
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog->setFileMode(QFileDialog::AnyFile);
    SaveDialog->setNameFilter(QStringLiteral("Teilnehmerdaten .TDA (*.TDA *.tda)"));
    SaveDialog->setDefaultSuffix(QStringLiteral("TDA"));
    OpenDialog = new QFileDialog(this, QStringLiteral("Teilnehmerdaten importieren"));
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog->setFileMode(QFileDialog::ExistingFile);
    OpenDialog->setNameFilter(QStringLiteral("Teilnehmerdaten *.TDA (*.TDA *.tda)"));
    OpenDialog->setDefaultSuffix(QStringLiteral("TDA"));

    listenLaden();

    Tabellenansicht = false;
    ansichtZeigen();
}

TFrmLaufTeilnehmer::~TFrmLaufTeilnehmer() = default;

// --- building ----------------------------------------------------------------------------------

QAction* TFrmLaufTeilnehmer::punkt(QMenu* menu, const char* name, const QString& caption,
                                   const QString& hinweis, const QKeySequence& taste) {
    auto* a = new QAction(caption, this);
    a->setObjectName(QLatin1String(name));
    a->setProperty(kHinweis, hinweis);
    a->setToolTip(hinweis.isEmpty() ? caption : hinweis);
    a->setStatusTip(hinweis);
    if (!taste.isEmpty()) {
        a->setShortcut(taste);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a); // the key works while the window is active, whether or not the menu is open
        ui::fensterKuerzelVorrang(this); // also while the cursor is in a field: Ctrl+A is the import
    }
    if (menu) menu->addAction(a);
    return a;
}

void TFrmLaufTeilnehmer::menueAufbauen() {
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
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
    SuchenVerein = punkt(Suchen, "SuchenVerein", QStringLiteral("nach Verein"), {}, QKeySequence(Qt::Key_F4));

    ZwischenablageEmailadresse =
        punkt(Zwischenablage, "ZwischenablageEmailadresse", QStringLiteral("aktuelle e-Mailadresse"), {},
              QKeySequence(Qt::CTRL | Qt::Key_E));
    ZwischenablageAlleEmailadressen =
        punkt(Zwischenablage, "ZwischenablageAlleEmailadressen", QStringLiteral("alle e-Mailadressen"), {},
              QKeySequence(Qt::CTRL | Qt::Key_F));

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

    PopupStartnummer = new QMenu(this);
    PopupStartnummer->setObjectName(QStringLiteral("PopupStartnummer"));
    StartnummerDrucken =
        punkt(PopupStartnummer, "StartnummerDrucken", QStringLiteral("aktuelle Startnummer drucken"));

    // The commands of this window.
    connect(Fensterschliessen, &QAction::triggered, this, [this] { FensterschliessenClick(); });
    connect(DatensatzHinzufuegen, &QAction::triggered, this,
            [this] { ui::befehl([this] { DatensatzHinzufuegenClick(false); }, this); });
    connect(DatensatzKopieren, &QAction::triggered, this,
            [this] { ui::befehl([this] { DatensatzHinzufuegenClick(true); }, this); });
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
    for (const auto& [punkt, befehl] : loeschen) {
        connect(punkt, &QAction::triggered, this, [this, befehl = befehl] {
            ui::befehl([this, befehl] { ruecksetzen::DatenLoeschenClick(befehl, Bezug()); }, this);
        });
    }
    connect(DienstStartnummern, &QAction::triggered, this,
            [this] { ui::befehl([this] { startnummern::DienstStartnummernClick(Bezug()); }, this); });
    connect(AnmeldungEinlesen, &QAction::triggered, this,
            [this] { ui::befehl([this] { AnmeldungEinlesenClick(); }, this); });
    // Both items print the current start number; the program start enables them once the
    // start-number print window exists.
    connect(DruckenStartnummer, &QAction::triggered, this, [this] { DruckenStartnummerClick(); });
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
    for (const auto& [punkt, befehl] : befehle) {
        connect(punkt, &QAction::triggered, this,
                [this, befehl = befehl] { ui::befehl([this, befehl] { (this->*befehl)(); }, this); });
    }

    // The items whose windows or commands come later stay disabled until then.
    // The memo tool's item is enabled by the program start once the tool exists.
    m_spaeter = {DruckenStartnummer, DruckenDiplom, DienstMemo, StartnummerDrucken};
    for (QAction* a : m_spaeter)
        a->setEnabled(false);
}

void TFrmLaufTeilnehmer::NichtVerfuegbar(const QString& hinweis) {
    for (QAction* a : m_spaeter) {
        if (a->isEnabled()) continue;
        a->setToolTip(hinweis);
        a->setStatusTip(hinweis);
    }
}

void TFrmLaufTeilnehmer::Freigeben(QAction* punkt) {
    const QString hinweis = punkt->property(kHinweis).toString();
    punkt->setToolTip(hinweis.isEmpty() ? punkt->text() : hinweis);
    punkt->setStatusTip(hinweis);
    punkt->setEnabled(true);
}

void TFrmLaufTeilnehmer::panelAufbauen() {
    PanelTeilnehmer = new QWidget(this);
    PanelTeilnehmer->setObjectName(QStringLiteral("PanelTeilnehmer"));
    {
        QFont f = PanelTeilnehmer->font();
        f.setPointSize(10);
        PanelTeilnehmer->setFont(f);
    }
    QWidget* p = PanelTeilnehmer;
    tbl::DataSource* ds = DM->DSTeilnehmer;

    // Each box has its label above it; rows are 74 pixels apart.
    constexpr int hoehe = 30;
    auto beschriftung = [p](const QString& text, int x, int y, QWidget* fuer) {
        auto* l = new QLabel(text, p);
        l->move(x, y);
        l->adjustSize();
        l->setBuddy(fuer);
        return l;
    };
    auto edit = [&](const char* name, const char* feld, const QString& text, int x, int y, int breite) {
        auto* e = new dbui::DBEdit(p);
        e->setObjectName(QLatin1String(name));
        e->setDataSource(ds);
        e->setDataField(QLatin1String(feld));
        e->setGeometry(x, y + 22, breite, hoehe);
        beschriftung(text, x, y, e);
        return e;
    };
    auto combo = [&](const char* name, const char* feld, const QString& text, const QString& hinweis, int x,
                     int y, int breite) {
        auto* c = new dbui::DBComboBox(p);
        c->setObjectName(QLatin1String(name));
        c->setDataSource(ds);
        c->setDataField(QLatin1String(feld));
        c->setToolTip(hinweis);
        c->setGeometry(x, y + 22, breite, hoehe);
        beschriftung(text, x, y, c);
        return c;
    };
    auto haekchen = [&](const char* name, const char* feld, const QString& text, int x, int y) {
        auto* c = new dbui::DBCheckBox(text, p);
        c->setObjectName(QLatin1String(name));
        c->setDataSource(ds);
        c->setDataField(QLatin1String(feld));
        c->move(x, y + 26);
        c->adjustSize();
        return c;
    };

    int y = 14;
    DBEdit1 = edit("DBEdit1", "NAME", QStringLiteral("Name"), 20, y, 260);
    DBEdit2 = edit("DBEdit2", "VORNAME", QStringLiteral("Vorname"), 300, y, 260);
    DBEdit3 = edit("DBEdit3", "JAHRGANG", QStringLiteral("Jg"), 580, y, 48);
    rgSex = new dbui::DBRadioGroup(QStringLiteral("Geschlecht"), p);
    rgSex->setObjectName(QStringLiteral("rgSex"));
    rgSex->setItems({QStringLiteral("weiblich"), QStringLiteral("männlich")},
                    {QStringLiteral("w"), QStringLiteral("m")});
    rgSex->setSpalten(2);
    rgSex->setDataSource(ds);
    rgSex->setDataField(QStringLiteral("SEX"));
    rgSex->setGeometry(650, y - 4, 290, 60);
    connect(rgSex, &dbui::DBRadioGroup::verlassen, this,
            [this] { ui::befehl([this] { KategorienFiltern(); }, this); });

    y += 74;
    DBEdit4 = edit("DBEdit4", "STRASSE", QStringLiteral("Strasse"), 20, y, 260);
    Ort = combo("Ort", "PLZ_ORT", QStringLiteral("PLZ Ort"), QStringLiteral("PLZ Ort"), 300, y, 328);
    cbRangliste = haekchen("cbRangliste", "RANGLISTE", QStringLiteral("Rangliste per Post"), 650, y);
    cbBezahlt = haekchen("cbBezahlt", "BEZAHLT", QStringLiteral("Startgeld Bezahlt"), 805, y);

    y += 74;
    DBEdit7 = edit("DBEdit7", "EMAIL", QStringLiteral("e-mail"), 20, y, 260);
    Club =
        combo("Club", "VEREIN", QStringLiteral("Clubbezeichnung"), QStringLiteral("Clubname"), 300, y, 328);
    DBEditStartgeld = edit("DBEditStartgeld", "STARTGELD", QStringLiteral("Startgeld"), 650, y, 70);
    DBEditStartgeld->setAlignment(Qt::AlignRight);
    {
        auto* fr = new QLabel(QStringLiteral("Fr."), p);
        fr->setObjectName(QStringLiteral("lbFranken"));
        fr->move(728, y + 27);
        fr->adjustSize();
    }

    y += 74;
    DBEdit6 = edit("DBEdit6", "STARTNUM", QStringLiteral("Startnummer"), 20, y, 110);
    DBEdit6->setAlignment(Qt::AlignRight);
    DBEdit6->setToolTip(QStringLiteral("0 = automatische Zuteilung    -1 = inaktiv"));
    DBEdit6->setPruefer(teilnehmer::StartnummerPruefen);
    DBEdit6->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBEdit6, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupStartnummer->popup(DBEdit6->mapToGlobal(pos)); });

    DBLookupCBKategorie = new dbui::DBLookupComboBox(p);
    DBLookupCBKategorie->setObjectName(QStringLiteral("DBLookupCBKategorie"));
    DBLookupComboBox2 = new dbui::DBLookupComboBox(p);
    DBLookupComboBox2->setObjectName(QStringLiteral("DBLookupComboBox2"));
    for (dbui::DBLookupComboBox* c : {DBLookupCBKategorie, DBLookupComboBox2}) {
        c->setListSource(DM->DSKategorie);
        c->setKeyField(QStringLiteral("CODE"));
        c->setListField(c == DBLookupCBKategorie ? QStringLiteral("CODE") : QStringLiteral("KATEGORIE"));
        c->setDataSource(ds);
        c->setDataField(QStringLiteral("KATEGORIE"));
        connect(c, &dbui::DBLookupComboBox::gewaehlt, this, [this](const QString& code) {
            ui::befehl([this, code] { DBLookupCBKategorieClick(code); }, this);
        });
    }
    DBLookupCBKategorie->setGeometry(150, y + 22, 90, hoehe);
    beschriftung(QStringLiteral("Laufkategorie"), 150, y, DBLookupCBKategorie);
    DBLookupComboBox2->setGeometry(250, y + 22, 378, hoehe);

    y += 74;
    DBMemo1 = new dbui::DBMemo(p);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setDataSource(ds);
    DBMemo1->setDataField(QStringLiteral("MEMO1"));
    DBMemo1->setTabChangesFocus(true);
    DBMemo1->setGeometry(20, y + 22, 920, 320);
    beschriftung(QStringLiteral("Informationen für den Speaker"), 20, y, DBMemo1);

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
    for (std::size_t i = 1; i < std::size(folge); ++i)
        QWidget::setTabOrder(folge[i - 1], folge[i]);
}

void TFrmLaufTeilnehmer::ansichtZeigen() {
    Ansichten->setCurrentWidget(Tabellenansicht ? static_cast<QWidget*>(DBGridTeilnehmer) : PanelTeilnehmer);
}

// --- opening and closing ------------------------------------------------------------------------

void TFrmLaufTeilnehmer::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Once per showing. Activation also comes back whenever a box over the window closes; running
    // these steps then would make the first participant current under the user's hands.
    if (!event->spontaneous()) FormActivate();
}

void TFrmLaufTeilnehmer::FormActivate() {
    PanelWarten->hide();
    ansichtZeigen();
    ui::befehl([this] { teilnehmer::Oeffnen(*DM, cbNichtteilnehmerAusblenden->isChecked()); }, this);
    if (Tabellenansicht)
        DBGridTeilnehmer->setFocus();
    else
        DBEdit1->setFocus();
}

bool TFrmLaufTeilnehmer::eingabeUebernehmen() {
    QWidget* fokus = QApplication::focusWidget();
    if (!fokus || !isAncestorOf(fokus)) return true;
    for (QWidget* w = fokus; w && w != this; w = w->parentWidget()) {
        if (auto* feld = dynamic_cast<dbui::DatenFeld*>(w)) return feld->uebernehmen();
    }
    // A cell of the grid being edited hands its text over when its editor loses the focus.
    if (fokus != DBGridTeilnehmer && DBGridTeilnehmer->isAncestorOf(fokus)) DBGridTeilnehmer->setFocus();
    return true;
}

bool TFrmLaufTeilnehmer::FormClose() {
    bool bleiben = false;
    const bool ok = ui::befehl(
        [this, &bleiben] {
            if (!eingabeUebernehmen()) {
                bleiben = true;
                return;
            }
            tbl::Table& t = *DM->TableTeilnehmer;
            switch (teilnehmer::SchliessenRegel(*DM)) {
            case teilnehmer::Schliessen::NichtsOffen:
                break;
            case teilnehmer::Schliessen::Speichern:
                t.post();
                break;
            case teilnehmer::Schliessen::Verwerfen:
                t.cancel();
                break;
            case teilnehmer::Schliessen::Fragen:
                // Typed data is never dropped without a word.
                if (!ui::confirmDiscard(
                        QStringLiteral("Der Teilnehmer hat keinen Namen oder keinen Vornamen und kann "
                                       "so nicht gespeichert werden.\rWollen Sie die Eingaben verwerfen "
                                       "und das Fenster schliessen?"),
                        this)) {
                    bleiben = true;
                    return;
                }
                t.cancel();
                break;
            }
            teilnehmer::NachSchliessen(*DM);
        },
        this);
    return ok && !bleiben;
}

void TFrmLaufTeilnehmer::done(int result) {
    // Every way of closing passes here: the menu item, Esc through the key routing, the close box.
    if (!FormClose()) return;
    QDialog::done(result);
}

void TFrmLaufTeilnehmer::keyPressEvent(QKeyEvent* event) {
    // Esc is the key routing's: it closes this window once through FensterschliessenClick.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrmLaufTeilnehmer::FensterschliessenClick() {
    close();
}

// --- filters and views -------------------------------------------------------------------------------

void TFrmLaufTeilnehmer::KategorienFiltern() {
    if (!isVisible()) return;
    teilnehmer::KategorienFiltern(*DM);
}

void TFrmLaufTeilnehmer::TeilnehmerFiltern() {
    teilnehmer::TeilnehmerFiltern(*DM, cbNichtteilnehmerAusblenden->isChecked());
}

void TFrmLaufTeilnehmer::btTabellenansichtClick() {
    Tabellenansicht = !Tabellenansicht;
    ansichtZeigen();
    if (Tabellenansicht) {
        DM->TableKategorie->setFiltered(false);
        DBGridTeilnehmer->setFocus();
    } else {
        KategorienFiltern();
    }
}

// --- records -------------------------------------------------------------------------------------

void TFrmLaufTeilnehmer::DatensatzHinzufuegenClick(bool mitAdresse) {
    teilnehmer::NeuerTeilnehmer(*DM, mitAdresse);
    if (!Tabellenansicht) (mitAdresse ? DBEdit2 : DBEdit1)->setFocus();
    KategorienFiltern();
}

void TFrmLaufTeilnehmer::DBLookupCBKategorieClick(const QString& code) {
    teilnehmer::StartgeldUebernehmen(*DM, code);
}

// --- searches ------------------------------------------------------------------------------------

void TFrmLaufTeilnehmer::SuchenClick() {
    SuchenVerein->setText(alsText(teilnehmer::VereinSuchenText(*DM)));
}

void TFrmLaufTeilnehmer::SuchenNameClick() {
    ui::befehl(
        [this] {
            DM->TableKategorie->setFiltered(false);
            // Only a confirmed text is searched: Esc and the close box leave the participant alone.
            if (FrmSucheName->exec() == QDialog::Accepted)
                teilnehmer::SucheName(*DM, FrmSucheName->edName->text());
        },
        this);
    ui::befehl([this] { KategorienFiltern(); }, this);
}

void TFrmLaufTeilnehmer::SuchenStartnummerClick() {
    ui::befehl(
        [this] {
            FrmSucheStartnummer->exec();
            if (FrmSucheStartnummer->Abgebrochen) return;
            const QString text = FrmSucheStartnummer->edStartnummer->text();
            const std::optional<qint32> nummer = teilnehmer::GanzeZahl(text);
            if (!nummer) return; // the dialog does not close on such a text
            DM->TableKategorie->setFiltered(false);
            if (!teilnehmer::SucheStartnummer(*DM, *nummer))
                ui::information(QStringLiteral("Die Startnummer ") + text +
                                    QStringLiteral(" kann nicht gefunden werden."),
                                this);
        },
        this);
    ui::befehl([this] { KategorienFiltern(); }, this);
}

void TFrmLaufTeilnehmer::DruckenStartnummerClick() {
    ui::befehl(
        [this] {
            if (!FrmLaufStartnummer) return;
            // What was typed is saved first (no name check), so the sheet shows it.
            if (!eingabeUebernehmen()) return;
            DM->TableTeilnehmer->checkBrowseMode();
            if (std::llround(DM->TableTeilnehmerSTARTNUM.asFloat()) <= 0) {
                ui::information(QStringLiteral("Die Startnummer muss >0 sein"), this);
                return;
            }
            FrmLaufStartnummer->EinzelDruck = true;
            FrmLaufStartnummer->ReserveDruck = false;
            FrmLaufStartnummer->exec();
            FrmLaufStartnummer->EinzelDruck = false;
        },
        this);
    ui::befehl([this] { KategorienFiltern(); }, this);
}

void TFrmLaufTeilnehmer::DruckenDiplomClick() {
    ui::befehl(
        [this] {
            if (!FrmLaufDiplom) return;
            // What was typed is saved first (no name check), so the diploma shows it.
            if (!eingabeUebernehmen()) return;
            DM->TableTeilnehmer->checkBrowseMode();
            const double nummer = DM->TableTeilnehmerSTARTNUM.asFloat();
            // Below 1 (or beyond any start number) there is no diploma to print.
            if (!(nummer >= 1 && nummer <= double(std::numeric_limits<qint32>::max()))) {
                ui::information(QStringLiteral("Die Startnummer muss >0 sein"), this);
                return;
            }
            FrmLaufDiplom->EinzelDiplom = true;
            FrmLaufDiplom->DiplomStartnummer = qint32(std::llround(nummer));
            FrmLaufDiplom->exec();
            FrmLaufDiplom->EinzelDiplom = false;
        },
        this);
    ui::befehl([this] { KategorienFiltern(); }, this);
}

void TFrmLaufTeilnehmer::SuchenVereinClick() {
    ui::befehl(
        [] {
            DM->TableKategorie->setFiltered(false);
            teilnehmer::SucheVerein(*DM, DM->TableTeilnehmerVEREIN.asString());
        },
        this);
    ui::befehl([this] { KategorienFiltern(); }, this);
}

// --- commands that borrow from this window -------------------------------------------------------

TeilnehmerFensterBezug TFrmLaufTeilnehmer::Bezug() {
    TeilnehmerFensterBezug b;
    b.fenster = this;
    b.teilnehmerFiltern = [this] { TeilnehmerFiltern(); };
    b.kategorienFiltern = [this] { KategorienFiltern(); };
    // The window's own panel: the main window's lies under this window. Drawing it lets no input
    // through, so no key acts on the table in the middle of the work.
    b.warten = [this] {
        PanelWarten->show();
        PanelWarten->raise();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return std::shared_ptr<void>(nullptr, [this](void*) { PanelWarten->hide(); });
    };
    return b;
}

void TFrmLaufTeilnehmer::AnmeldungEinlesenClick() {
    // The import window works on all participants and all categories.
    DM->TableKategorie->setFiltered(false);
    DM->TableTeilnehmer->setFiltered(false);
    FrmLaufMeldung->exec();
    const tbl::Bookmark zuletzt = DM->TableTeilnehmer->bookmark();
    TeilnehmerFiltern();
    // A participant the box hides now cannot be current: the first one stays.
    const std::vector<tbl::Bookmark> sichtbar = DM->TableTeilnehmer->visibleRecords();
    if (zuletzt && std::find(sichtbar.begin(), sichtbar.end(), zuletzt) != sichtbar.end())
        DM->TableTeilnehmer->gotoBookmark(zuletzt);
    KategorienFiltern();
}

// --- memo tool -----------------------------------------------------------------------------------

void TFrmLaufTeilnehmer::DienstMemoClick() {
    if (!FrmLaufMemo) return;
    // The tool works on all participants; the window's own view comes back afterwards.
    Bezug().undFiltern([] {
        DM->TableKategorie->setFiltered(false);
        DM->TableTeilnehmer->setFiltered(false);
        FrmLaufMemo->exec();
    });
}

// --- clipboard -----------------------------------------------------------------------------------

void TFrmLaufTeilnehmer::ZwischenablageEmailadresseClick() {
    // An address just typed counts as the participant's.
    if (!eingabeUebernehmen()) return;
    QGuiApplication::clipboard()->setText(DM->TableTeilnehmerEMAIL.asString());
}

void TFrmLaufTeilnehmer::ZwischenablageAlleEmailadressenClick() {
    // An address or memo just typed counts as the participant's (the walk reads the record buffer).
    if (!eingabeUebernehmen()) return;
    // The filter has no cancel: whatever the user leaves in it is applied.
    FrmSucheMemoText->exec();
    const QString text1 = FrmSucheMemoText->edMemo1->text();
    const QString text2 = FrmSucheMemoText->edMemo2->text();
    const bool und = FrmSucheMemoText->rbUnd->isChecked();
    QString adressen;
    {
        const ui::WaitCursor sanduhr;
        adressen = listenbefehle::alleEmailadressen(*DM, [&](const QString& memo) {
            return TFrmSucheMemoText::MemoPasstText(memo, text1, text2, und);
        });
    }
    QGuiApplication::clipboard()->setText(adressen);
}

// --- place and club lists ------------------------------------------------------------------------

void TFrmLaufTeilnehmer::listenLaden() {
    // First the places, then the clubs; a list that fails stops the rest, and the start goes on.
    ui::befehl(
        [this] {
            for (const bool orte : {true, false}) {
                const QString pfad =
                    listenbefehle::dateiPfad(*DM, orte ? listenbefehle::Ortsnamen : listenbefehle::Clubnamen);
                if (const std::optional<QStringList> liste = listenbefehle::laden(pfad)) {
                    (orte ? m_ortsliste : m_clubliste) = *liste;
                    (orte ? Ort : Club)->setItems(*liste);
                } else if (DM->TableTeilnehmer->isOpen()) {
                    // Without a table the start has said why; the program ends at its first activation.
                    listeAktualisieren(orte);
                }
            }
        },
        this);
}

void TFrmLaufTeilnehmer::listeAktualisieren(bool orte) {
    const ui::WaitCursor sanduhr;
    QStringList& liste = orte ? m_ortsliste : m_clubliste;
    const tbl::Field& feld = orte ? DM->TableTeilnehmerPLZ_ORT : DM->TableTeilnehmerVEREIN;
    liste = namenslisten::ergaenzen(liste, listenbefehle::alleWerte(*DM->TableTeilnehmer, feld));
    (orte ? Ort : Club)->setItems(liste);
    listenbefehle::speichern(
        listenbefehle::dateiPfad(*DM, orte ? listenbefehle::Ortsnamen : listenbefehle::Clubnamen), liste);
}

void TFrmLaufTeilnehmer::DienstUpdateOrtschaftenClick() {
    // A place just typed is the participant's and belongs in the list.
    if (eingabeUebernehmen()) listeAktualisieren(true);
}

void TFrmLaufTeilnehmer::DienstUpdateClubsClick() {
    if (eingabeUebernehmen()) listeAktualisieren(false);
}

// --- late-registration exchange file -------------------------------------------------------------

void TFrmLaufTeilnehmer::DatensatzExportClick() {
    Bezug().undFiltern([this] {
        DM->TableKategorie->setFiltered(false);
        DM->TableTeilnehmer->setFiltered(false);
        // Checked before anything is asked or written: the file has no escaping.
        const std::vector<nachmeldung::Zeile> zeilen = nachmeldung::ausTabelle(*DM);
        const QString fehler = nachmeldung::exportFehler(zeilen);
        if (!fehler.isEmpty()) throw plat::Fehler(fehler);

        if (SaveDialog->exec() != QDialog::Accepted || SaveDialog->selectedFiles().isEmpty()) return;
        const QString datei = SaveDialog->selectedFiles().constFirst();
        QString grund;
        bool ok;
        {
            const std::shared_ptr<void> panel = Bezug().warten();
            // The whole file replaces its target in one step: no half file is ever left behind.
            ok = text::writeFileAtomically(datei, nachmeldung::schreiben(zeilen), &grund);
        }
        if (!ok)
            throw plat::Fehler(QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.\r%2")
                                   .arg(QDir::toNativeSeparators(datei), grund));
    });
}

void TFrmLaufTeilnehmer::DatensatzImportClick() {
    Bezug().undFiltern([this] {
        nachmeldung::Importergebnis ergebnis;
        std::exception_ptr fehler;
        try {
            DM->TableKategorie->setFiltered(false);
            DM->TableTeilnehmer->setFiltered(false);
            DM->TableTeilnehmer->setIndexName(QStringLiteral("LISTNAME"));
            if (OpenDialog->exec() == QDialog::Accepted && !OpenDialog->selectedFiles().isEmpty()) {
                const QString datei = OpenDialog->selectedFiles().constFirst();
                const std::shared_ptr<void> panel = Bezug().warten();
                ergebnis = nachmeldung::importieren(*DM, nachmeldung::lesen(text::dateiLesen(datei)));
            }
        } catch (...) {
            fehler = std::current_exception();
        }
        // Whatever happened above: numbers now held twice are shown, then every line not taken.
        if (FrmDoppelteStartnummer)
            FrmDoppelteStartnummer->StartnummernPruefen(TFrmDoppelteStartnummer::Anlass::Nachmeldungen);
        else
            startnummern::doppelteSuchen(*DM);
        const QString bericht = ergebnis.bericht();
        if (!bericht.isEmpty()) {
            if (ergebnis.verloren())
                ui::warning(bericht, this);
            else
                ui::information(bericht, this);
        }
        if (fehler) std::rethrow_exception(fehler);
    });
}
