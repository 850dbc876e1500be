#include "manager/timing/laufhandeingabe.h"

#include "database/laufdatamodul.h"
#include "manager/timing/laufzeiten.h"
#include "platform/ui/befehl.h"
#include "platform/ui/dialograhmen.h"
#include "platform/ui/messagebox.h"

#include <QAction>
#include <QButtonGroup>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFrmLaufHandeingabe* FrmLaufHandeingabe = nullptr;

namespace {

const QStringList Hilfetext = {
    QStringLiteral("Achtung! Die hier eingegebenen Zeiten überschreiben"),
    QStringLiteral("alle bereits erfassten Start-, Zieleinlauf- und Laufzeiten."),
    QString(),
    QStringLiteral("Eingabe von Handzeiten müssen folgendes Format haben:"),
    QStringLiteral("Startnummer Stunden:Minuten:Sekunden.Bruchteil"),
    QStringLiteral("ZZZ HH:MM:SS.TTT"),
    QString(),
    QStringLiteral("Beispiele für die Listeneingabe:"),
    QStringLiteral("101 2:34:23.123 <ENTER>"),
    QStringLiteral("102 4:45.6 <ENTER>"),
    QStringLiteral("103 3:03.78 <ENTER>"),
    QString(),
    QStringLiteral("Beispiel für die Einzeleingabe:"),
    QStringLiteral("101 <ENTER> 2:34:23.123 <ENTER>"),
    QStringLiteral("102 <ENTER> 4:45.6 <ENTER>"),
};

bool mehrAlsEinBlank(const QString& s) {
    return s > QLatin1String(" ");
}

QLabel* roterText(QWidget* parent) {
    auto* l = new QLabel(parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: red;"));
    return l;
}

} // namespace

TFrmLaufHandeingabe::TFrmLaufHandeingabe(QWidget* parent) : QDialog(parent) {
    ui::fensterKopf(this, QStringLiteral("FrmLaufHandeingabe"),
                    QStringLiteral("Laufzeiteingabe von Handzeiten"));
    resize(529, 637);

    const ui::SchliessenMenue menue = ui::schliessenMenue(
        this, nullptr, [this] { ui::befehl([this] { FensterSchliessenClick(); }, this); });
    Menue = menue.leiste;
    FensterSchliessen = menue.schliessen;

    rgEingabemodus = new QGroupBox(QStringLiteral("Eingabemodus"), this);
    rgEingabemodus->setObjectName(QStringLiteral("rgEingabemodus"));
    EingabemodusGruppe = new QButtonGroup(this);
    auto* rgLayout = new QVBoxLayout(rgEingabemodus);
    const QString modi[] = {QStringLiteral("Zeiten einzeln erfassen"),
                            QStringLiteral("Zeiten in Liste erfassen")};
    for (int i = 0; i < 2; ++i) {
        auto* r = new QRadioButton(modi[i], rgEingabemodus);
        EingabemodusGruppe->addButton(r, i);
        rgLayout->addWidget(r);
    }

    // Single entry.
    PanelEinzeleingabe = new QFrame(this);
    PanelEinzeleingabe->setObjectName(QStringLiteral("PanelEinzeleingabe"));
    Memo1 = new QPlainTextEdit(PanelEinzeleingabe);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setPlainText(Hilfetext.join(QLatin1Char('\n')));
    {
        QFont f = Memo1->font();
        f.setBold(true);
        Memo1->setFont(f);
        Memo1->setStyleSheet(QStringLiteral("QPlainTextEdit { color: red; background: transparent; }"));
    }
    edStartnummer = new QLineEdit(PanelEinzeleingabe);
    edStartnummer->setObjectName(QStringLiteral("edStartnummer"));
    edStartnummer->setMaxLength(10);
    edLaufzeit = new QLineEdit(PanelEinzeleingabe);
    edLaufzeit->setObjectName(QStringLiteral("edLaufzeit"));
    edLaufzeit->setMaxLength(laufzeiten::HandzeileMaxLaenge / 2);
    btEinzelzeit = new QPushButton(QStringLiteral("Zeit speichern"), PanelEinzeleingabe);
    btEinzelzeit->setObjectName(QStringLiteral("btEinzelzeit"));
    lbName = new QLabel(PanelEinzeleingabe);
    lbName->setObjectName(QStringLiteral("lbName"));
    lbBisher = new QLabel(PanelEinzeleingabe);
    lbBisher->setObjectName(QStringLiteral("lbBisher"));
    lbFehlermeldung = roterText(PanelEinzeleingabe);
    lbFehlermeldung->setObjectName(QStringLiteral("lbFehlermeldung"));
    auto* einzel = new QGridLayout(PanelEinzeleingabe);
    einzel->addWidget(Memo1, 0, 0, 1, 3);
    einzel->addWidget(new QLabel(QStringLiteral("Startnummer"), PanelEinzeleingabe), 1, 0);
    einzel->addWidget(new QLabel(QStringLiteral("Laufzeit"), PanelEinzeleingabe), 1, 1);
    einzel->addWidget(edStartnummer, 2, 0);
    einzel->addWidget(edLaufzeit, 2, 1);
    einzel->addWidget(btEinzelzeit, 2, 2);
    einzel->addWidget(lbName, 3, 0, 1, 3);
    einzel->addWidget(lbBisher, 4, 0, 1, 3);
    einzel->addWidget(lbFehlermeldung, 5, 0, 1, 3);
    einzel->setRowStretch(0, 1);

    // List.
    PanelListe = new QFrame(this);
    PanelListe->setObjectName(QStringLiteral("PanelListe"));
    MemoHandzeiten = new QPlainTextEdit(PanelListe);
    MemoHandzeiten->setObjectName(QStringLiteral("MemoHandzeiten"));
    MemoHandzeiten->setLineWrapMode(QPlainTextEdit::NoWrap);
    {
        QFont f = MemoHandzeiten->font();
        f.setBold(true);
        MemoHandzeiten->setFont(f);
    }
    btHandzeitenVerarbeiten =
        new QPushButton(QStringLiteral("Liste verarbeiten und Handzeiten speichern"), PanelListe);
    btHandzeitenVerarbeiten->setObjectName(QStringLiteral("btHandzeitenVerarbeiten"));
    auto* liste = new QVBoxLayout(PanelListe);
    liste->addWidget(new QLabel(QStringLiteral("Startnummern und Laufzeiten hier eingeben:"), PanelListe));
    liste->addWidget(MemoHandzeiten, 1);
    liste->addWidget(btHandzeitenVerarbeiten);

    for (QPushButton* b : {btEinzelzeit, btHandzeitenVerarbeiten})
        b->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(Menue);
    layout->addWidget(rgEingabemodus);
    layout->addWidget(PanelEinzeleingabe, 1);
    layout->addWidget(PanelListe, 1);

    connect(EingabemodusGruppe, &QButtonGroup::idClicked, this,
            [this](int) { ui::befehl([this] { EingabemodusSetzen(); }, this); });
    connect(btEinzelzeit, &QPushButton::clicked, this,
            [this] { ui::befehl([this] { btEinzelzeitClick(); }, this); });
    connect(btHandzeitenVerarbeiten, &QPushButton::clicked, this,
            [this] { ui::befehl([this] { btHandzeitenVerarbeitenClick(); }, this); });
    edStartnummer->installEventFilter(this);

    // FormCreate: single entry.
    EingabemodusWaehlen(0);
    lbFehlermeldung->hide();
}

int TFrmLaufHandeingabe::Eingabemodus() const {
    return EingabemodusGruppe->checkedId() == 1 ? 1 : 0;
}

void TFrmLaufHandeingabe::EingabemodusWaehlen(int modus) {
    EingabemodusGruppe->button(modus)->setChecked(true);
    EingabemodusSetzen();
}

void TFrmLaufHandeingabe::FormActivate() {
    lbFehlermeldung->hide();
    lbName->clear();
    lbBisher->clear();
    edLaufzeit->clear();
    edStartnummer->clear();
    EingabemodusSetzen();
}

void TFrmLaufHandeingabe::EingabemodusSetzen() {
    if (Eingabemodus() == 0) {
        PanelListe->hide();
        PanelEinzeleingabe->show();
        btEinzelzeit->setDefault(true);
        edStartnummer->setFocus();
    } else {
        PanelEinzeleingabe->hide();
        PanelListe->show();
        btEinzelzeit->setDefault(false); // Enter starts a new line in the list
        MemoHandzeiten->setFocus();
    }
}

void TFrmLaufHandeingabe::fehlerZeigen(const QString& text, QWidget* fokus) {
    lbFehlermeldung->setText(text);
    lbFehlermeldung->show();
    fokus->setFocus();
}

void TFrmLaufHandeingabe::edStartnummerExit() {
    const QString text = edStartnummer->text();
    if (!mehrAlsEinBlank(text)) return;
    const std::optional<qint64> nummer = laufzeiten::HandStartnummer(text);
    if (!nummer) {
        fehlerZeigen(QStringLiteral("Startnummer hat Tippfehler"), edStartnummer);
        return;
    }
    DM->TableKategorie->setFiltered(false);
    tbl::Table& t = *DM->TableTeilnehmer;
    t.setIndexName(QStringLiteral("LISTNAME"));
    if (*nummer > 0 && t.locate({QStringLiteral("STARTNUM")}, {QVariant(*nummer)})) {
        lbFehlermeldung->hide();
        lbName->setText(DM->TableTeilnehmerLISTNAME.asString());
        const QString bisher = DM->TableTeilnehmerLAUFZEIT.asString();
        lbBisher->setText(bisher.isEmpty() ? QString() : QStringLiteral("bisherige Laufzeit: ") + bisher);
        edLaufzeit->setFocus();
    } else {
        ui::information(
            QStringLiteral("Die Startnummer ") + text + QStringLiteral(" kann nicht gefunden werden."), this);
        // The window becomes active again when the box closes, which empties the fields and puts the
        // focus into the number field. That is done here too: not every window system activates
        // the window again, and the wrong number must not stay for the next Enter.
        FormActivate();
    }
}

void TFrmLaufHandeingabe::btEinzelzeitClick() {
    const QString nummer = edStartnummer->text();
    const QString zeit = edLaufzeit->text();
    if (!mehrAlsEinBlank(nummer)) {
        edStartnummer->setFocus();
        return;
    }
    if (!mehrAlsEinBlank(zeit)) {
        edLaufzeit->setFocus(); // leaving the number field looks the participant up
        return;
    }
    // Times captured at the finish are replaced only when the user says so.
    const std::optional<qint64> n = laufzeiten::HandStartnummer(nummer);
    tbl::Table& t = *DM->TableTeilnehmer;
    if (n && *n > 0 && t.locate({QStringLiteral("STARTNUM")}, {QVariant(*n)})) {
        const QString erfasst = laufzeiten::erfassteZeiten(*DM);
        if (!erfasst.isEmpty() &&
            !ui::confirm(
                QStringLiteral("Der Teilnehmer %1 mit der Startnummer %2 hat bereits erfasste Zeiten (%3).\r"
                               "Sollen sie durch die Handzeit %4 ersetzt werden?")
                    .arg(DM->TableTeilnehmerLISTNAME.asString(), QString::number(*n), erfasst,
                         zeit.trimmed()),
                this)) {
            edLaufzeit->setFocus();
            return;
        }
    }
    QString zeile = nummer + QLatin1Char(' ') + zeit;
    switch (laufzeiten::HandzeitVerarbeiten(*DM, zeile)) {
    case laufzeiten::Gespeichert:
        lbFehlermeldung->hide();
        lbName->clear();
        lbBisher->clear();
        edStartnummer->clear();
        edLaufzeit->clear();
        edStartnummer->setFocus();
        break;
    case laufzeiten::ZeitFehler:
        fehlerZeigen(QStringLiteral("Zeiteingabe hat Fehler"), edLaufzeit);
        break;
    case laufzeiten::NichtGefunden:
        fehlerZeigen(QStringLiteral("Startnummer nicht gefunden"), edStartnummer);
        break;
    default:
        fehlerZeigen(QStringLiteral("Startnummer hat Tippfehler"), edStartnummer);
        break;
    }
}

void TFrmLaufHandeingabe::btHandzeitenVerarbeitenClick() {
    QStringList zeilen = MemoHandzeiten->toPlainText().split(QLatin1Char('\n'));
    bool alleRichtig = false;
    {
        ui::WaitCursor warten;
        alleRichtig = laufzeiten::HandzeitListeVerarbeiten(*DM, zeilen);
    }
    if (alleRichtig)
        MemoHandzeiten->clear();
    else
        MemoHandzeiten->setPlainText(zeilen.join(QLatin1Char('\n')));
}

void TFrmLaufHandeingabe::FensterSchliessenClick() {
    close();
}

bool TFrmLaufHandeingabe::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return QDialog::event(e);
}

bool TFrmLaufHandeingabe::eventFilter(QObject* watched, QEvent* e) {
    // Leaving the number field looks the participant up; losing the focus to a message box or to
    // another window is no leaving.
    if (watched == edStartnummer && e->type() == QEvent::FocusOut) {
        const auto grund = static_cast<QFocusEvent*>(e)->reason();
        if (grund != Qt::ActiveWindowFocusReason && grund != Qt::PopupFocusReason)
            ui::befehl([this] { edStartnummerExit(); }, this);
    }
    return QDialog::eventFilter(watched, e);
}

void TFrmLaufHandeingabe::keyPressEvent(QKeyEvent* e) {
    if (ui::escUebergehen(e)) return; // Esc does not close the hand entry
    QDialog::keyPressEvent(e);
}
