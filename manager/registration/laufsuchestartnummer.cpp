#include "manager/registration/laufsuchestartnummer.h"

#include "manager/registration/teilnehmerlogik.h"
#include "platform/ui/dialograhmen.h"
#include "platform/ui/messagebox.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFrmSucheStartnummer* FrmSucheStartnummer = nullptr;

TFrmSucheStartnummer::TFrmSucheStartnummer(QWidget* parent) : QDialog(parent) {
    ui::fensterKopf(this, QStringLiteral("FrmSucheStartnummer"), QStringLiteral("Suche Startnummer"));
    setFixedSize(290, 120);

    Label1 = new QLabel(QStringLiteral("Startnummer:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(24, 28, 100, 24);

    edStartnummer = new QLineEdit(QStringLiteral("0"), this);
    edStartnummer->setObjectName(QStringLiteral("edStartnummer"));
    edStartnummer->setGeometry(130, 24, 130, 30);
    Label1->setBuddy(edStartnummer);

    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setGeometry(166, 72, 94, 30);
    btOK->setDefault(true);
    btOK->setAutoDefault(true);
    connect(btOK, &QPushButton::clicked, this, [this] { btOKClick(); });
}

void TFrmSucheStartnummer::FormActivate() {
    Abgebrochen = true;
    edStartnummer->clear();
    edStartnummer->setFocus();
}

void TFrmSucheStartnummer::btOKClick() {
    Abgebrochen = edStartnummer->text().isEmpty();
    close();
}

bool TFrmSucheStartnummer::FormCloseQuery() {
    if (Abgebrochen) return true;
    if (teilnehmer::GanzeZahl(edStartnummer->text())) return true;
    ui::error(QStringLiteral("Die Eingabe ist ungültig."), this);
    FormActivate();
    return false;
}

void TFrmSucheStartnummer::done(int) {
    // Every way of closing passes here: OK, the close box, Esc through the key routing.
    if (!FormCloseQuery()) return;
    QDialog::done(Abgebrochen ? QDialog::Rejected : QDialog::Accepted);
}

void TFrmSucheStartnummer::showEvent(QShowEvent* event) {
    // Once per showing: the error box over the dialog runs these steps itself when it refuses.
    if (!event->spontaneous()) FormActivate();
    QDialog::showEvent(event);
}

void TFrmSucheStartnummer::keyPressEvent(QKeyEvent* event) {
    // Esc is the key routing's: it closes this dialog once, as cancelled.
    if (ui::escUebergehen(event)) return;
    QDialog::keyPressEvent(event);
}
