#include "manager/timing/laufzieleinlauf.h"

#include "manager/timing/laufzeiten.h"
#include "platform/ui/befehl.h"
#include "platform/ui/dialograhmen.h"
#include "platform/ui/messagebox.h"

#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

TFrmLaufZieleinlauf* FrmLaufZieleinlauf = nullptr;

TFrmLaufZieleinlauf::TFrmLaufZieleinlauf(QWidget* parent) : QDialog(parent) {
    ui::fensterKopf(this, QStringLiteral("FrmLaufZieleinlauf"),
                    QStringLiteral("Einzelstart- und Zieleinlaufzeiten korrigieren"));
    resize(422, 754);

    MemoZieleinlauf = new QPlainTextEdit(this);
    MemoZieleinlauf->setObjectName(QStringLiteral("MemoZieleinlauf"));
    // Fixed pitch, so that the ";" of all review lines stand in one column.
    QFont schrift(QStringLiteral("Courier New"), 10);
    schrift.setStyleHint(QFont::Monospace);
    schrift.setFixedPitch(true);
    MemoZieleinlauf->setFont(schrift);
    MemoZieleinlauf->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoZieleinlauf->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    btTransferZieleinlauf = new QPushButton(QStringLiteral("Zeiten übernehmen"), this);
    btTransferZieleinlauf->setObjectName(QStringLiteral("btTransferZieleinlauf"));
    btTransferZieleinlauf->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MemoZieleinlauf, 1);
    layout->addWidget(btTransferZieleinlauf, 0, Qt::AlignHCenter);

    connect(btTransferZieleinlauf, &QPushButton::clicked, this,
            [this] { ui::befehl([this] { btTransferZieleinlaufClick(); }, this); });
}

void TFrmLaufZieleinlauf::ZeilenSetzen(const QStringList& zeilen) {
    MemoZieleinlauf->setPlainText(zeilen.join(QLatin1Char('\n')));
}

QStringList TFrmLaufZieleinlauf::Zeilen() const {
    const QString text = MemoZieleinlauf->toPlainText();
    if (text.isEmpty()) return {};
    return text.split(QLatin1Char('\n'));
}

void TFrmLaufZieleinlauf::FormActivate() {
    Uebernommen = false;
}

void TFrmLaufZieleinlauf::btTransferZieleinlaufClick() {
    const QStringList probleme = laufzeiten::pruefzeilenPruefen(Zeilen());
    if (!probleme.isEmpty()) {
        ui::error(QStringLiteral("Diese Zeilen haben keine gültige Zeit (hh:mm:ss:zzz) und müssen zuerst "
                                 "korrigiert werden. Es wurde noch nichts übernommen.\r") +
                      probleme.join(QLatin1Char('\r')),
                  this);
        // The cursor goes to the first bad line, ready for the correction.
        const int zeile = probleme.constFirst().section(QLatin1Char(' '), 1, 1).chopped(1).toInt();
        const QTextBlock block = MemoZieleinlauf->document()->findBlockByNumber(zeile - 1);
        if (block.isValid()) {
            QTextCursor c(block);
            MemoZieleinlauf->setTextCursor(c);
        }
        MemoZieleinlauf->setFocus();
        return;
    }
    Uebernommen = true;
    accept();
}

bool TFrmLaufZieleinlauf::event(QEvent* e) {
    // The flag is cleared when the window is shown. A later activation (a message box over the
    // window closed) finds it cleared already, and an activation that the window system delivers
    // late, after "Zeiten übernehmen" was pressed, must not take the acceptance back.
    if (e->type() == QEvent::Show) FormActivate();
    return QDialog::event(e);
}

void TFrmLaufZieleinlauf::keyPressEvent(QKeyEvent* e) {
    // Esc does not close the review: the lines would be lost without a question.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}
