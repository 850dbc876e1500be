/*
 * Sets up the participant window over eight participants and four categories and gives the tests
 * short steps to drive it and read it back. SetUp() fills the files before starten(), since
 * afterwards the tables are open exclusively and are reached through DM. The records bring the
 * special cases along: start numbers -1 and 0, number 20 twice, an empty sex and one club in two
 * spellings.
 */
#include "tests/manager/registration/teilnehmerfixture.h"

#include "manager/registration/teilnehmerlogik.h"

#include <QApplication>

namespace teilnehmertest {

// LISTNAME, STRASSE and EMAIL are derived from the name, so the two Meiers share street and mail
// but differ in LISTNAME. Everybody starts in category U1 with no fee, whatever the sex.
QVariantMap tn(const char* name, const char* vorname, const char* sex, int startnum, const char* verein) {
    const QString n = QString::fromUtf8(name);
    const QString v = QString::fromUtf8(vorname);
    return {{QStringLiteral("NAME"), n},
            {QStringLiteral("VORNAME"), v},
            {QStringLiteral("LISTNAME"), n + QLatin1Char(' ') + v},
            {QStringLiteral("SEX"), QString::fromUtf8(sex)},
            {QStringLiteral("STARTNUM"), startnum},
            {QStringLiteral("STARTGELD"), 0},
            {QStringLiteral("VEREIN"), QString::fromUtf8(verein)},
            {QStringLiteral("STRASSE"), n + QStringLiteral("weg 1")},
            {QStringLiteral("PLZ_ORT"), QStringLiteral("3000 Bern")},
            {QStringLiteral("EMAIL"), n.toLower() + QStringLiteral("@example.ch")},
            {QStringLiteral("JAHRGANG"), QStringLiteral("80")},
            {QStringLiteral("KATEGORIE"), QStringLiteral("U1")}};
}

// Keys go to the native window, and Qt passes them to the widget with the focus. The window must
// have been shown before, or there is no handle. Sends byte by byte, so ASCII only.
void tippen(QWidget* fenster, const char* text) {
    for (const char* c = text; *c; ++c)
        QTest::keyClick(fenster->windowHandle(), *c);
}

void aktivieren(QWidget* w) {
    w->show();
    w->activateWindow();
    // Not qWaitForWindowActive: it counts a window active while a dialog over it is, also a
    // hidden one that the offscreen platform left active.
    ASSERT_TRUE(QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }));
}

void TeilnehmerFensterTest::SetUp() {
    ShellTest::SetUp();
    tabellenAnlegen();
    auto kat = [](const char* code, const char* sex, const char* name, int geld) {
        return QVariantMap{{QStringLiteral("CODE"), QString::fromUtf8(code)},
                           {QStringLiteral("SEX"), QString::fromUtf8(sex)},
                           {QStringLiteral("KATEGORIE"), QString::fromUtf8(name)},
                           {QStringLiteral("STARTGELD"), geld}};
    };
    // D2 stands last in the file, so file order and code order differ.
    datensaetzeAnhaengen(pfad(QStringLiteral("Kategorien.DBF")),
                         {kat("D1", "w", "Damen", 20), kat("H1", "m", "Herren", 25),
                          kat("U1", "u", "Alle", 10), kat("D2", "w", "Damen II", 22)});
    // In LISTNAME order: Amsel, Bach, Cuno, Dorn, Egli, Frei, Meier Anna, Meier Hans. Meier Hans
    // comes first in the file, so number 20 finds him first.
    datensaetzeAnhaengen(pfad(QStringLiteral("Teilnehmer.DBF")),
                         {tn("Amsel", "Eva", "w", -1, "LV Bern"), tn("Bach", "Urs", "m", 7, "TV Zug"),
                          tn("Cuno", "Lea", "w", -1, "LV Bern"), tn("Dorn", "Max", "m", 0),
                          tn("Egli", "Ida", "", 12, "lv basel"), tn("Frei", "Tom", "m", 3, "LV Basel"),
                          tn("Meier", "Hans", "m", 20, "TV Zug"), tn("Meier", "Anna", "w", 20, "TV Zug")});
    starten();
    F = FrmLaufTeilnehmer;
    ASSERT_NE(F, nullptr);
}

void TeilnehmerFensterTest::TearDown() {
    // F is null when SetUp() stopped early. The answer must be set before close(), which may ask
    // about pending changes.
    if (F && F->isVisible()) {
        m_antwort = ui::Answer::Yes; // drop whatever a failed test left pending
        F->close();
    }
    ShellTest::TearDown();
}

void TeilnehmerFensterTest::oeffnen() {
    aktivieren(F);
}

// Unlike taste() this does not show the window first; it has to be open and active already.
void TeilnehmerFensterTest::schliessen() {
    druecken(F, Qt::Key_Escape);
}

void TeilnehmerFensterTest::taste(Qt::Key k, Qt::KeyboardModifiers mod) {
    aktivieren(F);
    druecken(F, k, mod);
}

// Counts records hidden by a filter too, but not deleted ones.
int TeilnehmerFensterTest::anzahl() const {
    int n = 0;
    // The live table is open exclusively: count through it, without moving its cursor.
    for (tbl::Bookmark b = 1; b <= DM->TableTeilnehmer->physicalRecordCount(); ++b)
        if (!DM->TableTeilnehmer->isDeleted(b)) ++n;
    return n;
}

void TeilnehmerFensterTest::gehe(const char* listname) {
    ASSERT_TRUE(DM->TableTeilnehmer->locate({QStringLiteral("LISTNAME")}, {QString::fromUtf8(listname)}));
    // Called by hand after the move, so that kategorienImFilter() reads the list belonging to this
    // participant.
    F->KategorienFiltern();
}

QStringList TeilnehmerFensterTest::kategorienImFilter() const {
    QStringList codes;
    const int feld = DM->TableKategorie->fieldIndex(QStringLiteral("CODE"));
    // Reads by bookmark, so the current category record stays where it is.
    for (tbl::Bookmark b : DM->TableKategorie->visibleRecords())
        codes << DM->TableKategorie->recordValue(b, feld).toString();
    return codes;
}

} // namespace teilnehmertest
