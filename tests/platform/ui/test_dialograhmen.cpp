// The small windows' frame: the title bar, the menu item "Fenster schliessen" and Esc left to the
// key routing, so that a window Esc must not close stays open and a closed one is not closed twice.
#include "platform/ui/dialograhmen.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

class Fenster : public QDialog {
public:
    int geschlossen = 0;
    int abgelehnt = 0;
    void reject() override {
        ++abgelehnt;
        QDialog::reject();
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (ui::escUebergehen(e)) return;
        QDialog::keyPressEvent(e);
    }
};

TEST(DialogRahmen, KopfMenueUndEsc) {
    Fenster f;
    ui::fensterKopf(&f, QStringLiteral("FrmProbe"), QStringLiteral("Probe"));
    EXPECT_EQ(f.objectName(), QStringLiteral("FrmProbe"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Probe"));
    EXPECT_TRUE(f.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(f.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    auto* lay = new QVBoxLayout(&f);
    auto* feld = new QLineEdit(&f);
    lay->addWidget(feld);
    const ui::SchliessenMenue m = ui::schliessenMenue(&f, lay, [&f] {
        ++f.geschlossen;
        f.close();
    });
    EXPECT_EQ(lay->menuBar(), m.leiste);
    ASSERT_EQ(m.leiste->actions().size(), 1);
    EXPECT_EQ(m.schliessen->text(), QStringLiteral("Fenster schliessen"));
    EXPECT_EQ(m.schliessen->objectName(), QStringLiteral("FensterSchliessen"));

    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    feld->setFocus();
    QTest::keyClick(feld, Qt::Key_Escape); // from a field it reaches the window, and stops there
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.abgelehnt, 0);
    QTest::keyClick(feld, Qt::Key_Return); // other keys as ever

    m.schliessen->trigger();
    EXPECT_EQ(f.geschlossen, 1);
    EXPECT_FALSE(f.isVisible());
}

} // namespace
