// Every data-aware control bound to a copy of the demo competition, to look at:
//   build/bin/dbui_schau [bild.png]
// With a file name the window is saved as a picture once it is up, and the program ends.
#include "platform/dbui/dbui.h"
#include "platform/ui/messagebox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The layout makes the label and feld children of the new widget, which has no parent itself; the
// caller hands it on by adding it to a layout of the window.
QWidget* mitTitel(const QString& titel, QWidget* feld) {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    l->addWidget(new QLabel(titel));
    l->addWidget(feld);
    return w;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ui::installGermanTranslation(app);
    // Edits made in the window go to the copies in here, which are deleted at the end of main.
    // Declared before the tables so that it outlives them.
    QTemporaryDir dir;
    const QDir quelle(QStringLiteral(QUORVEL_SOURCE_DIR "/demo/daten"));
    for (const QString& f : quelle.entryList(QDir::Files))
        QFile::copy(quelle.filePath(f), dir.filePath(f));

    tbl::Table teilnehmer, kategorien;
    teilnehmer.setFileName(tbl::resolvePath(dir.path(), QStringLiteral("Teilnehmer.DBF")));
    kategorien.setFileName(tbl::resolvePath(dir.path(), QStringLiteral("Kategorien.DBF")));
    teilnehmer.open();
    kategorien.open();
    teilnehmer.setIndexName(QStringLiteral("NAME"));
    tbl::DataSource ds(&teilnehmer), dk(&kategorien);

    // Declared after the tables and data sources, so it is destroyed before them and the bound
    // controls go first.
    QWidget fenster;
    fenster.setWindowTitle(QStringLiteral("Datenfelder"));
    auto* haupt = new QVBoxLayout(&fenster);
    auto* nav = new dbui::DBNavigator;
    nav->setDataSource(&ds);
    nav->setFixedSize(360, 36);
    haupt->addWidget(nav);

    auto* panel = new QGridLayout;
    // A width of 0 leaves the size to the layout. The edit has no parent until mitTitel takes it
    // in.
    const auto edit = [&](const QString& feld, int breite = 0) {
        auto* e = new dbui::DBEdit;
        e->setDataSource(&ds);
        e->setDataField(feld);
        if (breite) e->setFixedWidth(breite);
        return e;
    };
    panel->addWidget(mitTitel(QStringLiteral("Name"), edit(QStringLiteral("NAME"))), 0, 0);
    panel->addWidget(mitTitel(QStringLiteral("Vorname"), edit(QStringLiteral("VORNAME"))), 0, 1);
    panel->addWidget(mitTitel(QStringLiteral("Jg"), edit(QStringLiteral("JAHRGANG"), 40)), 0, 2);
    auto* sex = new dbui::DBRadioGroup(QStringLiteral("Geschlecht"));
    // Labels and stored values pair up by position: the first button writes "w", the second "m".
    sex->setItems({QStringLiteral("weiblich"), QStringLiteral("männlich")},
                  {QStringLiteral("w"), QStringLiteral("m")});
    sex->setSpalten(2);
    sex->setDataSource(&ds);
    sex->setDataField(QStringLiteral("SEX"));
    panel->addWidget(sex, 0, 3);

    panel->addWidget(mitTitel(QStringLiteral("Strasse"), edit(QStringLiteral("STRASSE"))), 1, 0);
    auto* ort = new dbui::DBComboBox;
    ort->setItems({QStringLiteral("3000 Bern"), QStringLiteral("3600 Thun"), QStringLiteral("3700 Spiez")});
    ort->setDataSource(&ds);
    ort->setDataField(QStringLiteral("PLZ_ORT"));
    panel->addWidget(mitTitel(QStringLiteral("PLZ Ort"), ort), 1, 1);
    auto* rangliste = new dbui::DBCheckBox(QStringLiteral("Rangliste per Post"));
    rangliste->setDataSource(&ds);
    rangliste->setDataField(QStringLiteral("RANGLISTE"));
    auto* bezahlt = new dbui::DBCheckBox(QStringLiteral("Startgeld Bezahlt"));
    bezahlt->setDataSource(&ds);
    bezahlt->setDataField(QStringLiteral("BEZAHLT"));
    auto* haken = new QVBoxLayout;
    haken->addWidget(rangliste);
    haken->addWidget(bezahlt);
    // Row 1, column 2, one row high and two columns wide: the check boxes sit below Jg and
    // Geschlecht.
    panel->addLayout(haken, 1, 2, 1, 2);

    panel->addWidget(mitTitel(QStringLiteral("Startnummer"), edit(QStringLiteral("STARTNUM"), 80)), 2, 0);
    // Both boxes are bound to the participant's KATEGORIE and store the CODE of the chosen row;
    // only the field they show differs. In the list table KATEGORIE is the category's name, so for
    // one participant the first box could read H20 and the second Herren 20.
    auto* katCode = new dbui::DBLookupComboBox;
    auto* katName = new dbui::DBLookupComboBox;
    for (auto* k : {katCode, katName}) {
        k->setDataSource(&ds);
        k->setDataField(QStringLiteral("KATEGORIE"));
        k->setListSource(&dk);
        k->setKeyField(QStringLiteral("CODE"));
    }
    katCode->setListField(QStringLiteral("CODE"));
    katName->setListField(QStringLiteral("KATEGORIE"));
    katCode->setFixedWidth(70);
    auto* kat = new QWidget;
    auto* katLayout = new QHBoxLayout(kat);
    katLayout->setContentsMargins(0, 0, 0, 0);
    katLayout->addWidget(katCode);
    katLayout->addWidget(katName, 1);
    panel->addWidget(mitTitel(QStringLiteral("Laufkategorie"), kat), 2, 1);
    panel->addWidget(mitTitel(QStringLiteral("Startgeld"), edit(QStringLiteral("STARTGELD"), 70)), 2, 2);

    auto* memo = new dbui::DBMemo;
    memo->setDataSource(&ds);
    memo->setDataField(QStringLiteral("MEMO1"));
    memo->setFixedHeight(60);
    panel->addWidget(mitTitel(QStringLiteral("Informationen für den Speaker"), memo), 3, 0, 1, 4);
    haupt->addLayout(panel);

    auto* grid = new dbui::DBGrid;
    grid->setDataSource(&ds);
    haupt->addWidget(grid, 1);

    fenster.resize(980, 720);
    fenster.show();
    // Controls follow their table only while they can be seen, so the move comes after show().
    teilnehmer.moveBy(3);
    if (argc > 1) {
        const QString bild = QString::fromLocal8Bit(argv[1]);
        // The wait lets the event loop lay out and paint the window before it is grabbed. bild is
        // captured by value because it is out of scope when the timer fires, while fenster lives
        // until exec has returned. A failed save only warns, and the program still ends with code
        // 0.
        QTimer::singleShot(500, &fenster, [&fenster, bild] {
            if (!fenster.grab().save(bild)) qWarning("Bild nicht gespeichert: %s", qPrintable(bild));
            QApplication::quit();
        });
    }
    const int rc = QApplication::exec();
    // The tables are closed while dir still exists, since its destructor deletes their files.
    teilnehmer.close();
    kategorien.close();
    return rc;
}
