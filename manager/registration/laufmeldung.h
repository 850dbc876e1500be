#pragma once
// The registration import window: reads registrations from the clipboard or a CSV file into its
// import table (anmeldeleser.h) and offers them one at a time for review. For each one it looks
// the person up in the participant table and marks an exact match; the user then creates a new
// participant (F2), writes the registration over the matched one (F3) or discards it (F4); F1 shows
// the next one. The keys reach the buttons through the key routing.
//
// Created once at start and kept for the whole run, with its import table: registrations still
// pending when the window closes are there again when it opens, until the next read replaces
// them. A read that fails (a file that cannot be opened or read) leaves the table as it was.
//
// The participant table is used as the participant window leaves it while this window is open:
// both filters off, in that window's current order. Its current record is "the current
// participant": the search makes a found person current, and F3 overwrites the current
// participant while the match mark is shown.
//
// What a table cannot store: the registration is shown as written; a character that
// Windows-1252 lacks is stored without its accent (text::fuerCp1252), and the memo lists what
// will be stored differently. The search and the match test compare what would be stored.
#include "manager/registration/anmeldeleser.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class Personensuche;
class QAction;
class QFileDialog;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TFrmLaufMeldung : public QDialog {
    Q_OBJECT
public:
    explicit TFrmLaufMeldung(QWidget* parent = nullptr);
    ~TFrmLaufMeldung() override;

    QPushButton* btReadClipboard = nullptr;
    QPushButton* btReadCSV = nullptr;
    QPlainTextEdit* Memo = nullptr;
    QPushButton* btNextMeldung = nullptr;
    QLabel* lbPersonGefunden = nullptr;
    QPushButton* btNew = nullptr;
    QPushButton* btUpdate = nullptr;
    QPushButton* btCancel = nullptr;
    QFileDialog* OpenDialog = nullptr;
    QAction* FensterSchliessen = nullptr;

    // The import table: row 0 holds the tags, every further row one registration; a row whose
    // Name is empty has been removed. It has as many rows as the last read gave registrations.
    std::vector<anmeldung::Meldung> Meldungen;
    int Anzahl = 0;  // registrations pending: the rows from 1 on whose Name is not empty
    int Aktuell = 0; // row of the registration shown; 0 when none has been shown since the read

    void btReadClipboardClick();
    void btReadCSVClick();
    void btNextMeldungClick();
    void btNewClick();
    void btUpdateClick();
    void btCancelClick();
    void PersonVergleichen();
    void MeldungEntfernen(int zeile);
    void FensterSchliessenClick();

    // The CSV read of one chosen file, as after the file dialog.
    void CsvLesen(const QString& datei);
    // The clipboard read of one text, as btReadClipboardClick does with the clipboard's text.
    void ZwischenablageLesen(const QString& text);

    // Reads the chosen file whole; throws plat::Fehler with the file's name when it cannot be
    // opened or read. Tests replace it to fail midway.
    std::function<QByteArray(const QString&)> DateiLesen;
    static QByteArray DateiEinlesen(const QString& datei);

    // True while a registration is shown (Aktuell names a row that still holds one).
    bool MeldungAngezeigt() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void uebernehmen(std::vector<anmeldung::Meldung> meldungen, const QStringList& hinweis);
    void knopfBeschriften();
    void suchen(const anmeldung::Meldung& m);
    QString gespeichert(int spalte, const QString& wert) const;

    Personensuche* m_suche = nullptr;
};

extern TFrmLaufMeldung* FrmLaufMeldung;
