#pragma once
// The capture station's main window: start signals, finishes with the run-time display and the
// history, the export, the emptying, the participant display from the copied tables and their
// replacement. What is captured lives in the Zeitspeicher; this window shows it and drives it.
#include "capture/stationssperre.h"
#include "capture/zeitspeicher.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class TFormKategorie;

namespace tbl {
class Table;
}
namespace port {
class Player;
}

class TFormZeiterfassung : public QMainWindow {
    Q_OBJECT
public:
    // uhr: where the time of every signal and finish comes from (the system clock unless given).
    explicit TFormZeiterfassung(QWidget* parent = nullptr, std::function<erfassung::DatumZeit()> uhr = {});
    ~TFormZeiterfassung() override;

    // Fields kept for the run.
    QString Verzeichnis;
    QString Trennzeichen;
    QString LaufzeitenName;
    QString StartzeitenName;
    bool TeilnehmerGefunden = false;
    erfassung::DatumZeit StartsignalZeit = 0;

    erfassung::Zeitspeicher& Speicher() { return *m_speicher; }
    TFormKategorie* FormKategorie = nullptr;

    // Controls, by their names.
    QPushButton* btStart = nullptr;
    QLineEdit* edStartzeit = nullptr;
    QLineEdit* edKategorie = nullptr;
    QLineEdit* edStartnummer = nullptr;
    QPushButton* btEinlauf = nullptr;
    QLineEdit* edEinlaufzeit = nullptr;
    QLineEdit* edSNummer = nullptr;
    QPlainTextEdit* MemoHistory = nullptr;
    QCheckBox* cbActivateDatabase = nullptr;
    QLabel* lbTeilnehmerzahl = nullptr;
    QLabel* lbName = nullptr;
    QLabel* lbClub = nullptr;
    QLabel* lbKategorie = nullptr;
    QLabel* lbLaufzeit = nullptr;
    QPlainTextEdit* MemoTeilnehmer = nullptr;
    QLabel* PanelWarten = nullptr;
    QPushButton* btZeitenSpeichern = nullptr;
    QLabel* lbZeitfileSave = nullptr;
    QCheckBox* cbSignal = nullptr;
    QPushButton* btSpeicherInitialisieren = nullptr;
    QLabel* lbVersion = nullptr;
    // Red while lines wait in memory because the disk refused them, and after a time file was
    // deleted or replaced from outside (until the operator clicks it away).
    QLabel* lbSchreibwarnung = nullptr;
    // The one quiet note when the tone had to be switched off.
    QLabel* lbTonhinweis = nullptr;
    QAction* DateiDBaktualisieren = nullptr;
    QAction* DateiBeenden = nullptr;
    QTimer* TimerStartuebernahme = nullptr;
    tbl::Table* TableTeilnehmer = nullptr;
    tbl::Table* TableKategorien = nullptr;

    // Where the clock and the file dialogs come from; tests replace them.
    std::function<erfassung::DatumZeit()> Uhr;
    std::function<QString()> SpeichernDialog; // the export's target, "" when cancelled
    std::function<QString()> OeffnenDialog;   // a table file of the replacement, "" when cancelled

    // Commands.
    void btStartClick();
    void btEinlaufClick();
    void btZeitenSpeichernClick();
    void btSpeicherInitialisierenClick();
    void TimerStartuebernahmeTimer();
    void cbActivateDatabaseClick();
    void edStartnummerChange();
    void DateiDBaktualisierenClick();
    void DateiBeendenClick();

    // The lines of the history as the operator sees them.
    QStringList Historie() const;

    // The directory's lock, held from before the start-up until the window is gone.
    void sperreUebernehmen(std::unique_ptr<erfassung::Stationssperre> sperre) {
        m_sperre = std::move(sperre);
    }
    // Where the finish tones play, off this thread.
    port::Player& Tonspieler() { return *m_ton; }

protected:
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void FormCreate();
    void FormActivate();
    void bauen(); // the window, piece by piece:
    void menueBauen();
    void startBauen(QWidget* mitte, const QFont& basis);
    void einlaufBauen(QWidget* mitte, const QFont& basis);
    void teilnehmerBauen(QWidget* mitte, const QFont& basis);
    void fussBauen(QWidget* mitte, const QFont& basis);
    void wartenBauen(QWidget* mitte, const QFont& basis);
    void befehleVerbinden();
    void eingabeUebernehmen();
    void historieZeile(const QString& zeile);
    void historieLeeren();
    void schreibwarnungAktualisieren();
    QString beendenFrage() const;
    bool trotzdemBeenden();
    void tonAusschalten(const QString& grund);
    void wartenZeigen();
    QString kategorieName(const QString& code);

    std::unique_ptr<erfassung::Stationssperre> m_sperre;
    std::unique_ptr<erfassung::Zeitspeicher> m_speicher;
    std::unique_ptr<port::Player> m_ton;
    // The question on closing while lines wait; it follows their count while open.
    QPointer<QMessageBox> m_beendenBox;
    int m_historieZeilen = 0;
    QString m_teilnehmerKategorie; // KATEGORIE of the participant found by the lookup
    bool m_tonHinweisGezeigt = false;
};

// The program's start in the current directory: one station per data directory. Returns the main
// window, which holds the directory's lock for its life; nullptr after the German error box when
// another station runs there already, before any file was touched.
std::unique_ptr<TFormZeiterfassung> stationOeffnen();
