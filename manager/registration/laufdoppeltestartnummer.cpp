/*
 * Shows the duplicate start numbers in a modal window and tells the caller whether there were
 * none. StartnummernPruefen() runs the search, fills the report and the two red lines from its
 * result, and opens the window only when a pair was found. The window object can be used for
 * several checks, since each one replaces the texts and Ergebnis.
 */
#include "manager/registration/laufdoppeltestartnummer.h"

#include "database/laufdatamodul.h"
#include "platform/ui/dialograhmen.h"

#include <QLabel>
#include <QPlainTextEdit>

TFrmDoppelteStartnummer* FrmDoppelteStartnummer = nullptr;

TFrmDoppelteStartnummer::TFrmDoppelteStartnummer(QWidget* parent) : QDialog(parent) {
    ui::fensterKopf(this, QStringLiteral("FrmDoppelteStartnummer"),
                    QStringLiteral("Meldung der doppelten Startnummernvergabe"));
    setFixedSize(815, 399);

    MemoDoppelteStartnummer = new QPlainTextEdit(this);
    MemoDoppelteStartnummer->setObjectName(QStringLiteral("MemoDoppelteStartnummer"));
    MemoDoppelteStartnummer->setGeometry(40, 40, 721, 211);
    MemoDoppelteStartnummer->setLineWrapMode(QPlainTextEdit::NoWrap);

    // Both red lines differ only in object name and top edge, so one helper builds them.
    auto zeile = [this](const char* name, int oben) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(40, oben, 721, 25);
        l->setAlignment(Qt::AlignCenter);
        QFont f(QStringLiteral("MS Sans Serif"));
        f.setPixelSize(22);
        f.setBold(true);
        l->setFont(f);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        l->setPalette(p);
        return l;
    };
    Label1 = zeile("Label1", 270);
    Label2 = zeile("Label2", 300);
}

TFrmDoppelteStartnummer::~TFrmDoppelteStartnummer() {
    // The global is cleared only when it still points to this window, so destroying another
    // instance leaves it intact.
    if (FrmDoppelteStartnummer == this) FrmDoppelteStartnummer = nullptr;
}

QStringList TFrmDoppelteStartnummer::Hinweis(Anlass anlass) {
    switch (anlass) {
    case Anlass::LaufzeitenEinlesen:
        return {QStringLiteral("Neue Laufzeiten können erst eingelesen werden,"),
                QStringLiteral("wenn keine doppelten Startnummern vorhanden sind!")};
    case Anlass::Handeingabe:
        return {QStringLiteral("Laufzeiten können erst von Hand eingegeben werden,"),
                QStringLiteral("wenn keine doppelten Startnummern vorhanden sind!")};
    case Anlass::Nachmeldungen:
        // Leaves the switch for the general wording below, which also serves a value outside the
        // enum. Every path returns exactly two lines, as StartnummernPruefen() reads at(0) and
        // at(1).
        break;
    }
    return {QStringLiteral("Jede Startnummer darf nur einmal vergeben sein."),
            QStringLiteral("Bitte korrigieren Sie die genannten Startnummern!")};
}

bool TFrmDoppelteStartnummer::StartnummernPruefen(Anlass anlass) {
    MemoDoppelteStartnummer->clear();
    Ergebnis = startnummern::doppelteSuchen(*DM);
    MemoDoppelteStartnummer->setPlainText(Ergebnis.zeilen().join(QLatin1Char('\n')));
    const QStringList hinweis = Hinweis(anlass);
    Label1->setText(hinweis.at(0));
    Label2->setText(hinweis.at(1));
    if (Ergebnis.frei()) return true;
    // Centres the window over its parent's frame before each showing; without a parent the
    // position is left alone.
    if (QWidget* eigner = parentWidget()) {
        QRect r(QPoint(), size());
        r.moveCenter(eigner->frameGeometry().center());
        move(r.topLeft());
    }
    // Blocks until the user closes the report; the dialog's result code plays no part in the
    // answer.
    exec();
    return false;
}
