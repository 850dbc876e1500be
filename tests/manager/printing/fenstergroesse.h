#pragma once
// Whether a layout window fits a 1280 x 800 screen: its size hint, and at that size every button
// lies inside it, the rows scroll where they are larger, and the caption labels keep their fonts.
#include "manager/printing/blattfenster.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace fenstertest {

// The window shown at its size hint; `punkte` is the point size each caption label must keep
// (0 for the picture line, which shows a path).
inline void passtAufDenBildschirm(blatt::EditorFenster* f, const std::vector<int>& punkte) {
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
    const QSize hinweis = f->sizeHint();
    EXPECT_LE(hinweis.width(), 1280);
    EXPECT_LE(hinweis.height(), 800);
    EXPECT_LE(hinweis.width(), blatt::EditorFenster::MaxGroesse.width());
    EXPECT_LE(hinweis.height(), blatt::EditorFenster::MaxGroesse.height());
    f->resize(hinweis);
    QApplication::processEvents();
    ASSERT_EQ(f->size(), hinweis);

    // Every button outside the rows is inside the window at once; those in the rows are reached
    // by scrolling them into the rows' area.
    for (QAbstractButton* knopf : f->findChildren<QAbstractButton*>()) {
        if (!knopf->isVisibleTo(f)) continue;
        SCOPED_TRACE(knopf->objectName().toStdString() + " " + knopf->text().toStdString());
        const bool inDenZeilen = f->Zeilenbereich->isAncestorOf(knopf);
        if (inDenZeilen) f->Zeilenbereich->ensureWidgetVisible(knopf);
        QWidget* rahmen = inDenZeilen ? f->Zeilenbereich->viewport() : static_cast<QWidget*>(f);
        const QRect ort(knopf->mapTo(rahmen, QPoint(0, 0)), knopf->size());
        EXPECT_TRUE(rahmen->rect().contains(ort))
            << ort.x() << "," << ort.y() << " " << ort.width() << "x" << ort.height() << " in "
            << rahmen->width() << "x" << rahmen->height();
    }
    for (size_t k = 0; k < punkte.size(); ++k) {
        if (punkte[k] > 0) {
            EXPECT_EQ(f->lbZeile[k]->font().pointSize(), punkte[k]) << "Zeile " << k;
        }
    }
}

} // namespace fenstertest
