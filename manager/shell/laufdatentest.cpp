#include "manager/shell/laufdatentest.h"

#include "database/datenpruefung.h"
#include "database/laufdatamodul.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

TFrmLaufDatenTest* FrmLaufDatenTest = nullptr;

TFrmLaufDatenTest::TFrmLaufDatenTest(QWidget* parent, TDM* dm)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_dm(dm) {
    setObjectName(QStringLiteral("FrmLaufDatenTest"));
    setWindowTitle(QStringLiteral("Daten Test"));
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setMinimumSize(451, 577);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(9, 10, 9, 10);
    layout->addWidget(Memo);
    resize(469, 597);
}

TDM* TFrmLaufDatenTest::dm() const {
    return m_dm ? m_dm : DM;
}

void TFrmLaufDatenTest::Zeigen() {
    show();
    raise();
    activateWindow();
}

bool TFrmLaufDatenTest::event(QEvent* e) {
    const bool r = QWidget::event(e);
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return r;
}

void TFrmLaufDatenTest::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!m_platziert) {
        m_platziert = true;
        if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
            move(s->availableGeometry().center() - frameGeometry().center() + pos());
    }
}

void TFrmLaufDatenTest::FormActivate() {
    if (m_laeuft) return;
    m_laeuft = true;
    Memo->clear();
    // Errors are reported in the memo, not in a box: closing a box would activate the window and run
    // the test again, for ever.
    const datenpruefung::Bericht bericht = datenpruefung::pruefen(dm());
    m_zaehler = bericht.meldungen;
    for (const QString& zeile : bericht.zeilen)
        Memo->appendPlainText(zeile);
    m_laeuft = false;
}
