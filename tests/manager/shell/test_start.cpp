// Program start with and without tables, the main window's labels and in-place edit of title and
// date, the main menu, the info window and closing.
#include "manager/registration/laufsuchememotext.h"
#include "manager/shell/laufdatentest.h"
#include "manager/shell/laufinfo.h"
#include "manager/shell/laufmain.h"
#include "manager/shell/tastenverteilung.h"
#include "platform/ini/inifile.h"
#include "tests/manager/shell/shellfixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <map>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#ifdef QUORVEL_MIT_REPORTS
#include "manager/printing/laufreports.h"
#endif

using namespace shelltest;

namespace {

// Starts the whole program in a test folder and checks what the user sees from the first message
// to closing. Disk conditions such as missing tables, a held lock or a lost memo file are set up
// before starten(). Messages collect in m_meldungen and questions are answered from m_antwort, so
// a case can compare texts and their order. Later cases work the labels, menu and dialogs and look
// for the effect in DM, the settings file and the table files. Where the program is started twice,
// beenden() must come between.
const QString kKategorieFehlt = QStringLiteral("Die Tabelle Kategorie kann nicht geöffnet werden");
const QString kTeilnehmerFehlt = QStringLiteral("Die Tabelle Teilnehmer kann nicht geöffnet werden");

// Adds nothing to the fixture: a case puts the tables it wants into the folder itself, and the
// first one deliberately puts none there.
class StartTest : public ShellTest {};

TEST_F(StartTest, OhneTabellenMeldetDieStartmeldungenUndZeigtKeinHauptfenster) {
    starten();
    // The comparison is exact, including order and the \r inside the text: category first, then
    // participants, then the closing explanation.
    const std::vector<Meldung> erwartet{
        {ui::Kind::Error, kKategorieFehlt},
        {ui::Kind::Error, kTeilnehmerFehlt},
        {ui::Kind::Information,
         QStringLiteral("Sie versuchen das Programm gleichzeitig 2x zu starten, was nicht erlaubt ist,\r"
                        "oder die Tabellen sind im aktuellen Verzeichnis nicht vorhanden.")},
    };
    EXPECT_EQ(m_meldungen, erwartet);
    EXPECT_FALSE(m_objekte->startBereit());
    // All objects exist all the same; a main window shown anyway closes at its first activation.
    ASSERT_NE(FrmLaufMain, nullptr);
    EXPECT_NE(FrmLaufInfo, nullptr);
    EXPECT_NE(FrmSucheMemoText, nullptr);
    FrmLaufMain->show();
    FrmLaufMain->activateWindow();
    // The activation arrives through the event loop, so the check polls instead of looking once
    // right after the call.
    QTRY_VERIFY(!FrmLaufMain->isVisible());
}

TEST_F(StartTest, NurDieTeilnehmerFehlen) {
    records::leereTabellenAnlegen(m_dir.path());
    // The index and memo files go along with the records, so the start meets a table that is
    // absent and not one that has lost a part.
    for (const char* ext : {"DBF", "DBT", "MDX"})
        QFile::remove(pfad(QStringLiteral("Teilnehmer.%1").arg(QLatin1String(ext))));
    starten();
    const std::vector<Meldung> erwartet{
        {ui::Kind::Error, kTeilnehmerFehlt},
        {ui::Kind::Information, QStringLiteral("Die Tabelle ist entweder nicht vorhanden, oder defekt.")},
    };
    EXPECT_EQ(m_meldungen, erwartet);
    EXPECT_FALSE(m_objekte->startBereit());
    // The failure concerns one table; the category table is open all the same.
    EXPECT_TRUE(DM->TableKategorie->isOpen());
}

// Another program holds the participant table: the start's usual texts, then the reason.
TEST_F(StartTest, GehalteneTeilnehmertabelleWirdGenannt) {
    tabellenAnlegen();
    // Read-only is enough, as flock does not depend on the mode the file was opened with.
    const int fd =
        ::open(QFile::encodeName(pfad(QStringLiteral("Teilnehmer.DBF"))).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // LOCK_NB makes a lock that cannot be had fail at once instead of hanging the test.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0); // its own open: a lock as another program holds it
    // The lock has to last for the whole start; closing fd afterwards releases it.
    starten();
    ::close(fd);
    const std::vector<Meldung> erwartet{
        {ui::Kind::Error, kTeilnehmerFehlt},
        {ui::Kind::Information, QStringLiteral("Die Tabelle ist entweder nicht vorhanden, oder defekt.")},
        {ui::Kind::Information,
         QStringLiteral("Die Tabelle Teilnehmer wird von einem anderen Programm benutzt (zum Beispiel von "
                        "QuorvelPro, das schon läuft).\rBeenden Sie jenes Programm und starten Sie "
                        "QuorvelPro dann neu.")},
    };
    EXPECT_EQ(m_meldungen, erwartet);
    EXPECT_FALSE(m_objekte->startBereit());
}

namespace {

// A file this process may read but not write: by its permissions, or for root (whom permissions do
// not stop) by the immutable flag. Undone when it goes. ok() is false when neither takes.
class Schreibschutz {
public:
    explicit Schreibschutz(const QString& pfad) : m_pfad(QFile::encodeName(pfad)) {
        if (::geteuid() != 0)
            QFile::setPermissions(pfad, QFileDevice::ReadOwner);
        else
            m_immutable = immutable(true);
        // The outcome is judged by a real attempt to open for writing, not by the results of the
        // calls above, so a file system that ignores them is noticed too.
        const int fd = ::open(m_pfad.constData(), O_RDWR | O_CLOEXEC);
        m_ok = fd < 0;
        if (fd >= 0) ::close(fd);
    }
    // The immutable flag has to go first: while it is set, the kernel refuses a change of
    // permissions, and the file could not be deleted with its folder either.
    ~Schreibschutz() {
        if (m_immutable) immutable(false);
        QFile::setPermissions(QFile::decodeName(m_pfad), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // Not copyable, since the first copy to go would lift the protection while another still
    // counts on it.
    Schreibschutz(const Schreibschutz&) = delete;
    Schreibschutz& operator=(const Schreibschutz&) = delete;
    bool ok() const { return m_ok; }

private:
    // Sets or clears the flag by reading the file's flags, changing the one bit and writing them
    // back, so other flags survive. True is returned when both ioctl calls worked; the file system
    // may support neither, or the user may lack the right.
    bool immutable(bool an) const {
        // Read-only on purpose: once the flag is set an open for writing fails, and clearing it
        // needs a descriptor as well.
        const int fd = ::open(m_pfad.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = an ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        // Skipped when the read failed, because flags would then not hold the file's real flags
        // and writing them could wipe others.
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }

    // The path as bytes in the file system's encoding, which is what ::open takes.
    QByteArray m_pfad;
    // True when setting the flag succeeded; otherwise the destructor leaves the file's flags
    // alone.
    bool m_immutable = false;
    bool m_ok = false;
};

} // namespace

// A memo file marked read-only in a folder that may be written: the start names it, offers no
// repair of the sound table, and writes nothing.
TEST_F(StartTest, SchreibgeschuetzteMemodateiWirdGenanntOhneReparatur) {
    tabellenAnlegen();
    // The record carries a memo text, so the memo file has content that a repair could change.
    datensaetzeAnhaengen(pfad(QStringLiteral("Teilnehmer.DBF")),
                         {{{QStringLiteral("NAME"), QStringLiteral("Muster")},
                           {QStringLiteral("MEMO1"), QStringLiteral("Sprechertext")}}});
    // File name to content for the whole folder, hidden files included, so that a stray helper
    // file shows up as well.
    std::map<QString, QByteArray> vorher;
    for (const QString& n : QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden))
        vorher[n] = dateiInhalt(pfad(n));
    const QString dbt = pfad(QStringLiteral("Teilnehmer.DBT"));
    {
        // The block keeps the protection up through start and end of the program and lifts it
        // before the folder is read again.
        const Schreibschutz schutz(dbt);
        // GTEST_SKIP returns from the test; the destructor of schutz still runs and restores the
        // file.
        if (!schutz.ok()) GTEST_SKIP() << "this file system marks no file read-only for this user";
        m_antwort = ui::Answer::Yes; // a repair, if it were offered, would be agreed to
        starten();
        beenden();
    }
    // Exactly two messages, and neither is a question: no repair was offered. The ASSERT also
    // guards the indexing below.
    ASSERT_EQ(m_meldungen.size(), 2u);
    EXPECT_EQ(m_meldungen[0], (Meldung{ui::Kind::Error, kTeilnehmerFehlt}));
    EXPECT_EQ(m_meldungen[1].kind, ui::Kind::Information);
    EXPECT_TRUE(m_meldungen[1].text.startsWith(QStringLiteral("Die Memodatei ")));
    // The folder in front of the file name and the system's reason after the \r depend on the
    // machine, so they are not compared.
    EXPECT_TRUE(m_meldungen[1].text.contains(
        QStringLiteral("Teilnehmer.DBT kann nicht zum Schreiben geöffnet werden:\r")))
        << m_meldungen[1].text.toStdString();
    std::map<QString, QByteArray> nachher;
    for (const QString& n : QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden))
        nachher[n] = dateiInhalt(pfad(n));
    // Comparing the maps catches a new file, a missing one and a changed byte alike.
    EXPECT_EQ(nachher, vorher) << "nothing written, no backup made";
}

TEST_F(StartTest, MitTabellenZeigtTitelDatumVeranstalterUndVersion) {
    tabellenAnlegen();
    // Written before the start, because the labels are expected to show these values without any
    // further action.
    dateiSchreiben(pfad(QStringLiteral("Quorvel.INI")),
                   "[Wettkampf]\r\nTitel=Dorflauf Irgendwo\r\nDatum=12. Mai\r\nVeranstalter=Turnverein\r\n");
    starten();
    EXPECT_TRUE(m_meldungen.empty());
    ASSERT_TRUE(m_objekte->startBereit());
    EXPECT_EQ(FrmLaufMain->windowTitle(), QStringLiteral("Wettkampfverwaltung"));
    EXPECT_EQ(FrmLaufMain->lbTitel->text(), QStringLiteral("Dorflauf Irgendwo"));
    EXPECT_EQ(FrmLaufMain->lbDatum->text(), QStringLiteral("12. Mai"));
    EXPECT_EQ(FrmLaufMain->lbVeranstalter->text(), QStringLiteral("Turnverein"));
    EXPECT_EQ(FrmLaufMain->lbSWVersion->text(), QStringLiteral("Version 3.1.9"));
    EXPECT_EQ(FrmLaufMain->KeineZeit, QStringLiteral("keine Zeit"));
    EXPECT_EQ(FrmLaufMain->Aufgegeben, QStringLiteral("aufgegeben"));
    // The edit field and the waiting panel belong to the window from the start but stay hidden
    // until they are needed.
    EXPECT_FALSE(FrmLaufMain->edWettkampf->isVisible());
    EXPECT_FALSE(FrmLaufMain->PanelWarten->isVisible());
    EXPECT_TRUE(DM->TableTeilnehmer->isOpen());
    // Held exclusively while the program runs, which is why a second start in the same folder
    // needs the first one ended.
    EXPECT_EQ(DM->TableTeilnehmer->openMode(), tbl::OpenMode::Exclusive);
#ifdef QUORVEL_MIT_REPORTS
    // The report holder came after the main window and took its version text.
    ASSERT_NE(FrmLaufReports, nullptr);
    EXPECT_EQ(FrmLaufReports->Version, QStringLiteral("Version 3.1.9"));
#endif
}

TEST_F(StartTest, AktivierungVerstecktDasWartepanel) {
    tabellenAnlegen();
    starten();
    FrmLaufMain->show();
    // The panel and the cursor are put into the state of a long action still running.
    FrmLaufMain->PanelWarten->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Called directly, so the result does not hang on the window system activating the window.
    FrmLaufMain->FormActivate();
    EXPECT_FALSE(FrmLaufMain->PanelWarten->isVisible());
    // A null override cursor means Qt's cursor stack is empty: the one pushed above has been
    // popped.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(FrmLaufMain->isVisible());
}

// --- in-place edit --------------------------------------------------------------------------

class BearbeitungTest : public ShellTest {
protected:
    // Creates the tables but does not start the program, since some cases write a settings file
    // first.
    void SetUp() override {
        ShellTest::SetUp();
        tabellenAnlegen();
    }
    // Shows the window before the double click: isVisible() of the edit field can be true only
    // while its window is shown.
    void oeffnen(QLabel* label) {
        label->window()->show();
        QTest::mouseDClick(label, Qt::LeftButton);
    }
    // A new reader for each call, so a check sees the file as it stands after the click.
    ini::IniFile ini() const { return ini::IniFile(pfad(QStringLiteral("Quorvel.INI"))); }
};

TEST_F(BearbeitungTest, DoppelklickOeffnetOhneFokusUndOkUebernimmt) {
    starten();
    FrmLaufMain->show();
    oeffnen(FrmLaufMain->lbTitel);
    EXPECT_TRUE(FrmLaufMain->edWettkampf->isVisible());
    EXPECT_TRUE(FrmLaufMain->BitBtnOK->isVisible());
    // No settings file was written here, so the field offers the default title.
    EXPECT_EQ(FrmLaufMain->edWettkampf->text(), QStringLiteral("Wettkampftitel"));
    EXPECT_FALSE(FrmLaufMain->edWettkampf->hasFocus());
    EXPECT_EQ(FrmLaufMain->BitBtnOK->text(), QStringLiteral("OK"));
    EXPECT_FALSE(FrmLaufMain->BitBtnOK->icon().isNull()); // an OK button, with its mark

    FrmLaufMain->edWettkampf->setText(QStringLiteral("Stadtlauf 2025"));
    QTest::mouseClick(FrmLaufMain->BitBtnOK, Qt::LeftButton);
    EXPECT_FALSE(FrmLaufMain->edWettkampf->isVisible());
    EXPECT_FALSE(FrmLaufMain->BitBtnOK->isVisible());
    EXPECT_EQ(FrmLaufMain->lbTitel->text(), QStringLiteral("Stadtlauf 2025"));
    // An accepted title goes to three places: the label, DM and the settings file.
    EXPECT_EQ(DM->Titel, QStringLiteral("Stadtlauf 2025"));
    EXPECT_EQ(ini().readString(QStringLiteral("Wettkampf"), QStringLiteral("Titel"), {}),
              QStringLiteral("Stadtlauf 2025"));
    // Both keys are written, also the one that did not change.
    EXPECT_EQ(ini().readString(QStringLiteral("Wettkampf"), QStringLiteral("Datum"), {}),
              QStringLiteral("Wettkampfdatum"));
    EXPECT_TRUE(m_meldungen.empty());
#ifdef QUORVEL_MIT_REPORTS
    // The report label follows the edit without a restart.
    EXPECT_EQ(FrmLaufReports->QRLabelTitel1->captionText(), QStringLiteral("Stadtlauf 2025"));
#endif
}

// A text that is too short is replaced by the default and not by the value from the file: "ab"
// gives "Wettkampftitel" although the file says "Alter Titel". Accepting one text checks the other
// as well. Each row runs the program anew with its own settings file.
TEST_F(BearbeitungTest, ZuKurzeTexteFallenZurueck) {
    struct Fall {
        // The date in the settings file before the start; the title there is the same for all
        // rows.
        const char* iniDatum;
        // True opens the title for editing, false the date.
        bool titelBearbeiten;
        const char* eingabe;
        // Expected in the label, in DM and in the settings file.
        const char* titel;
        // Expected in the label and in the settings file.
        const char* datum;
    };
    const Fall faelle[] = {
        // Two characters are too short; three are enough.
        {"1. Juni", true, "ab", "Wettkampftitel", "1. Juni"},
        {"1. Juni", true, "abc", "abc", "1. Juni"},
        {"1. Juni", false, "", "Alter Titel", "Wettkampfdatum"},
        // The date from the settings file is too short: a title edit makes it fall back too.
        {"x", true, "Neuer Titel", "Neuer Titel", "Wettkampfdatum"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.eingabe);
        // The QByteArray in front makes + join the texts; two plain char pointers cannot be added.
        dateiSchreiben(pfad(QStringLiteral("Quorvel.INI")),
                       QByteArray("[Wettkampf]\r\nTitel=Alter Titel\r\nDatum=") + f.iniDatum + "\r\n");
        starten();
        oeffnen(f.titelBearbeiten ? FrmLaufMain->lbTitel : FrmLaufMain->lbDatum);
        FrmLaufMain->edWettkampf->setText(QString::fromUtf8(f.eingabe));
        FrmLaufMain->BitBtnOK->click();
        EXPECT_EQ(FrmLaufMain->lbTitel->text(), QString::fromUtf8(f.titel));
        EXPECT_EQ(FrmLaufMain->lbDatum->text(), QString::fromUtf8(f.datum));
        EXPECT_EQ(DM->Titel, QString::fromUtf8(f.titel));
        EXPECT_EQ(ini().readString(QStringLiteral("Wettkampf"), QStringLiteral("Titel"), {}),
                  QString::fromUtf8(f.titel));
        EXPECT_EQ(ini().readString(QStringLiteral("Wettkampf"), QStringLiteral("Datum"), {}),
                  QString::fromUtf8(f.datum));
        // Ends this run inside the loop, so the next row can open the tables again and reads its
        // own settings file.
        beenden();
    }
}

TEST_F(BearbeitungTest, ZweiterDoppelklickWechseltZumDatum) {
    dateiSchreiben(pfad(QStringLiteral("Quorvel.INI")), "[Wettkampf]\r\nTitel=Lauf\r\nDatum=3. März\r\n");
    starten();
    oeffnen(FrmLaufMain->lbTitel);
    // A second double click with no OK between: the field stays open and is filled anew with the
    // date.
    oeffnen(FrmLaufMain->lbDatum);
    EXPECT_EQ(FrmLaufMain->edWettkampf->text(), QStringLiteral("3. März"));
    FrmLaufMain->edWettkampf->setText(QStringLiteral("4. März"));
    FrmLaufMain->BitBtnOK->click();
    // The text typed last belongs to the date alone; the title keeps the value from the file.
    EXPECT_EQ(FrmLaufMain->lbTitel->text(), QStringLiteral("Lauf"));
    EXPECT_EQ(FrmLaufMain->lbDatum->text(), QStringLiteral("4. März"));
}

TEST_F(BearbeitungTest, EnterImEingabefeldBeendetDieBearbeitungEinmal) {
    starten();
    FrmLaufMain->show();
    // The mouse and key events below need a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FrmLaufMain));
    oeffnen(FrmLaufMain->lbDatum);
    int klicks = 0;
    // Counts how often OK fires. If the field and the button both answered Enter, the edit would
    // end twice and the count would be 2.
    QObject::connect(FrmLaufMain->BitBtnOK, &QPushButton::clicked, [&] { ++klicks; });
    // Opening the edit does not focus the field, so a click has to do it before typing.
    QTest::mouseClick(FrmLaufMain->edWettkampf, Qt::LeftButton);
    FrmLaufMain->edWettkampf->setText(QStringLiteral("Samstag"));
    QTest::keyClick(FrmLaufMain->edWettkampf, Qt::Key_Return);
    EXPECT_EQ(klicks, 1);
    EXPECT_FALSE(FrmLaufMain->edWettkampf->isVisible());
    EXPECT_EQ(FrmLaufMain->lbDatum->text(), QStringLiteral("Samstag"));
    // With the edit closed, Enter does nothing.
    QTest::keyClick(FrmLaufMain, Qt::Key_Return);
    EXPECT_EQ(klicks, 1);
}

TEST_F(BearbeitungTest, NichtSchreibbareEinstellungsdateiWirdGemeldet) {
    starten();
    // Made after the start, so that just the later write runs into it. A directory cannot be
    // opened as a file even by root, whom read-only permissions would not stop.
    QDir().mkdir(pfad(QStringLiteral("Quorvel.INI"))); // a directory where the file belongs
    oeffnen(FrmLaufMain->lbTitel);
    FrmLaufMain->edWettkampf->setText(QStringLiteral("Neu"));
    FrmLaufMain->BitBtnOK->click();
    ASSERT_EQ(m_meldungen.size(), 1u);
    EXPECT_EQ(m_meldungen[0].kind, ui::Kind::Error);
    // The path between the two compared parts changes with the test folder.
    EXPECT_TRUE(m_meldungen[0].text.startsWith(QStringLiteral("In "))) << m_meldungen[0].text.toStdString();
    EXPECT_TRUE(m_meldungen[0].text.endsWith(QStringLiteral(" kann nicht geschrieben werden")));
    // The label takes the new text even though saving failed. "Neu" has three characters, just
    // enough not to fall back to the default.
    EXPECT_EQ(FrmLaufMain->lbTitel->text(), QStringLiteral("Neu"));
}

// --- menu ---------------------------------------------------------------------------------

TEST_F(ShellTest, HauptmenueWieVorgesehen) {
    tabellenAnlegen();
    starten();
    // One expected menu item. A row is matched to an item by position, and name is the action's
    // objectName.
    struct Punkt {
        const char* menue;
        const char* name;
        const char* caption;
        const char* hinweis; // nullptr: none
        // True for an item with a tick, which is expected to be on at the start.
        bool schalter;
    };
    // The order counts: items are read menu after menu from left to right, so a new or moved item
    // needs its row at the same place.
    const Punkt punkte[] = {
        {"Datei", "DateiDBspeichern", "Datenbank für Zeiterfassung oder Nachmelderechner kopieren", nullptr,
         false},
        {"Datei", "DateiDatenexport", "Datenbank in Textdatei exportieren", nullptr, false},
        {"Datei", "DateiBeenden", "Programm beenden", nullptr, false},
        {"Kategorien", "KategorienErfassen", "erfassen / auswählen", nullptr, false},
        {"Kategorien", "KategorienListeDrucken", "Liste Vorschau  / drucken", nullptr, false},
        {"Teilnehmer", "TeilnehmerErfassen", "erfassen / bearbeiten", nullptr, false},
        {"Teilnehmer", "TeilnehmerStartgeldinfo",
         "Startgeldinformationen bei den Teilnehmerlisten sichtbar (ein/aus)", nullptr, true},
        {"Teilnehmer", "TeilnehmerListeNameInaktivDrucken",
         "Nicht-Teilnehmerliste nach Name  Vorschau / drucken", nullptr, false},
        {"Teilnehmer", "TeilnehmerListeNameDrucken", "Teilnehmerliste nach Name  Vorschau / drucken", nullptr,
         false},
        {"Teilnehmer", "TeilnehmerListeNummerDrucken", "Teilnehmerliste nach Startnummer  Vorschau / drucken",
         nullptr, false},
        {"Teilnehmer", "TeilnehmerListeVereinDrucken", "Teilnehmerliste nach Verein  Vorschau / drucken",
         nullptr, false},
        {"Teilnehmer", "StartlisteVorschau", "Startliste  Vorschau", nullptr, false},
        {"Teilnehmer", "StartlisteDrucken", "Startliste  drucken", nullptr, false},
        {"Teilnehmer", "AlleStartnummernDrucken",
         "Startnummern drucken (zugeteilte Nummern, mit persönlichen Daten)",
         "alle zugeteilten Startnummern im gewählten Bereich", false},
        {"Teilnehmer", "StartnummernKategorieDrucken",
         "Startnummern drucken (nach Kategorien, mit persönlichen Daten)",
         "alle zugeteilten Startnummern der gewählten Kategorien", false},
        {"Teilnehmer", "StartnummernReserveDrucken",
         "Startnummern drucken (ganzer Nummernbereich, ohne persönliche Daten)",
         "alle Startnummern im gewählten Bereich", false},
        {"Laufzeiten", "LaufzeitenEinlesen", "einlesen", nullptr, false},
        {"Laufzeiten", "LaufzeitenBerechnen", "berechnen", nullptr, false},
        {"Laufzeiten", "LaufzeitenHandeingabe", "Handeingabe", nullptr, false},
        {"Auswertung", "showForfait", "Teilnehmer ohne Zielzeit in Rangliste sichtbar (ein/aus)", nullptr,
         true},
        {"Auswertung", "RanglisteVorschau", "Ranglisten Vorschau", nullptr, false},
        {"Auswertung", "RanglisteDrucken", "Ranglisten drucken", nullptr, false},
        {"Auswertung", "ZieleinlauflisteVorschau", "Zieleinlaufliste Vorschau",
         "alphabetische Zieleinlaufliste für Walker", false},
        {"Auswertung", "ZieleinlauflisteDrucken", "Zieleinlaufliste drucken",
         "alphabetische Zieleinlaufliste für Walker", false},
        {"Auswertung", "ZeitkontrollblattVorschau", "Zeitkontrollblatt Vorschau", nullptr, false},
        {"Auswertung", "ZeitkontrollblattDrucken", "Zeitkontrollblatt drucken", nullptr, false},
        {"Auswertung", "Diplome", "Diplome drucken", nullptr, false},
        {"Auswertung", "StartnummernverlosungVorschau", "Startnummernverlosung Vorschau", nullptr, false},
        {"Auswertung", "StartnummernverlosungDrucken", "Startnummernverlosung drucken", nullptr, false},
        {"Auswertung", "PresseranglisteDrucken", "Presserangliste drucken", nullptr, false},
        {"Auswertung", "RanglisteKatVorschau", "Rangliste kategorieübergreifend Vorschau / drucken", nullptr,
         false},
        {"Dienstprogramme", "DienstprogrammeDatenTest", "Datenbank testen", nullptr, false},
        {"Dienstprogramme", "DienstprogrammeDatenbankReIndex", "Datenbank Index reparieren", nullptr, false},
    };

    // The bar: six menus in this order, then the item "Info" that acts by itself.
    const QList<QAction*> leiste = FrmLaufMain->menuBar()->actions();
    QStringList titel;
    for (QAction* a : leiste)
        titel.append(a->text());
    EXPECT_EQ(titel, (QStringList{QStringLiteral("Datei"), QStringLiteral("Kategorien"),
                                  QStringLiteral("Teilnehmer"), QStringLiteral("Laufzeiten"),
                                  QStringLiteral("Auswertung"), QStringLiteral("Dienstprogramme"),
                                  QStringLiteral("Info")}));
    // Stops here on a wrong count, because the code below indexes up to 6.
    ASSERT_EQ(leiste.size(), 7);
    EXPECT_EQ(leiste[6]->menu(), nullptr);
    EXPECT_TRUE(leiste[6]->isEnabled());

    std::vector<QAction*> gesehen;
    // Leaves out the seventh entry, whose menu() is null.
    for (int i = 0; i < 6; ++i)
        for (QAction* a : leiste[i]->menu()->actions())
            gesehen.push_back(a);
    // Equal sizes make gesehen[i] valid for each row below.
    ASSERT_EQ(gesehen.size(), std::size(punkte));
    for (std::size_t i = 0; i < std::size(punkte); ++i) {
        const Punkt& p = punkte[i];
        QAction* a = gesehen[i];
        SCOPED_TRACE(p.name);
        EXPECT_EQ(a->objectName(), QLatin1String(p.name));
        EXPECT_EQ(a->text(), QString::fromUtf8(p.caption));
        // Looks up the menu that really holds the action, so an item that slid into a neighbouring
        // menu is caught although the overall order still fits.
        QMenu* menue = nullptr;
        for (QAction* m : leiste)
            if (m->menu() && m->menu()->actions().contains(a)) menue = m->menu();
        ASSERT_NE(menue, nullptr);
        EXPECT_EQ(menue->title(), QString::fromUtf8(p.menue));
        EXPECT_TRUE(a->shortcut().isEmpty());
        // In a Qt menu text an & marks the access key, so this rules out mnemonics as the line
        // above rules out shortcuts.
        EXPECT_FALSE(a->text().contains(QLatin1Char('&')));
        EXPECT_EQ(a->isCheckable(), p.schalter);
        if (p.schalter) {
            EXPECT_TRUE(a->isChecked());
        }
        EXPECT_TRUE(a->isEnabled());
        const QString hinweis = p.hinweis ? QString::fromUtf8(p.hinweis) : QString();
        // Without a hint of its own an item shows no tip (QAction then reports its caption).
        EXPECT_EQ(a->toolTip(), hinweis.isEmpty() ? a->text() : hinweis);
        // Unlike the tool tip, the status tip has no fallback to the caption: without a hint it is
        // empty.
        EXPECT_EQ(a->statusTip(), hinweis);
    }

    // A toggle changes its tick and nothing else.
    FrmLaufMain->showForfait->trigger();
    // The loop above found the item ticked, so one trigger has to clear it.
    EXPECT_FALSE(FrmLaufMain->showForfait->isChecked());
    EXPECT_TRUE(m_meldungen.empty());
}

TEST_F(ShellTest, DateidialogeWieVorgesehen) {
    tabellenAnlegen();
    starten();
    struct Dialog {
        QFileDialog* d;
        const char* typ;    // what the type box shows
        const char* muster; // the files it lists
        const char* endung; // added to a name typed without one
        const char* datei;  // the name it proposes, empty: none
    };
    const Dialog dialoge[] = {
        {FrmLaufMain->OpenDialog, "Textfile *.txt", "*.txt", "txt", ""},
        {FrmLaufMain->SaveDialogDBF, "Datenbank *.dbf", "*.dbf", "dbf", "Teilnehmer.dbf"},
        {FrmLaufMain->SaveDialogTXT, "Teilnehmerdaten *.txt", "*.txt", "txt", "Teilnehmerdaten.txt"},
    };
    for (const Dialog& f : dialoge) {
        SCOPED_TRACE(f.d->objectName().toStdString());
        // fileTypeCombo and fileNameEdit are object names inside Qt's own file dialog; a native
        // system dialog would not have these children.
        auto* typ = f.d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(typ, nullptr);
        EXPECT_EQ(typ->currentText(), QLatin1String(f.typ));
        EXPECT_EQ(f.d->nameFilters().size(), 1);
        // The filter itself ends with its pattern in brackets, for example "(*.txt)", while the
        // type box checked above shows the text without that part.
        EXPECT_TRUE(
            f.d->nameFilters().value(0).endsWith(QStringLiteral("(%1)").arg(QLatin1String(f.muster))));
        EXPECT_EQ(f.d->defaultSuffix(), QLatin1String(f.endung));
        // An empty name means the dialog proposes none, and the name field is not looked at.
        if (*f.datei) {
            auto* name = f.d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->text(), QLatin1String(f.datei));
        }
    }
    EXPECT_EQ(FrmLaufMain->OpenDialog->windowTitle(), QStringLiteral("Laufzeiten einlesen"));
}

TEST_F(ShellTest, InfoZeigtDieVersionDesHauptfenstersUndSchliesst) {
    tabellenAnlegen();
    starten();
    // Changed after the start, so the info window passes only if it takes the text from the main
    // window when it opens.
    FrmLaufMain->lbSWVersion->setText(QStringLiteral("Version 9.9.9"));
    QString gesehen;
    mitDialogen({{QStringLiteral("FrmLaufInfo"),
                  [&](QWidget* w) {
                      // Read while the window is open; the checks after mitDialogen see it closed.
                      gesehen = FrmLaufInfo->lbSWVersion->text();
                      w->close();
                  }}},
                [] { FrmLaufMain->Info->trigger(); });
    EXPECT_EQ(gesehen, QStringLiteral("Version 9.9.9"));
    EXPECT_FALSE(FrmLaufInfo->isVisible());
    EXPECT_EQ(FrmLaufInfo->windowTitle(), QStringLiteral("Info"));
    EXPECT_EQ(FrmLaufInfo->size(), QSize(366, 407));
    EXPECT_TRUE(
        FrmLaufInfo->Memo->toPlainText().contains(QStringLiteral("Anzahl Teilnehmer am Wettkampf:   9'999")));
}

TEST_F(ShellTest, DatenTestAusDemMenueNichtModal) {
    tabellenAnlegen();
    starten();
    // No mitDialogen here: the window is not modal, so trigger() returns while it is still open.
    FrmLaufMain->DienstprogrammeDatenTest->trigger();
    EXPECT_TRUE(FrmLaufDatenTest->isVisible());
    EXPECT_FALSE(FrmLaufDatenTest->isModal());
    // Nothing modal is left, so the main window stays usable beside the test window.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(m_meldungen.empty());
}

TEST_F(ShellTest, IndexReparaturAusDemMenue) {
    tabellenAnlegen();
    starten();
    FrmLaufMain->DienstprogrammeDatenbankReIndex->trigger();
    EXPECT_FALSE(FrmLaufMain->PanelWarten->isVisible());
    // The repair keeps the previous table under this name.
    EXPECT_TRUE(QFile::exists(pfad(QStringLiteral("TeilnehmerCorrupt1.dbf"))));
    // After the repair the table is back in its order by list name.
    EXPECT_EQ(DM->TableTeilnehmer->indexName(), QStringLiteral("LISTNAME"));
    // The key routing must not stay busy once the repair is over.
    EXPECT_FALSE(FrmLaufMain->Tasten->Beschaeftigt());
}

TEST_F(ShellTest, SchliessenSpeichertEineOffeneBearbeitung) {
    tabellenAnlegen();
    datensaetzeAnhaengen(pfad(QStringLiteral("Teilnehmer.DBF")),
                         {{{QStringLiteral("NAME"), QStringLiteral("Muster")},
                           {QStringLiteral("VORNAME"), QStringLiteral("Anna")}}});
    starten();
    FrmLaufMain->show();
    tbl::Table* t = DM->TableTeilnehmer;
    t->first();
    // The record is left in edit without post(), so closing the window has to save it.
    t->edit();
    DM->TableTeilnehmerVORNAME.setAsString(QStringLiteral("Berta"));
    int geschlossen = 0;
    // Counts the signal, as closing must report itself once and not again for the hidden window.
    QObject::connect(FrmLaufMain, &TFrmLaufMain::Geschlossen, [&] { ++geschlossen; });
    FrmLaufMain->DateiBeenden->trigger();
    EXPECT_FALSE(FrmLaufMain->isVisible());
    EXPECT_EQ(geschlossen, 1);
    EXPECT_FALSE(t->isOpen()) << "the tables close with the main window, where a failure can be shown";
    EXPECT_TRUE(m_meldungen.empty());
    beenden();

    // A separate table object reads the file from disk, so the value cannot come from the
    // program's memory. beenden() above has let go of the table first.
    tbl::Table nachher;
    nachher.setFileName(pfad(QStringLiteral("Teilnehmer.DBF")));
    nachher.open(tbl::OpenMode::ReadOnly);
    nachher.first();
    // The record was appended without LISTNAME and only VORNAME was edited: saving puts the list
    // name together from NAME and VORNAME.
    EXPECT_EQ(nachher.field(QStringLiteral("LISTNAME")).asString(), QStringLiteral("Muster Berta"));
}

// A participant table whose memo file went missing on the way (a copy cut short): the start asks
// before it repairs, and "Nein" ends the program without writing; "Ja" repairs, and the main
// window opens on the records.
TEST_F(ShellTest, BeschaedigteTeilnehmertabelleWirdBeimStartZurReparaturAngeboten) {
    tabellenAnlegen();
    datensaetzeAnhaengen(pfad(QStringLiteral("Teilnehmer.DBF")),
                         {{{QStringLiteral("NAME"), QStringLiteral("Muster")},
                           {QStringLiteral("VORNAME"), QStringLiteral("Anna")},
                           {QStringLiteral("MEMO1"), QStringLiteral("Sprechertext")}}});
    // Only the memo file goes; the record still refers to a memo text that no longer exists.
    ASSERT_TRUE(QFile::remove(pfad(QStringLiteral("Teilnehmer.DBT"))));
    // Taken after the removal, so the damaged state is what "Nein" has to preserve.
    std::map<QString, QByteArray> vorher;
    for (const QString& n : QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden))
        vorher[n] = dateiInhalt(pfad(n));

    m_antwort = ui::Answer::No;
    starten();
    // The question, the error and a closing text, whose wording is not checked here.
    ASSERT_EQ(m_meldungen.size(), 3u);
    EXPECT_EQ(m_meldungen[0].kind, ui::Kind::Confirmation);
    EXPECT_TRUE(m_meldungen[0].text.contains(
        QStringLiteral("Die Memodatei Teilnehmer.DBT der Tabelle Teilnehmer.DBF fehlt.")))
        << m_meldungen[0].text.toStdString();
    EXPECT_TRUE(
        m_meldungen[0].text.endsWith(QStringLiteral("Soll die Teilnehmertabelle jetzt repariert werden?")));
    EXPECT_EQ(m_meldungen[1], (Meldung{ui::Kind::Error, kTeilnehmerFehlt}));
    EXPECT_FALSE(m_objekte->startBereit());
    // Ends the refused start before the folder is compared and the program is started again.
    beenden();
    std::map<QString, QByteArray> nachNein;
    for (const QString& n : QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden))
        nachNein[n] = dateiInhalt(pfad(n));
    EXPECT_EQ(nachNein, vorher) << "nothing written without the user's yes";

    // Emptied so that the count below covers the second start alone.
    m_meldungen.clear();
    m_antwort = ui::Answer::Yes;
    starten();
    ASSERT_TRUE(m_objekte->startBereit());
    ASSERT_EQ(m_meldungen.size(), 3u); // question, done, the memo not taken over
    EXPECT_EQ(m_meldungen[1].kind, ui::Kind::Information);
    EXPECT_EQ(m_meldungen[2].kind, ui::Kind::Warning);
    // The damaged table is kept beside the repaired one.
    EXPECT_TRUE(QFile::exists(pfad(QStringLiteral("TeilnehmerCorrupt1.dbf"))));
    EXPECT_EQ(DM->TableTeilnehmer->openMode(), tbl::OpenMode::Exclusive);
    FrmLaufMain->show();
    FrmLaufMain->activateWindow();
    // After a failed start the window closes at its first activation, which comes through the
    // event loop. The wait gives it time to arrive, so still being visible afterwards means
    // something.
    QTest::qWait(50);
    EXPECT_TRUE(FrmLaufMain->isVisible()) << "the program starts normally";
    DM->TableTeilnehmer->first();
    EXPECT_EQ(DM->TableTeilnehmerNAME.asString(), QStringLiteral("Muster"));
}

// The disk is full when the program ends: the index cannot be written, and the user is told so,
// and that the records are whole.
TEST_F(ShellTest, IndexBeimBeendenNichtGespeichertWirdGemeldet) {
    tabellenAnlegen();
    // The values leave room below them: 0.1, set later, is smaller than both 0.5 and 0.7, so the
    // edited record changes its place in an order by LAUFWERT.
    datensaetzeAnhaengen(
        pfad(QStringLiteral("Teilnehmer.DBF")),
        {{{QStringLiteral("NAME"), QStringLiteral("Muster")}, {QStringLiteral("LAUFWERT"), 0.5}},
         {{QStringLiteral("NAME"), QStringLiteral("Beispiel")}, {QStringLiteral("LAUFWERT"), 0.7}}});
    starten();
    FrmLaufMain->show();
    tbl::Table* t = DM->TableTeilnehmer;
    t->last();
    t->edit();
    DM->TableTeilnehmerLAUFWERT.setAsFloat(0.1);
    // The record is posted while the disk still has room, so the message may truthfully say that
    // the records are complete.
    t->post();
    // Starts from the real system functions and swaps out open alone.
    tbl::FileAccess voll = tbl::FileAccess::system();
    voll.open = [](const char* p, int flags, mode_t mode) {
        // Only opens that may create a file fail, with the error of a full disk; files opened
        // without O_CREAT go on to the system call.
        if (flags & O_CREAT) {
            errno = ENOSPC;
            return -1;
        }
        return ::open(p, flags, mode);
    };
    // Put in place after start and post, so the full disk is met when the program closes.
    DM->setDateizugriff(voll);
    FrmLaufMain->DateiBeenden->trigger();
    // One message in all: the failure is told once.
    ASSERT_EQ(m_meldungen.size(), 1u);
    EXPECT_EQ(m_meldungen[0].kind, ui::Kind::Warning);
    EXPECT_TRUE(m_meldungen[0].text.contains(QStringLiteral("Teilnehmer")));
    // The wording for ENOSPC, which shows that errno from the replaced open reaches the user.
    EXPECT_TRUE(m_meldungen[0].text.contains(QStringLiteral("Der Datenträger ist voll.")));
    EXPECT_TRUE(m_meldungen[0].text.contains(QStringLiteral("Die Datensätze sind vollständig gespeichert")));
}

} // namespace
