#pragma once
// The category selection dialog that every category-wise command shares: one check box per
// category, ticked as its DRUCKEN flag stands, in two columns; the ticks go back into DRUCKEN
// whenever the dialog closes, so the selection survives from one command, and one run, to the next.
//
// Callers use kategorienAuswaehlen() below, never the dialog's fields by hand: it sets the prompt,
// shows the dialog modally and answers whether the user confirmed. Then the caller walks the
// category table in table order and acts on the categories whose DRUCKEN is true; TDM::AlleKategorien
// tells whether all were ticked. The ticks are stored also when the dialog was cancelled.
//
// Callers switch the category filter off first, so the dialog shows every category. While the
// dialog is open nothing else changes the category table (it is modal), so box k at closing still
// stands for the k-th category it was built for.
//
// Esc closes the dialog as cancelled and leaves the ticks as they are (they are stored); no button
// of the dialog answers Esc.
#include <QDialog>
#include <QPoint>

#include <vector>

class QAction;
class QCheckBox;
class QPushButton;
class QScrollArea;

class TFrmSelectKategorie : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSelectKategorie(QWidget* parent = nullptr);
    ~TFrmSelectKategorie() override;

    // Shows the dialog modally: builds the boxes from the category table (a category row still
    // pending is saved first when it has a code, and dropped when it has none), runs the dialog,
    // writes the ticks back on every way of closing.
    // Table errors propagate to the caller's command.
    int exec() override;

    bool Abgebrochen = true;  // true from each opening until "Auswahl übernehmen"
    int AnzahlKategorien = 0; // boxes built at the last opening
    // Box k (0-based here) stands for the k-th category in table order; present only while open.
    std::vector<QCheckBox*> cbKategorie;

    QPushButton* btAlle = nullptr;
    QPushButton* btKeine = nullptr;
    QPushButton* btOK = nullptr;
    QAction* FensterSchliessen = nullptr;

    void btAlleClick();
    void btKeineClick();
    void btOKClick();
    void FensterSchliessenClick();

    // The layout rule: where box k (1-based) of n stands, and the dialog's height for n boxes.
    static QPoint BoxPosition(int k, int n);
    static int Hoehe(int n);
    static constexpr int Breite = 870;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormActivate();
    void FormClose();

    QScrollArea* m_scroll = nullptr;
    QWidget* m_flaeche = nullptr;
};

extern TFrmSelectKategorie* FrmSelectKategorie;

// The protocol of every caller: sets the dialog's caption to the prompt, shows it modally and
// returns true when the user confirmed with "Auswahl übernehmen" (false when cancelled). The ticks
// are in DRUCKEN either way.
bool kategorienAuswaehlen(const QString& aufforderung);
