// A window's own shortcuts before the editing keys of its fields: Ctrl+A in a focused line edit
// runs the window's Ctrl+A item; keys the window does not have stay with the field.
#include "platform/ui/fensterkuerzel.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

struct Fenster {
    QDialog d;
    QLineEdit* feld = new QLineEdit(QStringLiteral("Muster"), &d);
    QPlainTextEdit* memo = new QPlainTextEdit(QStringLiteral("Text"), &d);
    QAction* a = new QAction(&d);
    int ausgeloest = 0;
    Fenster() {
        auto* lay = new QVBoxLayout(&d);
        lay->addWidget(feld);
        lay->addWidget(memo);
        a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
        a->setShortcutContext(Qt::WindowShortcut);
        d.addAction(a);
        QObject::connect(a, &QAction::triggered, [this] { ++ausgeloest; });
        d.show();
        d.activateWindow();
    }
    void druecken(QWidget* w, Qt::Key taste) {
        w->setFocus();
        QTest::keyClick(d.windowHandle(), taste, Qt::ControlModifier);
    }
};

TEST(FensterKuerzel, FensterkuerzelVorDemFeld) {
    Fenster f;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.d));
    // Qt's own way: the focused field takes Ctrl+A, the item never runs.
    f.druecken(f.feld, Qt::Key_A);
    ASSERT_EQ(f.ausgeloest, 0);
    f.feld->deselect();

    ui::fensterKuerzelVorrang(&f.d);
    ui::fensterKuerzelVorrang(&f.d); // a second call changes nothing
    f.druecken(f.feld, Qt::Key_A);
    EXPECT_EQ(f.ausgeloest, 1);
    EXPECT_FALSE(f.feld->hasSelectedText());
    f.druecken(f.memo, Qt::Key_A);
    EXPECT_EQ(f.ausgeloest, 2);
    EXPECT_FALSE(f.memo->textCursor().hasSelection());

    // A disabled item leaves the key to the field; so does a key the window has no item for.
    f.a->setEnabled(false);
    f.druecken(f.feld, Qt::Key_A);
    EXPECT_EQ(f.ausgeloest, 2);
    EXPECT_TRUE(f.feld->hasSelectedText());
    f.druecken(f.feld, Qt::Key_Z); // undo in the field, no item
    EXPECT_EQ(f.ausgeloest, 2);
}

} // namespace
