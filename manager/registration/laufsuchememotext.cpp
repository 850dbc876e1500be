#include "manager/registration/laufsuchememotext.h"

#include "database/laufdatamodul.h"
#include "platform/text/buchstaben.h"
#include "platform/ui/dialograhmen.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

TFrmSucheMemoText* FrmSucheMemoText = nullptr;

TFrmSucheMemoText::TFrmSucheMemoText(QWidget* parent) : QDialog(parent) {
    ui::fensterKopf(this, QStringLiteral("FrmSucheMemoText"),
                    QStringLiteral("Filter anhand von Text im Informationsfeld"));
    setFixedSize(446, 227);

    Label1 =
        new QLabel(QStringLiteral("optionale Filterfunktion:  Es werden nur Teilnehmer mit folgendem Text im "
                                  "Infofeld ausgewählt (keine Eingabe = alle)"),
                   this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setGeometry(24, 16, 393, 33);

    edMemo1 = new QLineEdit(this);
    edMemo1->setObjectName(QStringLiteral("edMemo1"));
    edMemo1->setGeometry(24, 72, 265, 32);

    Label2 = new QLabel(QStringLiteral("Text 1"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(24, 112);

    rbUnd = new QRadioButton(QStringLiteral("UND"), this);
    rbUnd->setObjectName(QStringLiteral("rbUnd"));
    rbUnd->move(72, 112);
    rbUnd->setChecked(true);

    rbOder = new QRadioButton(QStringLiteral("ODER"), this);
    rbOder->setObjectName(QStringLiteral("rbOder"));
    rbOder->move(136, 112);

    Label3 = new QLabel(QStringLiteral("Text 2"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->move(200, 112);

    edMemo2 = new QLineEdit(this);
    edMemo2->setObjectName(QStringLiteral("edMemo2"));
    edMemo2->setGeometry(24, 136, 265, 32);

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(320, 136, 94, 31);
    BitBtn1->setIcon(
        style()->standardIcon(QStyle::SP_DialogOkButton)); // an OK button, like the message boxes
    BitBtn1->setDefault(true);
    BitBtn1->setAutoDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

bool TFrmSucheMemoText::MemoPasstText(const QString& memo, const QString& text1, const QString& text2,
                                      bool und) {
    // Only a to z: the filter has always treated umlauts and other letters as they are typed.
    const QString t1 = text::grossAZ(text1);
    const QString t2 = text::grossAZ(text2);
    if (t1.isEmpty() && t2.isEmpty()) return true;
    const QString m = text::grossAZ(memo);
    const bool in1 = !t1.isEmpty() && m.contains(t1);
    const bool in2 = !t2.isEmpty() && m.contains(t2);
    if (und) return (t1.isEmpty() || in1) && (t2.isEmpty() || in2);
    return in1 || in2;
}

bool TFrmSucheMemoText::MemoPasst() const {
    return MemoPasstText(DM->TableTeilnehmerMEMO1.asString(), edMemo1->text(), edMemo2->text(),
                         rbUnd->isChecked());
}

void TFrmSucheMemoText::showEvent(QShowEvent* event) {
    // Every opening starts with empty texts; the UND/ODER choice stays as the user left it.
    edMemo1->clear();
    edMemo2->clear();
    edMemo1->setFocus();
    QDialog::showEvent(event);
}

void TFrmSucheMemoText::keyPressEvent(QKeyEvent* event) {
    // The dialog has no cancel: Esc does not close it (the caller would go on as after OK anyway,
    // but a half-typed filter should not vanish by a stray key).
    if (ui::escUebergehen(event)) return;
    QDialog::keyPressEvent(event);
}
