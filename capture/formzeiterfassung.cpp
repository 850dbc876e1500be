#include "capture/formzeiterfassung.h"

#include "capture/formkategorie.h"
#include "capture/sound_tool.h"
#include "database/datenbankkopie.h"
#include "database/zeittext.h"
#include "platform/table/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/dateigruppe.h"
#include "platform/tone/tone.h"
#include "platform/ui/befehl.h"
#include "platform/ui/messagebox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

#include <cmath>

using namespace erfassung;

namespace {

const QString NameNichtGefunden = QStringLiteral("Name zu Startnummer nicht gefunden");

QFont fett(QFont f, int punkte) {
    f.setBold(true);
    f.setPointSize(punkte);
    return f;
}

void navy(QWidget* w) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    p.setColor(QPalette::Text, QColor(0, 0, 128));
    w->setPalette(p);
}

void tabelleOeffnen(tbl::Table& t, bool offen) {
    if (offen && !t.isOpen())
        t.open(tbl::OpenMode::ReadOnly);
    else if (!offen && t.isOpen())
        t.close();
}

} // namespace

TFormZeiterfassung::TFormZeiterfassung(QWidget* parent, std::function<DatumZeit()> uhr)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {
    Uhr = uhr ? std::move(uhr) : std::function<DatumZeit()>([] { return erfassung::jetzt(); });
    SpeichernDialog = [this] {
        QFileDialog d(this, QString(), Verzeichnis, QStringLiteral("Textfile (*.txt)"));
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setDefaultSuffix(QStringLiteral("txt"));
        // The export refuses an existing name itself, with its own text.
        d.setOption(QFileDialog::DontConfirmOverwrite);
        return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first()
                                                                             : QString();
    };
    OeffnenDialog = [this] {
        QFileDialog d(this, QString(), Verzeichnis, QStringLiteral("Tabelle (*.dbf *.DBF)"));
        d.setAcceptMode(QFileDialog::AcceptOpen);
        d.setFileMode(QFileDialog::ExistingFile);
        d.setDefaultSuffix(QStringLiteral("dbf"));
        return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first()
                                                                             : QString();
    };
    bauen();
    m_ton = std::make_unique<port::Player>();
    // The dialog exists before the start-up runs: a start-up error box runs the event loop, and the
    // take-over timer, already running, reads the dialog's flags on its first tick.
    FormKategorie = new TFormKategorie(this);
    FormCreate();
}

TFormZeiterfassung::~TFormZeiterfassung() {
    // The player reports through the handler: its thread has ended when this returns.
    m_ton.reset();
    port::setErrorHandler(nullptr);
}

void TFormZeiterfassung::bauen() {
    setWindowTitle(QStringLiteral("Kembrosa"));
    setObjectName(QStringLiteral("FormZeiterfassung"));
    menueBauen();

    auto* mitte = new QWidget(this);
    setCentralWidget(mitte);
    const QFont basis = font();
    startBauen(mitte, basis);
    einlaufBauen(mitte, basis);
    teilnehmerBauen(mitte, basis);
    fussBauen(mitte, basis);
    wartenBauen(mitte, basis);

    setFixedSize(1000, 751);
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());

    TimerStartuebernahme = new QTimer(this);
    TimerStartuebernahme->setInterval(1000);

    TableTeilnehmer = new tbl::Table(this);
    TableKategorien = new tbl::Table(this);

    befehleVerbinden();
}

void TFormZeiterfassung::menueBauen() {
    auto* datei = menuBar()->addMenu(QStringLiteral("Datei"));
    DateiDBaktualisieren = datei->addAction(QStringLiteral("Datenbank aktualisieren"));
    DateiBeenden = datei->addAction(QStringLiteral("Programm beenden"));
    connect(DateiDBaktualisieren, &QAction::triggered, this,
            [this] { ui::befehl([this] { DateiDBaktualisierenClick(); }, this); });
    connect(DateiBeenden, &QAction::triggered, this,
            [this] { ui::befehl([this] { DateiBeendenClick(); }, this); });
}

// The top: the start button, the start time and its category, the version and the warning that
// a finish could not be written.
void TFormZeiterfassung::startBauen(QWidget* mitte, const QFont& basis) {
    btStart = new QPushButton(QStringLiteral("&Start"), mitte);
    btStart->setGeometry(16, 12, 150, 56);
    btStart->setFont(fett(basis, 16));

    auto* lbStartzeit = new QLabel(QStringLiteral("Startzeit"), mitte);
    lbStartzeit->setGeometry(190, 10, 160, 20);
    edStartzeit = new QLineEdit(mitte);
    edStartzeit->setGeometry(190, 32, 170, 32);
    auto* lbFuer = new QLabel(QStringLiteral("für"), mitte);
    lbFuer->setGeometry(380, 10, 100, 20);
    edKategorie = new QLineEdit(mitte);
    edKategorie->setGeometry(380, 32, 430, 32);
    for (QLineEdit* e : {edStartzeit, edKategorie}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setFont(fett(basis, 12));
        navy(e);
    }

    lbVersion = new QLabel(QStringLiteral("Version 3.1.0"), mitte);
    lbVersion->setGeometry(830, 10, 154, 20);
    lbVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    navy(lbVersion);

    lbSchreibwarnung = new QLabel(mitte);
    lbSchreibwarnung->setGeometry(16, 74, 968, 52);
    lbSchreibwarnung->setWordWrap(true);
    lbSchreibwarnung->setAlignment(Qt::AlignCenter);
    lbSchreibwarnung->setFont(fett(basis, 10));
    lbSchreibwarnung->setStyleSheet(
        QStringLiteral("QLabel { background: #d00000; color: white; padding: 4px; }"));
    lbSchreibwarnung->hide();
    lbSchreibwarnung->installEventFilter(this);
}

// The left column: the number box and the finish button, the last finish's scratch fields and the
// history of the finishes.
void TFormZeiterfassung::einlaufBauen(QWidget* mitte, const QFont& basis) {
    edStartnummer = new QLineEdit(mitte);
    edStartnummer->setGeometry(16, 134, 230, 60);
    edStartnummer->setFont(fett(basis, 26));
    btEinlauf = new QPushButton(QStringLiteral("&Einlauf"), mitte);
    btEinlauf->setGeometry(262, 134, 218, 60);
    btEinlauf->setFont(fett(basis, 16));
    btEinlauf->setDefault(true);

    auto* lbEinlaufzeit = new QLabel(QStringLiteral("Einlaufzeit"), mitte);
    lbEinlaufzeit->setGeometry(16, 200, 80, 20);
    edEinlaufzeit = new QLineEdit(mitte);
    edEinlaufzeit->setGeometry(96, 200, 120, 22);
    auto* lbSNummer = new QLabel(QStringLiteral("Startnummer"), mitte);
    lbSNummer->setGeometry(232, 200, 90, 20);
    edSNummer = new QLineEdit(mitte);
    edSNummer->setGeometry(322, 200, 80, 22);
    // Scratch fields of the last finish: hidden in normal use.
    for (QWidget* w : std::initializer_list<QWidget*>{lbEinlaufzeit, edEinlaufzeit, lbSNummer, edSNummer})
        w->hide();
    edEinlaufzeit->setReadOnly(true);
    edSNummer->setReadOnly(true);

    MemoHistory = new QPlainTextEdit(mitte);
    MemoHistory->setGeometry(16, 206, 464, 420);
    MemoHistory->setReadOnly(true);
    MemoHistory->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoHistory->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoHistory->setFocusPolicy(Qt::ClickFocus);
    MemoHistory->setFont(fett(basis, 10));
    navy(MemoHistory);
}

// The right column: the database switch and the participant of the number typed.
void TFormZeiterfassung::teilnehmerBauen(QWidget* mitte, const QFont& basis) {
    cbActivateDatabase = new QCheckBox(QStringLiteral("Datenbank aktivieren"), mitte);
    cbActivateDatabase->setGeometry(500, 134, 220, 24);
    lbTeilnehmerzahl = new QLabel(mitte);
    lbTeilnehmerzahl->setGeometry(730, 134, 254, 24);
    lbTeilnehmerzahl->hide();

    lbName = new QLabel(mitte);
    lbName->setGeometry(500, 170, 484, 32);
    lbName->setFont(fett(basis, 15));
    lbClub = new QLabel(mitte);
    lbClub->setGeometry(500, 206, 484, 28);
    lbClub->setFont(fett(basis, 13));
    lbKategorie = new QLabel(mitte);
    lbKategorie->setGeometry(500, 238, 484, 28);
    lbKategorie->setFont(fett(basis, 13));
    lbLaufzeit = new QLabel(mitte);
    lbLaufzeit->setGeometry(500, 272, 484, 32);
    lbLaufzeit->setFont(fett(basis, 15));
    for (QLabel* l : {lbName, lbClub, lbKategorie, lbLaufzeit})
        navy(l);

    MemoTeilnehmer = new QPlainTextEdit(mitte);
    MemoTeilnehmer->setGeometry(500, 312, 484, 314);
    MemoTeilnehmer->setReadOnly(true);
    MemoTeilnehmer->setFocusPolicy(Qt::ClickFocus);
    MemoTeilnehmer->setFont(fett(basis, 11));
    {
        QPalette p = MemoTeilnehmer->palette();
        p.setColor(QPalette::Base, QColor(192, 192, 192));
        p.setColor(QPalette::Text, QColor(0, 0, 255));
        MemoTeilnehmer->setPalette(p);
    }
}

// The bottom row: the export, its file name, the tone and the emptying of the store.
void TFormZeiterfassung::fussBauen(QWidget* mitte, const QFont& basis) {
    btZeitenSpeichern = new QPushButton(QStringLiteral("&Zeiten exportieren"), mitte);
    btZeitenSpeichern->setGeometry(16, 646, 180, 36);
    lbZeitfileSave = new QLabel(QStringLiteral("Filename"), mitte);
    lbZeitfileSave->setGeometry(206, 640, 316, 48);
    lbZeitfileSave->setWordWrap(true);
    cbSignal = new QCheckBox(QStringLiteral("akkustisches Signal bei Zieleinlauf"), mitte);
    cbSignal->setGeometry(530, 640, 276, 24);
    cbSignal->setChecked(true);
    lbTonhinweis = new QLabel(mitte);
    lbTonhinweis->setGeometry(530, 664, 276, 34);
    lbTonhinweis->setWordWrap(true);
    {
        QFont klein = basis;
        klein.setPointSizeF(basis.pointSizeF() * 0.85);
        lbTonhinweis->setFont(klein);
        QPalette p = lbTonhinweis->palette();
        p.setColor(QPalette::WindowText, QColor(96, 96, 96));
        lbTonhinweis->setPalette(p);
    }
    lbTonhinweis->hide();
    btSpeicherInitialisieren = new QPushButton(QStringLiteral("Speicher &initialisieren"), mitte);
    btSpeicherInitialisieren->setGeometry(814, 646, 170, 36);
}

void TFormZeiterfassung::wartenBauen(QWidget* mitte, const QFont& basis) {
    PanelWarten = new QLabel(QStringLiteral("Daten werden kopiert bitte warten..."), mitte);
    PanelWarten->setGeometry(300, 300, 400, 90);
    PanelWarten->setAlignment(Qt::AlignCenter);
    PanelWarten->setFont(fett(basis, 13));
    PanelWarten->setAutoFillBackground(true);
    PanelWarten->setFrameShape(QFrame::Panel);
    PanelWarten->setFrameShadow(QFrame::Raised);
    {
        QPalette p = PanelWarten->palette();
        p.setColor(QPalette::Window, QColor(255, 0, 255));
        PanelWarten->setPalette(p);
    }
    PanelWarten->hide();
}

void TFormZeiterfassung::befehleVerbinden() {
    connect(btStart, &QPushButton::clicked, this, [this] { ui::befehl([this] { btStartClick(); }, this); });
    connect(btEinlauf, &QPushButton::clicked, this,
            [this] { ui::befehl([this] { btEinlaufClick(); }, this); });
    connect(btZeitenSpeichern, &QPushButton::clicked, this,
            [this] { ui::befehl([this] { btZeitenSpeichernClick(); }, this); });
    connect(btSpeicherInitialisieren, &QPushButton::clicked, this,
            [this] { ui::befehl([this] { btSpeicherInitialisierenClick(); }, this); });
    connect(cbActivateDatabase, &QCheckBox::toggled, this,
            [this] { ui::befehl([this] { cbActivateDatabaseClick(); }, this); });
    connect(edStartnummer, &QLineEdit::textChanged, this,
            [this] { ui::befehl([this] { edStartnummerChange(); }, this); });
    connect(TimerStartuebernahme, &QTimer::timeout, this,
            [this] { ui::befehl([this] { TimerStartuebernahmeTimer(); }, this); });
    // Enter anywhere in the main window is the finish, as for a default button; only a button that
    // has the focus (Start after the emptying, the export after a cancelled dialog) takes Enter for
    // itself, so a habitual Enter there writes no finish without a number.
    connect(edStartnummer, &QLineEdit::returnPressed, btEinlauf, &QPushButton::click);
    for (const auto taste : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* kurz = new QShortcut(QKeySequence(taste), this);
        kurz->setContext(Qt::WindowShortcut);
        connect(kurz, &QShortcut::activated, this, [this] {
            auto* knopf = qobject_cast<QPushButton*>(focusWidget());
            (knopf ? knopf : btEinlauf)->click();
        });
    }
}

void TFormZeiterfassung::FormCreate() {
    Trennzeichen = Zeitspeicher::Trennzeichen;
    Verzeichnis = QDir::currentPath();
    for (QLabel* l : {lbName, lbClub, lbKategorie, lbZeitfileSave, lbLaufzeit})
        l->clear();
    MemoTeilnehmer->clear();
    historieLeeren();
    TeilnehmerGefunden = false;
    m_speicher = std::make_unique<Zeitspeicher>(Verzeichnis);
    LaufzeitenName = m_speicher->Laufzeiten().pfad();
    TableTeilnehmer->setFileName(QDir(Verzeichnis).filePath(QStringLiteral("Teilnehmer.DBF")));
    TableKategorien->setFileName(QDir(Verzeichnis).filePath(QStringLiteral("Kategorien.DBF")));
    StartzeitenName = m_speicher->Startzeiten().pfad();
    const QStringList fehler = m_speicher->starten(Uhr());
    TimerStartuebernahme->start();

    // A missing sound device must not stop the station nor interrupt a race with a box: the tone
    // is switched off and a quiet note says why.
    // The player reports on its own thread: the note is set on this one. The handler never touches
    // the window there, which may be going down meanwhile: it queues the call on the application,
    // and the guarded pointer is looked at on this thread, where the window is destroyed.
    port::setErrorHandler([fenster = QPointer<TFormZeiterfassung>(this)](const std::string& grund) {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [fenster, g = QString::fromStdString(grund)] {
                    if (fenster) fenster->tonAusschalten(g);
                },
                Qt::QueuedConnection);
    });
    std::string grund;
    if (cbSignal->isChecked() && !port::deviceAvailable(&grund))
        tonAusschalten(QString::fromStdString(grund));

    schreibwarnungAktualisieren();
    if (!fehler.isEmpty()) ui::error(fehler.join(QStringLiteral("\r")), this);
}

void TFormZeiterfassung::tonAusschalten(const QString& grund) {
    cbSignal->setChecked(false);
    lbTonhinweis->setText(QStringLiteral("Kein Tonausgabegerät: akustisches Signal ausgeschaltet."));
    lbTonhinweis->setToolTip(grund);
    lbTonhinweis->show();
    m_tonHinweisGezeigt = true;
}

void TFormZeiterfassung::schreibwarnungAktualisieren() {
    const int n = m_speicher->wartend();
    const int ungesichert = m_speicher->ungesichert();
    if (m_beendenBox) {
        // The question on closing follows the count; once every line is on disk, closing loses nothing.
        if (ungesichert == 0)
            m_beendenBox->done(QMessageBox::Yes);
        else
            m_beendenBox->setText(beendenFrage());
    }
    QStringList teile;
    if (n > 0)
        teile.append(QStringLiteral("ACHTUNG: %1 Zeile(n) noch NICHT gespeichert! Programm nicht beenden!\n"
                                    "%2 - bleibt im Speicher, neuer Versuch jede Sekunde.")
                         .arg(n)
                         .arg(m_speicher->schreibFehler()));
    const QString vorfaelle = m_speicher->vorfaelle();
    if (!vorfaelle.isEmpty())
        teile.append(vorfaelle +
                     (ungesichert == 0 ? QStringLiteral(" (Zum Ausblenden anklicken.)") : QString()));
    if (teile.isEmpty()) {
        lbSchreibwarnung->hide();
        return;
    }
    const QString text = teile.join(QLatin1Char('\n'));
    if (lbSchreibwarnung->text() != text) {
        lbSchreibwarnung->setText(text);
        // The bar has room for three lines above the number field, which it must not cover. A
        // longer text (both files changed, with the reasons) gets a smaller font, not a cut end.
        const QRect platz = lbSchreibwarnung->contentsRect(); // inside the padding
        QFont schrift = lbSchreibwarnung->font();
        for (int punkte = 10; punkte >= 7; --punkte) {
            schrift.setPointSize(punkte);
            if (QFontMetrics(schrift)
                    .boundingRect(platz, Qt::TextWordWrap | Qt::AlignCenter, text)
                    .height() <= platz.height())
                break;
        }
        lbSchreibwarnung->setFont(schrift);
        lbSchreibwarnung->setToolTip(text);
    }
    lbSchreibwarnung->show();
    lbSchreibwarnung->raise();
}

bool TFormZeiterfassung::eventFilter(QObject* o, QEvent* e) {
    // A click takes the note of a file changed from outside away once nothing waits any more.
    if (o == lbSchreibwarnung && e->type() == QEvent::MouseButtonRelease && m_speicher &&
        m_speicher->ungesichert() == 0) {
        m_speicher->vorfaelleQuittieren();
        schreibwarnungAktualisieren();
        return true;
    }
    return QMainWindow::eventFilter(o, e);
}

void TFormZeiterfassung::historieZeile(const QString& zeile) {
    MemoHistory->appendPlainText(zeile);
    ++m_historieZeilen;
}

void TFormZeiterfassung::historieLeeren() {
    MemoHistory->clear();
    m_historieZeilen = 0;
}

QStringList TFormZeiterfassung::Historie() const {
    if (m_historieZeilen == 0) return {};
    return MemoHistory->toPlainText().split(QLatin1Char('\n'));
}

void TFormZeiterfassung::wartenZeigen() {
    PanelWarten->show();
    PanelWarten->raise();
    QApplication::processEvents();
}

// ---------------------------------------------------------------------------------------------
// Start signals

void TFormZeiterfassung::btStartClick() {
    if (FormKategorie->DialogAktiv) return;
    // An input confirmed but not yet taken over by the timer is written now, before the new signal
    // replaces the start time: a quick second Start never loses the first signal.
    if (FormKategorie->EingabeFertig) eingabeUebernehmen();
    StartsignalZeit = Uhr();
    FormKategorie->edKategorieStart->clear();
    FormKategorie->edStartnummerStart->clear();
    FormKategorie->adjustSize();
    FormKategorie->move(frameGeometry().center() - FormKategorie->rect().center());
    FormKategorie->show();
    FormKategorie->raise();
    FormKategorie->activateWindow();
    FormKategorie->edStartnummerStart->setFocus();
}

void TFormZeiterfassung::TimerStartuebernahmeTimer() {
    // A time file deleted or replaced from outside is noticed within a second and written back;
    // lines the disk refused are tried again every second until they are on disk.
    m_speicher->pruefen();
    if (m_speicher->wartend() > 0) m_speicher->nachholen();
    schreibwarnungAktualisieren();
    if (FormKategorie->DialogAktiv || !FormKategorie->EingabeFertig) return;
    eingabeUebernehmen();
}

void TFormZeiterfassung::eingabeUebernehmen() {
    const DatumZeit t = StartsignalZeit;
    // Cleared first: should anything below throw, the same input is not taken over once a second.
    FormKategorie->EingabeFertig = false;
    edKategorie->clear();
    const QString l = FormKategorie->edKategorieStart->text().remove(QLatin1Char(' '));
    const QString n = FormKategorie->edStartnummerStart->text().remove(QLatin1Char(' '));
    m_speicher->startsignalUebernehmen(t, l, n);
    if (!l.isEmpty() && l != Zeitspeicher::Ungueltig) {
        edStartzeit->setText(zeitText(t));
        edKategorie->setText(QStringLiteral("Kat: ") + l + QStringLiteral("  "));
    }
    if (!n.isEmpty() && n != Zeitspeicher::Ungueltig) {
        edStartzeit->setText(zeitText(t));
        edKategorie->setText(edKategorie->text() + QStringLiteral("Num: ") + n);
    }
    schreibwarnungAktualisieren();
    edStartnummer->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Finish

void TFormZeiterfassung::btEinlaufClick() {
    // The finish time comes first; nothing before it waits for the tone or the disk, and the tone
    // plays on its own thread, so the next finish's time does not wait for it either.
    const DatumZeit f = Uhr();
    edSNummer->clear();
    edSNummer->setText(nummerText(edStartnummer->text()));
    edEinlaufzeit->setText(zeitText(f));
    // The line is on disk (or kept for the retry, with the warning shown) before the tone confirms it.
    m_speicher->einlaufSchreiben(edSNummer->text(), f);
    schreibwarnungAktualisieren();
    if (cbSignal->isChecked()) TonAnstossen(*m_ton, 1000, 100, 50);

    if (m_historieZeilen > 1000) historieLeeren();
    const QString nummer = edSNummer->text();
    if (nummer.isEmpty() || nummer == QLatin1String("0")) {
        for (QLabel* l : {lbName, lbClub, lbKategorie, lbLaufzeit})
            l->clear();
        historieZeile(QStringLiteral("Nr: xxx   Einlaufzeit: ") + edEinlaufzeit->text() +
                      QStringLiteral("  (Tageszeit)"));
    } else {
        const int n = ganzzahl(nummer).value_or(0);
        const DatumZeit s = m_speicher->startFuer(n, TeilnehmerGefunden ? m_teilnehmerKategorie : QString());
        if (s > 0)
            lbLaufzeit->setText(QStringLiteral("Laufzeit = ") + laufzeitText(f - s));
        else
            lbLaufzeit->setText(QStringLiteral("Startzeit nicht gefunden"));
        if (TeilnehmerGefunden) {
            historieZeile(QStringLiteral("Nr: ") + nummer + QStringLiteral("   ") + lbName->text() +
                          QStringLiteral(",  ") + lbClub->text());
            historieZeile(lbLaufzeit->text() + QStringLiteral("   ") + lbKategorie->text());
        } else if (s > 0) {
            historieZeile(QStringLiteral("Nr: ") + nummer + QStringLiteral("     ") + lbLaufzeit->text());
        } else {
            historieZeile(QStringLiteral("Nr: ") + nummer + QStringLiteral("   Einlaufzeit: ") +
                          edEinlaufzeit->text() + QStringLiteral("  (Tageszeit)"));
        }
    }
    if (cbActivateDatabase->isChecked()) historieZeile(QString());
    edStartnummer->clear();
    edStartnummer->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Export and emptying

void TFormZeiterfassung::btZeitenSpeichernClick() {
    const QString ziel = SpeichernDialog();
    if (ziel.isEmpty() || !QFileInfo::exists(LaufzeitenName)) return;
    if (QFileInfo::exists(ziel)) {
        lbZeitfileSave->setText(
            QStringLiteral("Die Zeitdaten wurden nicht gespeichert. Wählen Sie einen neuen Filenamen."));
        return;
    }
    wartenZeigen();
    const Zeitspeicher::Ergebnis e = m_speicher->exportieren(ziel, Uhr());
    PanelWarten->hide();
    schreibwarnungAktualisieren();
    if (!e.ok) {
        ui::error(e.fehler, this);
        return;
    }
    lbZeitfileSave->setText(QDir::toNativeSeparators(QFileInfo(ziel).absoluteFilePath()));
    historieLeeren();
    edStartnummer->setFocus();
}

void TFormZeiterfassung::btSpeicherInitialisierenClick() {
    if (!ui::confirm(QStringLiteral("Haben Sie die aktuellen Zeiten gespeichert?"), this)) return;
    if (!ui::confirm(QStringLiteral("Alle Zeiten im Speicher werden gelöscht!"), this)) return;
    const Zeitspeicher::Ergebnis e = m_speicher->initialisieren(Uhr());
    schreibwarnungAktualisieren();
    if (!e.ok) {
        ui::error(e.fehler, this);
        return;
    }
    for (QLineEdit* l : {edStartzeit, edKategorie, edEinlaufzeit, edSNummer, edStartnummer})
        l->clear();
    lbZeitfileSave->clear();
    historieLeeren();
    btStart->setFocus();
    if (!e.backup.isEmpty())
        ui::information(QStringLiteral("Die nicht exportierten Zeiten wurden vorher in\r%1\rgesichert.")
                            .arg(QDir::toNativeSeparators(e.backup)),
                        this);
}

// ---------------------------------------------------------------------------------------------
// Participant display

void TFormZeiterfassung::cbActivateDatabaseClick() {
    lbTeilnehmerzahl->hide();
    const bool an = cbActivateDatabase->isChecked();
    // A replacement of the tables that could not even put the old files back (its failure was
    // shown) leaves its marker: settled first, and while it stays pending the tables stay closed
    // rather than show records with another copy's memos.
    bool offen = false;
    if (an && !TableTeilnehmer->isOpen()) {
        ui::zeigen(text::gruppenAbschliessen(Verzeichnis), this);
        offen = !text::offeneGruppendateien(Verzeichnis).isEmpty();
    }
    QString oeffnungsfehler;
    try {
        tabelleOeffnen(*TableTeilnehmer, an && !offen);
        tabelleOeffnen(*TableKategorien, an);
    } catch (const tbl::TableError& e) {
        oeffnungsfehler = e.message();
    }
    for (QLabel* l : {lbName, lbClub, lbKategorie, lbLaufzeit})
        l->clear();
    MemoTeilnehmer->clear();
    TeilnehmerGefunden = false;
    m_teilnehmerKategorie.clear();
    if (cbActivateDatabase->isChecked() != TableTeilnehmer->isOpen()) {
        ui::warning(QStringLiteral("Tabelle Teilnehmer nicht vorhanden oder Versionsproblem"), this);
        cbActivateDatabase->setChecked(false); // runs this again and closes both tables
    }
    if (cbActivateDatabase->isChecked() != TableKategorien->isOpen())
        ui::warning(QStringLiteral("Tabelle Kategorien nicht vorhanden oder Versionsproblem"), this);
    if (QFileInfo::exists(LaufzeitenName)) edStartnummer->setFocus();
    if (!oeffnungsfehler.isEmpty()) {
        ui::error(oeffnungsfehler, this);
        return;
    }
    if (TableTeilnehmer->isOpen()) {
        const int spalte = TableTeilnehmer->fieldIndex(QStringLiteral("STARTNUM"));
        int anzahl = 0;
        for (const tbl::Bookmark b : TableTeilnehmer->visibleRecords())
            if (std::llround(TableTeilnehmer->recordValue(b, spalte).toDouble()) > 0) ++anzahl;
        lbTeilnehmerzahl->setText(QString::number(anzahl) + QStringLiteral(" Teilnehmer"));
        lbTeilnehmerzahl->show();
    }
}

QString TFormZeiterfassung::kategorieName(const QString& code) {
    const int codeSpalte = TableKategorien->fieldIndex(QStringLiteral("CODE"));
    const int nameSpalte = TableKategorien->fieldIndex(QStringLiteral("KATEGORIE"));
    const QString gesucht = code.trimmed();
    for (const tbl::Bookmark b : TableKategorien->visibleRecords())
        if (TableKategorien->recordValue(b, codeSpalte)
                .toString()
                .trimmed()
                .compare(gesucht, Qt::CaseInsensitive) == 0)
            return TableKategorien->recordValue(b, nameSpalte).toString().trimmed();
    return QString();
}

void TFormZeiterfassung::edStartnummerChange() {
    int n = ganzzahl(edStartnummer->text()).value_or(0);
    if (n >= 100000) {
        edStartnummer->clear(); // runs this lookup again with the empty field
        n = 0;
    }
    if (edStartnummer->text().isEmpty() || !TableTeilnehmer->isOpen()) {
        TeilnehmerGefunden = false;
        return;
    }
    const bool gefunden =
        n > 0 && TableTeilnehmer->locate({QStringLiteral("STARTNUM")}, {QVariant(static_cast<double>(n))});
    if (gefunden) {
        TeilnehmerGefunden = true;
        edEinlaufzeit->clear();
        edSNummer->clear();
        lbName->setText(TableTeilnehmer->field(QStringLiteral("LISTNAME")).asString() +
                        QStringLiteral(",  Jg") +
                        TableTeilnehmer->field(QStringLiteral("JAHRGANG")).asString());
        lbClub->setText(TableTeilnehmer->field(QStringLiteral("VEREIN")).asString());
        m_teilnehmerKategorie = TableTeilnehmer->field(QStringLiteral("KATEGORIE")).asString().trimmed();
        if (TableKategorien->isOpen()) lbKategorie->setText(kategorieName(m_teilnehmerKategorie));
        lbLaufzeit->clear();
        MemoTeilnehmer->setPlainText(TableTeilnehmer->field(QStringLiteral("MEMO1")).asString());
    } else {
        TeilnehmerGefunden = false;
        m_teilnehmerKategorie.clear();
        lbName->setText(NameNichtGefunden);
        for (QLabel* l : {lbClub, lbKategorie, lbLaufzeit})
            l->clear();
        MemoTeilnehmer->clear();
    }
}

// ---------------------------------------------------------------------------------------------
// Table replacement

void TFormZeiterfassung::DateiDBaktualisierenClick() {
    const bool warAktiv = cbActivateDatabase->isChecked();
    if (warAktiv) cbActivateDatabase->setChecked(false);
    const QString gewaehlt = OeffnenDialog();
    if (!gewaehlt.isEmpty()) {
        // Which files go is decided by the chosen file's name; the tables are closed meanwhile.
        wartenZeigen();
        const plat::Meldungen meldungen = datenbankkopie::ersetzen(gewaehlt, Verzeichnis);
        PanelWarten->hide();
        ui::zeigen(meldungen, this);
    }
    if (warAktiv) cbActivateDatabase->setChecked(true);
}

// ---------------------------------------------------------------------------------------------
// Window

void TFormZeiterfassung::FormActivate() {
    PanelWarten->hide();
    if (QFileInfo::exists(LaufzeitenName)) edStartnummer->setFocus();
}

void TFormZeiterfassung::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
    QMainWindow::changeEvent(e);
}

QString TFormZeiterfassung::beendenFrage() const {
    return QStringLiteral(
               "%1 Zeile(n) konnten noch nicht gespeichert werden und gehen beim Beenden verloren:\n"
               "%2\nTrotzdem beenden?")
        .arg(m_speicher->ungesichert())
        .arg(m_speicher->schreibFehler());
}

bool TFormZeiterfassung::trotzdemBeenden() {
    // The take-over timer keeps retrying while the question is open (schreibwarnungAktualisieren
    // updates or closes it), so the box is held here rather than in a blocking helper.
    QMessageBox box(QMessageBox::Warning, ui::caption(ui::Kind::Warning), beendenFrage(),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("BeendenBox"));
    box.setTextFormat(Qt::PlainText);
    // Enter is the finish key at this station: a habitual Enter must not throw lines away.
    box.setDefaultButton(QMessageBox::No);
    m_beendenBox = &box;
    const int antwort = box.exec();
    m_beendenBox = nullptr;
    return antwort == QMessageBox::Yes || m_speicher->ungesichert() == 0;
}

void TFormZeiterfassung::DateiBeendenClick() {
    close();
}

void TFormZeiterfassung::closeEvent(QCloseEvent* e) {
    // A start signal still in the dialog, or confirmed and not yet taken over, is written first.
    if (FormKategorie->isVisible()) FormKategorie->done(QDialog::Accepted);
    if (FormKategorie->EingabeFertig) eingabeUebernehmen();
    m_speicher->pruefen();
    if (m_speicher->wartend() > 0) m_speicher->nachholen();
    // Asked also when nothing waits but a file deleted from outside could not be written back:
    // its lines are then in memory only.
    if (m_speicher->ungesichert() > 0) {
        schreibwarnungAktualisieren();
        if (!trotzdemBeenden()) {
            e->ignore();
            return;
        }
    }
    TimerStartuebernahme->stop();
    m_speicher->Laufzeiten().schliessen();
    m_speicher->Startzeiten().schliessen();
    e->accept();
}

std::unique_ptr<TFormZeiterfassung> stationOeffnen() {
    auto sperre = std::make_unique<Stationssperre>();
    switch (sperre->sperren(QDir::currentPath())) {
    case Stationssperre::Ergebnis::Gesperrt:
        // Only the station that holds its directory settles what a killed export or table
        // replacement of an earlier run left there.
        ui::zeigen(startAufraeumen(QDir::currentPath()));
        break;
    case Stationssperre::Ergebnis::Belegt:
        ui::error(sperre->meldung());
        return nullptr;
    case Stationssperre::Ergebnis::NichtMoeglich:
        ui::warning(sperre->meldung());
        break;
    }
    auto fenster = std::make_unique<TFormZeiterfassung>();
    fenster->sperreUebernehmen(std::move(sperre));
    return fenster;
}
