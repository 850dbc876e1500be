#include "manager/shell/laufinfo.h"

#include "manager/shell/laufmain.h"
#include "platform/ui/dialograhmen.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

TFrmLaufInfo* FrmLaufInfo = nullptr;

TFrmLaufInfo::TFrmLaufInfo(QWidget* parent) : QDialog(parent) {
    ui::fensterKopf(this, QStringLiteral("FrmLaufInfo"), QStringLiteral("Info"));
    setFixedSize(366, 407);

    lbProgramm = new QLabel(QStringLiteral("QuorvelPro"), this);
    lbProgramm->setObjectName(QStringLiteral("lbProgramm"));
    QFont gross = lbProgramm->font();
    gross.setPointSize(26);
    gross.setBold(true);
    lbProgramm->setFont(gross);
    lbProgramm->setAlignment(Qt::AlignCenter);

    lbSWVersion = new QLabel(this);
    lbSWVersion->setObjectName(QStringLiteral("lbSWVersion"));
    lbSWVersion->setAlignment(Qt::AlignCenter);

    Memo = new QTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    Memo->setFrameShape(QFrame::NoFrame);
    Memo->setFocusPolicy(Qt::NoFocus);
    Memo->viewport()->setAutoFillBackground(false);
    Memo->setAutoFillBackground(false);
    Memo->setPlainText(QStringLiteral("Grösse der Teilnehmerdatenbank: 1 Million\n"
                                      "Anzahl Teilnehmer am Wettkampf:   9'999\n"
                                      "Bereich der Startnummern:   1 - 99'999"));
    QTextCursor c(Memo->document());
    c.select(QTextCursor::Document);
    QTextBlockFormat mitte;
    mitte.setAlignment(Qt::AlignHCenter);
    mitte.setBottomMargin(6);
    c.mergeBlockFormat(mitte);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(16, 24, 16, 16);
    lay->addWidget(lbProgramm);
    lay->addSpacing(8);
    lay->addWidget(lbSWVersion);
    lay->addSpacing(24);
    lay->addWidget(Memo, 1);
}

void TFrmLaufInfo::FormActivate() {
    if (FrmLaufMain) lbSWVersion->setText(FrmLaufMain->lbSWVersion->text());
}

bool TFrmLaufInfo::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) FormActivate();
    return QDialog::event(event);
}

void TFrmLaufInfo::showEvent(QShowEvent* event) {
    FormActivate(); // filled before the first paint, not only once the window manager activates it
    QDialog::showEvent(event);
}

void TFrmLaufInfo::keyPressEvent(QKeyEvent* event) {
    // Esc is the key routing's: it closes this window once. The dialog's own Esc handling would
    // close it a second time.
    if (ui::escUebergehen(event)) return;
    QDialog::keyPressEvent(event);
}
