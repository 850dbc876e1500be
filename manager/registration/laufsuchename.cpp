#include "manager/registration/laufsuchename.h"
#include "platform/ui/dialograhmen.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QValidator>

TFrmSucheName* FrmSucheName = nullptr;

namespace {

// Turns the letters to capitals as they are typed or pasted; the cursor stays where it was.
// Letter by letter, so that the text keeps its length: "ß" has no capital of one letter and stays
// (the whole text's toUpper would make it "SS", which no stored name holds, and move the cursor).
class GrossValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        for (QChar& c : input)
            c = c.toUpper();
        return Acceptable;
    }
};

} // namespace

TFrmSucheName::TFrmSucheName(QWidget* parent) : QDialog(parent) {
    ui::fensterKopf(this, QStringLiteral("FrmSucheName"), QStringLiteral("Suche Name"));
    setFixedSize(330, 130);

    Label1 = new QLabel(QStringLiteral("Name"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(24, 16, 200, 20);

    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setGeometry(24, 40, 280, 30);
    edName->setValidator(new GrossValidator(edName));
    Label1->setBuddy(edName);

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(210, 84, 94, 30);
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BitBtn1->setDefault(true);
    BitBtn1->setAutoDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

void TFrmSucheName::FormActivate() {
    edName->clear();
    edName->setFocus();
}

void TFrmSucheName::showEvent(QShowEvent* event) {
    // Once per showing: a box shown over the dialog must not empty what the user has typed.
    if (!event->spontaneous()) FormActivate();
    QDialog::showEvent(event);
}

void TFrmSucheName::keyPressEvent(QKeyEvent* event) {
    // Esc is the key routing's: it closes this dialog once, as cancelled.
    if (ui::escUebergehen(event)) return;
    QDialog::keyPressEvent(event);
}
