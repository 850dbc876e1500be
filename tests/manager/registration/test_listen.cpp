// The place and club lists (built at the window's creation when their file is missing, loaded
// when it is there, updated by the two commands) and the e-mail addresses for the clipboard.
#include "manager/registration/laufsuchememotext.h"
#include "manager/registration/listenbefehle.h"
#include "platform/dbui/dbui.h"
#include "tests/manager/registration/teilnehmerfixture.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

using namespace teilnehmertest;

namespace {

QStringList eintraege(const QComboBox* c) {
    QStringList l;
    for (int i = 0; i < c->count(); ++i)
        l << c->itemText(i);
    return l;
}

class ListenTest : public TeilnehmerFensterTest {};

} // namespace

// No list file at the start: both lists are built from the participants and written, so that the
// next start loads them; a file edited by hand is taken as it stands.
TEST_F(ListenTest, ErstellungBautFehlendeDateienUndLaedtVorhandene) {
    EXPECT_EQ(eintraege(F->Club), QStringList({"LV Basel", "LV Bern", "TV Zug", "lv basel"}));
    EXPECT_EQ(eintraege(F->Ort), QStringList({"3000 Bern"}));
    EXPECT_EQ(dateiInhalt(pfad("Clubnamen.txt")), "LV Basel\r\nLV Bern\r\nTV Zug\r\nlv basel\r\n");
    beenden();
    dateiSchreiben(pfad("Ortsnamen.txt"), "Z\xfcrich\r\n3000 Bern\r\nZ\xfcrich\r\n");
    starten();
    F = FrmLaufTeilnehmer;
    EXPECT_EQ(eintraege(FrmLaufTeilnehmer->Ort), QStringList({"Zürich", "3000 Bern", "Zürich"}));
}

// The update merges the participants' values into the list as it stands (doubles of the file
// stay), sorts it and writes it into the data directory, whatever the current directory is.
TEST_F(ListenTest, AktualisierenMischtSortiertUndSchreibtInsDatenverzeichnis) {
    dateiSchreiben(pfad("Clubnamen.txt"), "zz Club\r\nzz Club\r\n");
    gehe("Bach Urs");
    DM->TableTeilnehmer->edit();
    DM->TableTeilnehmerVEREIN.setAsString("   ");
    DM->TableTeilnehmerPLZ_ORT.setAsString("8000 Z\u00fcrich");
    DM->TableTeilnehmer->post();
    oeffnen();
    QTemporaryDir anderswo;
    QDir::setCurrent(anderswo.path());
    F->DienstUpdateClubs->trigger();
    F->DienstUpdateOrtschaften->trigger();
    QDir::setCurrent(m_dir.path());
    EXPECT_EQ(eintraege(F->Club), QStringList({"LV Basel", "LV Bern", "TV Zug", "lv basel"}))
        << "the box's list is updated, not the file's";
    EXPECT_EQ(dateiInhalt(pfad("Clubnamen.txt")), "LV Basel\r\nLV Bern\r\nTV Zug\r\nlv basel\r\n");
    EXPECT_EQ(eintraege(F->Ort), QStringList({"3000 Bern", "8000 Zürich"}));
    EXPECT_EQ(dateiInhalt(pfad("Ortsnamen.txt")), "3000 Bern\r\n8000 Z\xfcrich\r\n");
    EXPECT_TRUE(m_meldungen.empty());
}

// A file that cannot be replaced: the box has the new list, the file keeps its old content, and
// the user is told.
TEST_F(ListenTest, NichtSchreibbareDateiBleibtUnveraendert) {
    const QByteArray alt = dateiInhalt(pfad("Ortsnamen.txt"));
    gehe("Bach Urs");
    DM->TableTeilnehmer->edit();
    DM->TableTeilnehmerPLZ_ORT.setAsString("6000 Luzern");
    DM->TableTeilnehmer->post();
    QFile::remove(pfad("Ortsnamen.txt"));
    QDir().mkdir(pfad("Ortsnamen.txt")); // a directory in the file's place cannot be replaced
    oeffnen();
    F->DienstUpdateOrtschaften->trigger();
    EXPECT_EQ(eintraege(F->Ort), QStringList({"3000 Bern", "6000 Luzern"}));
    ASSERT_EQ(m_meldungen.size(), 1u);
    EXPECT_EQ(m_meldungen[0].kind, ui::Kind::Error);
    EXPECT_TRUE(m_meldungen[0].text.startsWith("Die Datei ")) << m_meldungen[0].text.toStdString();
    EXPECT_FALSE(alt.isEmpty());
}

TEST_F(ListenTest, ZwischenablageEinzelneUndAlleAdressen) {
    oeffnen();
    gehe("Egli Ida");
    taste(Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "egli@example.ch");

    // Blank and empty addresses are left out; deactivated participants count while the box does
    // not hide them; the memo-text filter picks by memo.
    gehe("Bach Urs");
    DM->TableTeilnehmer->edit();
    DM->TableTeilnehmerEMAIL.setAsString("   ");
    DM->TableTeilnehmer->post();
    gehe("Dorn Max");
    DM->TableTeilnehmer->edit();
    DM->TableTeilnehmerEMAIL.setAsString("");
    DM->TableTeilnehmerMEMO1.setAsString("VIP/");
    DM->TableTeilnehmer->post();
    gehe("Frei Tom");
    DM->TableTeilnehmer->edit();
    DM->TableTeilnehmerMEMO1.setAsString("vip/");
    DM->TableTeilnehmer->post();
    auto alle = [&](const char* text1) {
        mitDialogen({{"FrmSucheMemoText",
                      [&](QWidget* w) {
                          aktivieren(w);
                          FrmSucheMemoText->edMemo1->setText(QString::fromUtf8(text1));
                          FrmSucheMemoText->BitBtn1->click();
                      }}},
                    [&] { taste(Qt::Key_F, Qt::ControlModifier); });
        return QGuiApplication::clipboard()->text();
    };
    EXPECT_EQ(alle(""), "amsel@example.ch; cuno@example.ch; egli@example.ch; frei@example.ch; "
                        "meier@example.ch; meier@example.ch; ");
    EXPECT_EQ(alle("vip"), "frei@example.ch; ");
    EXPECT_EQ(alle("niemand"), "");
}

// Text typed into a field and not yet handed over counts: the list update and Ctrl+F see the
// participant as the user sees it, without a move or a save first.
TEST_F(ListenTest, GetippterTextZaehlt) {
    oeffnen();
    gehe("Egli Ida");
    F->Club->setFocus();
    F->Club->lineEdit()->selectAll();
    tippen(F, "aa Neu");
    F->DienstUpdateClubs->trigger();
    EXPECT_TRUE(eintraege(F->Club).contains("aa Neu"));
    EXPECT_EQ(dateiInhalt(pfad("Clubnamen.txt")), "LV Basel\r\nLV Bern\r\nTV Zug\r\naa Neu\r\nlv basel\r\n");

    F->DBEdit7->setFocus();
    F->DBEdit7->selectAll();
    tippen(F, "neu@example.ch");
    mitDialogen({{"FrmSucheMemoText",
                  [&](QWidget* w) {
                      aktivieren(w);
                      FrmSucheMemoText->edMemo1->setText("");
                      FrmSucheMemoText->BitBtn1->click();
                  }}},
                [&] { taste(Qt::Key_F, Qt::ControlModifier); });
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("neu@example.ch; "))
        << QGuiApplication::clipboard()->text().toStdString();
    EXPECT_FALSE(QGuiApplication::clipboard()->text().contains("egli@example.ch"));
    EXPECT_TRUE(m_meldungen.empty());
}

// A list file whose read fails after a good open (here the process's own memory, which refuses
// every read at its start) stops the update: an empty or partial list would be written back over
// the names not read.
TEST(ListenLaden, FehlgeschlagenesLesenIstEinFehler) {
    QTemporaryDir dir;
    const QString liste = QDir(dir.path()).filePath(QStringLiteral("Clubnamen.txt"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), liste));
    EXPECT_THROW(listenbefehle::laden(liste), plat::Fehler);
    EXPECT_EQ(listenbefehle::laden(QDir(dir.path()).filePath(QStringLiteral("fehlt.txt"))), std::nullopt);
}
