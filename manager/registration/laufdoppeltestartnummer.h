#pragma once
// The report of duplicate start numbers. StartnummernPruefen() runs the check of
// doppeltestartnummern.h, shows this window modally when a number is held twice, and answers
// whether the start numbers are free of duplicates. The time reading and the hand entry go on only
// on true; the late-registration import shows the report and goes on either way.
//
// The two red lines under the report speak to the caller's situation (Anlass): only the time
// reading speaks of reading times.
//
// Effect on the shared participant table as doppeltestartnummern.h says: index NAME, no filter.
#include "manager/registration/doppeltestartnummern.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;

class TFrmDoppelteStartnummer : public QDialog {
    Q_OBJECT
public:
    enum class Anlass {
        LaufzeitenEinlesen, // the time reading
        Handeingabe,        // the hand entry of run times
        Nachmeldungen       // the late-registration import, or any other check
    };

    explicit TFrmDoppelteStartnummer(QWidget* parent = nullptr);
    ~TFrmDoppelteStartnummer() override;

    // True when no start number above 0 is held twice; false after the report has been shown and
    // closed by the user. Table errors propagate to the caller's command.
    bool StartnummernPruefen(Anlass anlass);

    // The lines of the last check, as the report shows them.
    startnummern::Pruefergebnis Ergebnis;

    QPlainTextEdit* MemoDoppelteStartnummer = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;

    // The two red lines for a caller.
    static QStringList Hinweis(Anlass anlass);
};

extern TFrmDoppelteStartnummer* FrmDoppelteStartnummer;
