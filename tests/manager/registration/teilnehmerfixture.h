#pragma once
// The whole program started on a small competition, with the participant window at hand, and
// keys pressed as a user does: through the window, so that the key routing sees them.
#include "database/laufdatamodul.h"
#include "manager/registration/laufteilnehmer.h"
#include "tests/manager/shell/shellfixture.h"

#include <QTest>
#include <QWidget>

#include <ostream>

// Readable texts in the failure messages of these tests.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace teilnehmertest {

using namespace shelltest;

// A participant as the record rules would have saved it (LISTNAME filled).
QVariantMap tn(const char* name, const char* vorname, const char* sex, int startnum, const char* verein = "");

inline void druecken(QWidget* fenster, Qt::Key taste, Qt::KeyboardModifiers mod = Qt::NoModifier) {
    QTest::keyClick(fenster->windowHandle(), taste, mod);
}
// Types ASCII text key by key into whatever has the focus in the window.
void tippen(QWidget* fenster, const char* text);
void aktivieren(QWidget* w);

class TeilnehmerFensterTest : public ShellTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void oeffnen();    // shows the window (not modal, so the test goes on) and makes it active
    void schliessen(); // Esc through the key routing
    // A key pressed in the window. After a modal dialog has closed the offscreen platform leaves
    // no window active, where a window manager would activate the window again: so does this.
    void taste(Qt::Key k, Qt::KeyboardModifiers mod = Qt::NoModifier);
    QString name() const { return DM->TableTeilnehmerLISTNAME.asString(); }
    int anzahl() const; // participants in the file
    // Makes the participant current, as a search would.
    void gehe(const char* listname);
    QStringList kategorienImFilter() const; // CODEs the category table shows now

    TFrmLaufTeilnehmer* F = nullptr;
};

} // namespace teilnehmertest
