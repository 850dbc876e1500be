// End to end: the real main window and start-signal dialog under the offscreen platform, typed
// into with QTest, with a clock the test sets; the time files are compared byte for byte.
#include "capture/formkategorie.h"
#include "capture/formzeiterfassung.h"
#include "database/records.h"
#include "platform/table/table.h"
#include "platform/text/dateigruppe.h"
#include "platform/tone/tone.h"
#include "platform/ui/messagebox.h"
#include "tests/capture/helfer.h"

#include "tests/common/dialoge.h"
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "tests/common/testutil.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using erfassung::DatumZeit;
using testhelfer::dz;
using testutil::dateiInhalt;

namespace {

struct Box {
    ui::Kind kind;
    QString text;
};

class FensterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(daten.isValid());
        alterOrt = QDir::currentPath();
        QDir::setCurrent(daten.path());
        port::setDevice("null");
        ui::setInterceptor([this](ui::Kind k, const QString& text, ui::Buttons) {
            boxen.push_back({k, text});
            if (antworten.empty()) return ui::Answer::Ok;
            const ui::Answer a = antworten.front();
            antworten.pop_front();
            return a;
        });
    }
    void TearDown() override {
        fenster.reset();
        port::setBeforePlay(nullptr);
        port::setStalled(false);
        ui::setInterceptor(nullptr);
        port::setDevice("default");
        QDir::setCurrent(alterOrt);
    }

    TFormZeiterfassung& starten() {
        fenster.reset();
        fenster = std::make_unique<TFormZeiterfassung>(nullptr, [this] { return uhr; });
        fenster->show();
        return *fenster;
    }
    // Presses Start at `t`, types the two lists, confirms with OK and lets the timer take it over.
    void startsignal(DatumZeit t, const QString& nummern, const QString& kategorien,
                     bool uebernehmen = true) {
        uhr = t;
        QTest::mouseClick(fenster->btStart, Qt::LeftButton);
        TFormKategorie* d = fenster->FormKategorie;
        ASSERT_TRUE(d->isVisible());
        QTest::keyClicks(d->edStartnummerStart, nummern);
        QTest::keyClicks(d->edKategorieStart, kategorien);
        QTest::mouseClick(d->btOK, Qt::LeftButton);
        ASSERT_FALSE(d->isVisible());
        if (uebernehmen) fenster->TimerStartuebernahmeTimer();
    }
    // Types a start number and presses Enter at `t`.
    void einlauf(DatumZeit t, const QString& nummer) {
        uhr = t;
        fenster->edStartnummer->setFocus();
        QTest::keyClicks(fenster->edStartnummer, nummer);
        QTest::keyClick(fenster->edStartnummer, Qt::Key_Return);
    }
    // Runs befehl and `tun` on the program's own question box once befehl has opened it.
    static void beiBox(const std::function<void(QMessageBox*)>& tun, const std::function<void()>& befehl) {
        testutil::mitDialogen({{QString(),
                                [&](QWidget* w) {
                                    auto* box = qobject_cast<QMessageBox*>(w);
                                    ASSERT_NE(box, nullptr);
                                    tun(box);
                                }}},
                              befehl);
    }
    QByteArray laufzeiten() const { return dateiInhalt(daten.filePath(QStringLiteral("Laufzeiten.tx$"))); }
    QByteArray startzeiten() const { return dateiInhalt(daten.filePath(QStringLiteral("Startzeiten.tx$"))); }
    QStringList boxTexte() const {
        QStringList l;
        for (const Box& b : boxen)
            l.append(b.text);
        return l;
    }

    QTemporaryDir daten;
    QString alterOrt;
    DatumZeit uhr = dz(2024, 5, 18, 9, 0, 0, 0);
    std::vector<Box> boxen;
    std::deque<ui::Answer> antworten;
    std::unique_ptr<TFormZeiterfassung> fenster;
};

TEST_F(FensterTest, StartsInAnEmptyDirectory) {
    TFormZeiterfassung& f = starten();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Kembrosa"));
    EXPECT_EQ(laufzeiten(), QByteArray());
    EXPECT_EQ(startzeiten(), QByteArray());
    EXPECT_EQ(f.Speicher().AnzahlStarts(), 0);
    EXPECT_FALSE(f.TableTeilnehmer->isOpen());
    EXPECT_TRUE(f.cbSignal->isChecked());
    EXPECT_TRUE(f.lbTonhinweis->isHidden());
    EXPECT_TRUE(f.lbSchreibwarnung->isHidden());
    EXPECT_TRUE(f.lbZeitfileSave->text().isEmpty());
    EXPECT_TRUE(boxen.empty());
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    EXPECT_EQ(QApplication::focusWidget(), f.edStartnummer);
}

// The start-up reports a bad line of Startzeiten.tx$ in a box; the operator takes a few seconds to
// read it while the take-over timer keeps ticking underneath.
TEST_F(FensterTest, StartUpErrorBoxLeftOpenWhileTheTimerTicks) {
    testutil::dateiSchreiben(daten.filePath(QStringLiteral("Startzeiten.tx$")),
                             "Startzeit;09:00:00:000;Kategorie A\r\nStartzeit;xx:00:00:000;Kategorie B\r\n");
    ui::setInterceptor([this](ui::Kind k, const QString& text, ui::Buttons) {
        boxen.push_back({k, text});
        QTest::qWait(1500);
        return ui::Answer::Ok;
    });
    TFormZeiterfassung& f = starten();
    ASSERT_EQ(boxen.size(), 1u);
    EXPECT_TRUE(boxen[0].text.contains(QStringLiteral("xx:00:00:000"))) << boxen[0].text.toStdString();
    EXPECT_EQ(f.Speicher().AnzahlStarts(), 1);
    startsignal(dz(2024, 5, 18, 9, 30, 0, 0), QString(), QStringLiteral("C"));
    EXPECT_TRUE(startzeiten().endsWith("Startzeit;09:30:00:000;Kategorie C\r\n"));
}

TEST_F(FensterTest, WithoutSoundDeviceTheToneIsSwitchedOffQuietly) {
    port::setDevice("hw:97,0");
    TFormZeiterfassung& f = starten();
    EXPECT_FALSE(f.cbSignal->isChecked());
    EXPECT_FALSE(f.lbTonhinweis->isHidden());
    EXPECT_TRUE(f.lbTonhinweis->text().contains(QStringLiteral("ausgeschaltet")));
    // Ticked again by the operator: the failed tone switches it off again, still without a box.
    f.cbSignal->setChecked(true);
    einlauf(dz(2024, 5, 18, 10, 0, 0, 0), QStringLiteral("5"));
    // The tone plays on its own thread; its failure reaches the window a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.cbSignal->isChecked(); }, 5000));
    EXPECT_EQ(laufzeiten(), QByteArray("5;10:00:00:000\r\n"));
    EXPECT_TRUE(boxen.empty()) << boxTexte().join(QLatin1Char('|')).toStdString();
}

// The Part's examples, typed as an operator would, then exported and read back byte for byte.
TEST_F(FensterTest, StartSignalsFinishesAndExportGiveTheDocumentedFiles) {
    TFormZeiterfassung& f = starten();
    TFormKategorie* d = f.FormKategorie;

    startsignal(dz(2024, 5, 18, 9, 30, 0, 125), QString(), QStringLiteral("a/d"));
    EXPECT_EQ(f.edStartzeit->text(), QStringLiteral("09:30:00:125"));
    EXPECT_EQ(f.edKategorie->text(), QStringLiteral("Kat: A/D  "));
    EXPECT_EQ(d->edKategorieStart->text(), QStringLiteral("A/D"));

    // The list fields take letters, digits and "/" only: no ";" can split a start line.
    startsignal(dz(2024, 5, 18, 9, 31, 12, 4), QStringLiteral("23 / ;56"), QString());
    EXPECT_EQ(f.edKategorie->text(), QStringLiteral("Num: 23/56"));

    // Start pressed again while the dialog is open: ignored, the first press's time counts.
    uhr = dz(2024, 5, 18, 9, 40, 0, 0);
    QTest::mouseClick(f.btStart, Qt::LeftButton);
    uhr = dz(2024, 5, 18, 9, 40, 5, 0);
    QTest::mouseClick(f.btStart, Qt::LeftButton);
    QTest::keyClicks(d->edKategorieStart, QStringLiteral("h"));
    QTest::keyClicks(d->edStartnummerStart, QStringLiteral("7"));
    // A finish taken while the dialog is open stands before the signal's line.
    einlauf(dz(2024, 5, 18, 9, 41, 0, 0), QString());
    QTest::mouseClick(d->btOK, Qt::LeftButton);
    f.TimerStartuebernahmeTimer();
    EXPECT_EQ(f.edKategorie->text(), QStringLiteral("Kat: H  Num: 7"));

    // Cancel: nothing written, the time display stays, the "für" display is emptied.
    uhr = dz(2024, 5, 18, 9, 45, 0, 0);
    QTest::mouseClick(f.btStart, Qt::LeftButton);
    QTest::keyClick(d->edKategorieStart, Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
    f.TimerStartuebernahmeTimer();
    EXPECT_EQ(f.edStartzeit->text(), QStringLiteral("09:40:00:000"));
    EXPECT_TRUE(f.edKategorie->text().isEmpty());

    einlauf(dz(2024, 5, 18, 10, 2, 45, 830), QStringLiteral("23"));
    EXPECT_EQ(f.lbLaufzeit->text(), QStringLiteral("Laufzeit = 00:31:33:826"));
    einlauf(dz(2024, 5, 18, 10, 2, 46, 0), QString());
    EXPECT_TRUE(f.lbLaufzeit->text().isEmpty());
    einlauf(dz(2024, 5, 18, 10, 2, 47, 0), QStringLiteral("007"));
    einlauf(dz(2024, 5, 18, 10, 2, 48, 0), QStringLiteral("0"));
    einlauf(dz(2024, 5, 18, 10, 2, 49, 0), QStringLiteral("99"));
    EXPECT_EQ(f.lbLaufzeit->text(), QStringLiteral("Startzeit nicht gefunden"));
    einlauf(dz(2024, 5, 18, 10, 2, 50, 0), QStringLiteral("x1"));

    EXPECT_EQ(f.Historie(), QStringList({
                                QStringLiteral("Nr: xxx   Einlaufzeit: 09:41:00:000  (Tageszeit)"),
                                QStringLiteral("Nr: 23     Laufzeit = 00:31:33:826"),
                                QStringLiteral("Nr: xxx   Einlaufzeit: 10:02:46:000  (Tageszeit)"),
                                QStringLiteral("Nr: 7     Laufzeit = 00:22:47:000"),
                                QStringLiteral("Nr: xxx   Einlaufzeit: 10:02:48:000  (Tageszeit)"),
                                QStringLiteral("Nr: 99   Einlaufzeit: 10:02:49:000  (Tageszeit)"),
                                QStringLiteral("Nr: xxx   Einlaufzeit: 10:02:50:000  (Tageszeit)"),
                            }));
    EXPECT_TRUE(f.edStartnummer->text().isEmpty());

    const QByteArray erwartet = "Startzeit;09:30:00:125;Kategorie A/D\r\n"
                                "Startzeit;09:31:12:004;Teilnehmer 23/56\r\n"
                                ";09:41:00:000\r\n"
                                "Startzeit;09:40:00:000;Kategorie H\r\n"
                                "Startzeit;09:40:00:000;Teilnehmer 7\r\n"
                                "23;10:02:45:830\r\n"
                                ";10:02:46:000\r\n"
                                "7;10:02:47:000\r\n"
                                "0;10:02:48:000\r\n"
                                "99;10:02:49:000\r\n"
                                ";10:02:50:000\r\n";
    EXPECT_EQ(laufzeiten(), erwartet);
    EXPECT_EQ(startzeiten(), QByteArray("Startzeit;09:30:00:125;Kategorie A/D\r\n"
                                        "Startzeit;09:31:12:004;Teilnehmer 23/56\r\n"
                                        "Startzeit;09:40:00:000;Kategorie H\r\n"
                                        "Startzeit;09:40:00:000;Teilnehmer 7\r\n"));

    // Export: to the chosen file and a backup in the data directory, then the working file is empty.
    QTemporaryDir ziele;
    const QString ziel = ziele.filePath(QStringLiteral("Lauf1.txt"));
    f.SpeichernDialog = [&] { return ziel; };
    uhr = dz(2024, 5, 18, 12, 0, 0, 0);
    QTest::mouseClick(f.btZeitenSpeichern, Qt::LeftButton);
    EXPECT_TRUE(boxen.empty()) << boxTexte().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dateiInhalt(ziel), erwartet);
    EXPECT_EQ(dateiInhalt(daten.filePath(QStringLiteral("BACKUP_45430") + QLocale().decimalPoint() +
                                         QStringLiteral("50000_Lauf1.txt"))),
              erwartet);
    EXPECT_EQ(laufzeiten(), QByteArray());
    EXPECT_EQ(f.lbZeitfileSave->text(), QDir::toNativeSeparators(ziel));
    EXPECT_TRUE(f.Historie().isEmpty());
    EXPECT_TRUE(f.PanelWarten->isHidden());

    // Export to an existing name: refused, nothing touched.
    einlauf(dz(2024, 5, 18, 12, 1, 0, 0), QStringLiteral("56"));
    QTest::mouseClick(f.btZeitenSpeichern, Qt::LeftButton);
    EXPECT_EQ(f.lbZeitfileSave->text(),
              QStringLiteral("Die Zeitdaten wurden nicht gespeichert. Wählen Sie einen neuen Filenamen."));
    EXPECT_EQ(laufzeiten(), QByteArray("56;12:01:00:000\r\n"));
    EXPECT_EQ(f.Historie().size(), 1);

    // A second export holds only what came after the first.
    f.SpeichernDialog = [&] { return ziele.filePath(QStringLiteral("Lauf2.txt")); };
    QTest::mouseClick(f.btZeitenSpeichern, Qt::LeftButton);
    EXPECT_EQ(dateiInhalt(ziele.filePath(QStringLiteral("Lauf2.txt"))), QByteArray("56;12:01:00:000\r\n"));
}

TEST_F(FensterTest, RestartRebuildsTheStartTableSoRunTimesStayTheSame) {
    {
        starten();
        startsignal(dz(2024, 5, 18, 23, 50, 0, 0), QStringLiteral("023"), QStringLiteral("B"));
        startsignal(dz(2024, 5, 18, 23, 55, 0, 0), QStringLiteral("41"), QString());
        einlauf(dz(2024, 5, 18, 23, 58, 0, 0), QStringLiteral("23"));
        EXPECT_EQ(fenster->lbLaufzeit->text(), QStringLiteral("Laufzeit = 00:08:00:000"))
            << "\"023\" finds 23";
        einlauf(dz(2024, 5, 18, 23, 54, 0, 0), QStringLiteral("41"));
        EXPECT_EQ(fenster->lbLaufzeit->text(), QStringLiteral("Laufzeit = -00:01:00:000"))
            << "a finish before its start is shown as negative";
    }
    // Restarted after midnight: the starts are rebuilt from Startzeiten.tx$.
    uhr = dz(2024, 5, 19, 0, 5, 0, 0);
    TFormZeiterfassung& f = starten();
    ASSERT_EQ(f.Speicher().AnzahlStarts(), 3);
    einlauf(dz(2024, 5, 19, 0, 10, 0, 0), QStringLiteral("23"));
    EXPECT_EQ(f.lbLaufzeit->text(), QStringLiteral("Laufzeit = 00:20:00:000"));
    einlauf(dz(2024, 5, 19, 0, 11, 0, 0), QStringLiteral("41"));
    EXPECT_EQ(f.lbLaufzeit->text(), QStringLiteral("Laufzeit = 00:16:00:000"));
    EXPECT_EQ(laufzeiten(), QByteArray("Startzeit;23:50:00:000;Kategorie B\r\n"
                                       "Startzeit;23:50:00:000;Teilnehmer 023\r\n"
                                       "Startzeit;23:55:00:000;Teilnehmer 41\r\n"
                                       "23;23:58:00:000\r\n"
                                       "41;23:54:00:000\r\n"
                                       "23;00:10:00:000\r\n"
                                       "41;00:11:00:000\r\n"));
}

TEST_F(FensterTest, SecondStartBeforeTheTakeOverLosesNoSignal) {
    TFormZeiterfassung& f = starten();
    startsignal(dz(2024, 5, 18, 9, 0, 0, 0), QString(), QStringLiteral("A"), /*uebernehmen=*/false);
    startsignal(dz(2024, 5, 18, 9, 0, 0, 700), QString(), QStringLiteral("B"));
    EXPECT_EQ(startzeiten(), QByteArray("Startzeit;09:00:00:000;Kategorie A\r\n"
                                        "Startzeit;09:00:00:700;Kategorie B\r\n"));
    EXPECT_EQ(f.Speicher().AnzahlStarts(), 2);
    f.TimerStartuebernahmeTimer();
    EXPECT_EQ(f.Speicher().AnzahlStarts(), 2) << "nothing is taken over twice";
}

TEST_F(FensterTest, ClosingWritesAConfirmedSignalThatTheTimerHasNotTakenYet) {
    starten();
    startsignal(dz(2024, 5, 18, 9, 0, 0, 0), QStringLiteral("5"), QString(), /*uebernehmen=*/false);
    fenster->close();
    EXPECT_EQ(startzeiten(), QByteArray("Startzeit;09:00:00:000;Teilnehmer 5\r\n"));
}

TEST_F(FensterTest, AFailedWriteIsKeptRetriedAndShownInRedUntilOnDisk) {
    TFormZeiterfassung& f = starten();
    bool voll = true;
    f.Speicher().Laufzeiten().setZugriff({[&voll](int fd, const void* p, size_t n) -> ssize_t {
                                              if (voll) {
                                                  errno = ENOSPC;
                                                  return -1;
                                              }
                                              return ::write(fd, p, n);
                                          },
                                          [](int fd) { return ::fdatasync(fd); }});
    einlauf(dz(2024, 5, 18, 10, 0, 0, 0), QStringLiteral("1"));
    einlauf(dz(2024, 5, 18, 10, 0, 1, 0), QStringLiteral("2"));
    EXPECT_FALSE(f.lbSchreibwarnung->isHidden());
    EXPECT_TRUE(f.lbSchreibwarnung->text().contains(QStringLiteral("2 Zeile(n) noch NICHT gespeichert")))
        << f.lbSchreibwarnung->text().toStdString();
    EXPECT_EQ(laufzeiten(), QByteArray());
    EXPECT_TRUE(boxen.empty()) << "no box stops the operator during a race";
    // Closing now would lose them: the operator is asked, and No keeps the window open.
    QString frage;
    beiBox(
        [&](QMessageBox* box) {
            frage = box->text();
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No)) << "Enter keeps the lines";
            box->button(QMessageBox::No)->click();
        },
        [&] { EXPECT_FALSE(f.close()); });
    EXPECT_TRUE(frage.startsWith(QStringLiteral("2 Zeile(n) konnten noch nicht gespeichert werden")))
        << frage.toStdString();
    EXPECT_TRUE(f.isVisible());
    voll = false;
    f.TimerStartuebernahmeTimer();
    EXPECT_TRUE(f.lbSchreibwarnung->isHidden());
    einlauf(dz(2024, 5, 18, 10, 0, 2, 0), QStringLiteral("3"));
    EXPECT_EQ(laufzeiten(), QByteArray("1;10:00:00:000\r\n2;10:00:01:000\r\n3;10:00:02:000\r\n"));
}

TEST_F(FensterTest, InitialisingBacksUpUnexportedTimesAndEmptiesEverything) {
    TFormZeiterfassung& f = starten();
    startsignal(dz(2024, 5, 18, 9, 0, 0, 0), QString(), QStringLiteral("A"));
    einlauf(dz(2024, 5, 18, 9, 30, 0, 0), QStringLiteral("5"));
    const QByteArray vorher = laufzeiten();

    antworten = {ui::Answer::Yes, ui::Answer::No};
    QTest::mouseClick(f.btSpeicherInitialisieren, Qt::LeftButton);
    EXPECT_EQ(boxTexte(), QStringList({QStringLiteral("Haben Sie die aktuellen Zeiten gespeichert?"),
                                       QStringLiteral("Alle Zeiten im Speicher werden gelöscht!")}));
    EXPECT_EQ(laufzeiten(), vorher);
    EXPECT_EQ(f.Speicher().AnzahlStarts(), 1);

    boxen.clear();
    antworten = {ui::Answer::Yes, ui::Answer::Yes};
    uhr = dz(2024, 5, 18, 12, 0, 0, 0);
    QTest::mouseClick(f.btSpeicherInitialisieren, Qt::LeftButton);
    ASSERT_EQ(boxen.size(), 3u);
    EXPECT_EQ(boxen[2].kind, ui::Kind::Information);
    const QString backup = f.Speicher().backupPfad(QStringLiteral("Laufzeiten.txt"), uhr);
    EXPECT_TRUE(boxen[2].text.contains(QDir::toNativeSeparators(backup)));
    EXPECT_EQ(dateiInhalt(backup), vorher);
    EXPECT_EQ(laufzeiten(), QByteArray());
    EXPECT_EQ(startzeiten(), QByteArray());
    EXPECT_EQ(f.Speicher().AnzahlStarts(), 0);
    EXPECT_TRUE(f.edStartzeit->text().isEmpty());
    EXPECT_TRUE(f.edKategorie->text().isEmpty());
    EXPECT_TRUE(f.Historie().isEmpty());
}

// Enter is the finish wherever the focus is, except on a button: a button reached with Tab takes
// Enter for itself, as a focused button does beside a default button.
TEST_F(FensterTest, EnterOnAFocusedButtonPressesThatButton) {
    TFormZeiterfassung& f = starten();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.cbActivateDatabase->setFocus();
    uhr = dz(2024, 5, 18, 10, 0, 0, 0);
    QTest::keyClick(f.cbActivateDatabase, Qt::Key_Return);
    EXPECT_EQ(laufzeiten(), QByteArray(";10:00:00:000\r\n"));

    f.btStart->setFocus();
    QTest::keyClick(f.btStart, Qt::Key_Return);
    EXPECT_TRUE(f.FormKategorie->isVisible());
    EXPECT_EQ(laufzeiten(), QByteArray(";10:00:00:000\r\n")) << "no finish written";
    QTest::keyClick(f.FormKategorie->edKategorieStart, Qt::Key_Escape);
}

TEST_F(FensterTest, HistoryIsEmptiedWhenItHoldsMoreThan1000Lines) {
    TFormZeiterfassung& f = starten();
    for (int i = 0; i < 1001; ++i) {
        uhr = dz(2024, 5, 18, 10, 0, 0, i);
        f.btEinlaufClick();
    }
    EXPECT_EQ(f.Historie().size(), 1001);
    f.btEinlaufClick();
    EXPECT_EQ(f.Historie().size(), 1);
}

// Two runners finish close together: the operator presses Enter twice, 20 ms apart, with the tone
// switched on. ALSA's null device takes a buffer at once, so the hook holds each tone for the 50 ms
// a sound card takes to play it. The second time must not wait for the first tone.
TEST_F(FensterTest, TwoQuickFinishesGetTimesAsFarApartAsTheKeyPresses) {
    std::atomic<int> toene{0};
    QByteArray beimErstenTon;
    port::setBeforePlay([&] {
        if (toene++ == 0) beimErstenTon = laufzeiten();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });
    fenster = std::make_unique<TFormZeiterfassung>(); // the system clock
    TFormZeiterfassung& f = *fenster;
    f.show();
    ASSERT_TRUE(f.cbSignal->isChecked());
    f.edStartnummer->setFocus();
    QTest::keyClicks(f.edStartnummer, QStringLiteral("1"));
    QTest::keyClick(f.edStartnummer, Qt::Key_Return);
    // The first time is taken while its key is handled: the second key comes 20 ms after that
    // handling has ended, however long a loaded machine took for it.
    const auto t1 = std::chrono::steady_clock::now();
    QTest::keyClicks(f.edStartnummer, QStringLiteral("2"));
    std::this_thread::sleep_until(t1 + std::chrono::milliseconds(20));
    QTest::keyClick(f.edStartnummer, Qt::Key_Return);
    ASSERT_TRUE(f.Tonspieler().waitIdle(5000));

    const QStringList zeilen =
        QString::fromLatin1(laufzeiten()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(zeilen.size(), 2);
    const auto ms = [](const QString& zeile) {
        const QStringList t = zeile.section(QLatin1Char(';'), 1).split(QLatin1Char(':'));
        return ((t[0].toInt() * 60 + t[1].toInt()) * 60 + t[2].toInt()) * 1000 + t[3].toInt();
    };
    int abstand = ms(zeilen[1]) - ms(zeilen[0]);
    if (abstand < 0) abstand += 86400000; // across midnight
    EXPECT_GE(abstand, 19);
    EXPECT_LT(abstand, 45) << "the second finish's time waited for the first tone";
    EXPECT_EQ(toene.load(), 2) << "every finish is confirmed by its tone";
    EXPECT_TRUE(beimErstenTon.startsWith("1;")) << "the line is on disk before its tone";
}

// The sound card stalls during a race: the first finish's tone is given up after two seconds and
// reported, the second one waits on the card when the operator closes the station. Closing waits
// for nothing, the player's thread ends with the window, and the report queued for the window
// before it went finds no window.
TEST_F(FensterTest, ClosingWhileTheToneStallsLeavesNoThreadAndNoLateCall) {
    std::atomic<int> toene{0};
    std::atomic<int> spieler{0}; // the playing thread
    port::setBeforePlay([&] {
        spieler = testutil::threadKennung();
        ++toene;
    });
    port::setStalled(true);
    TFormZeiterfassung& f = starten();
    ASSERT_TRUE(f.cbSignal->isChecked());
    for (const char* nummer : {"1", "2"}) {
        QTest::keyClicks(f.edStartnummer, QString::fromLatin1(nummer));
        QTest::keyClick(f.edStartnummer, Qt::Key_Return);
    }
    // No event is handled from here on until the window is gone: the note stays queued.
    std::this_thread::sleep_for(std::chrono::milliseconds(2300));
    ASSERT_EQ(toene.load(), 2) << "the first tone was not given up";
    QElapsedTimer dauer;
    dauer.start();
    fenster.reset();
    EXPECT_LT(dauer.elapsed(), 500) << "closing waited for the stalled card";
    EXPECT_TRUE(testutil::threadBeendet(spieler)) << "the player's thread outlived the window";
    QCoreApplication::processEvents();
    EXPECT_EQ(dateiInhalt(daten.filePath(QStringLiteral("Laufzeiten.tx$"))).count('\n'), 2);
}

// The operator closes the station while the disk refuses two lines, and leaves the question open
// while the disk comes back: its count follows, and once nothing waits it closes and so does the
// station, since nothing is lost any more.
TEST_F(FensterTest, QuestionOnClosingFollowsTheWaitingLinesAndClosesWhenNoneWait) {
    TFormZeiterfassung& f = starten();
    int erlaubt = 0; // writes the disk takes before it refuses again
    f.Speicher().Laufzeiten().setZugriff({[&erlaubt](int fd, const void* p, size_t n) -> ssize_t {
                                              if (erlaubt <= 0) {
                                                  errno = ENOSPC;
                                                  return -1;
                                              }
                                              --erlaubt;
                                              return ::write(fd, p, n);
                                          },
                                          [](int fd) { return ::fdatasync(fd); }});
    einlauf(dz(2024, 5, 18, 10, 0, 0, 0), QStringLiteral("1"));
    einlauf(dz(2024, 5, 18, 10, 0, 1, 0), QStringLiteral("2"));
    ASSERT_EQ(f.Speicher().wartend(), 2);
    QStringList fragen;
    beiBox(
        [&](QMessageBox* box) {
            fragen.append(box->text());
            erlaubt = 1;
            f.TimerStartuebernahmeTimer(); // the retry of the next second: one line gets through
            fragen.append(box->text());
            EXPECT_TRUE(box->isVisible());
            erlaubt = 100;
            f.TimerStartuebernahmeTimer(); // and the other
        },
        [&] { EXPECT_TRUE(f.close()); });
    ASSERT_EQ(fragen.size(), 2);
    EXPECT_TRUE(fragen[0].startsWith(QStringLiteral("2 Zeile(n)"))) << fragen[0].toStdString();
    EXPECT_TRUE(fragen[1].startsWith(QStringLiteral("1 Zeile(n)"))) << fragen[1].toStdString();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(laufzeiten(), QByteArray("1;10:00:00:000\r\n2;10:00:01:000\r\n"));
}

// The data directory vanishes during the race (a stick pulled, a folder moved away): the time files
// cannot be written back, so their lines are in memory only, though none waits to be written.
// Closing asks all the same, and No keeps the station open; the red bar shows both files' notes
// whole and stays on a click. Once the directory is back, the next second writes everything back
// and the question closes by itself.
TEST_F(FensterTest, ClosingAsksWhileAVanishedFileCouldNotBeWrittenBack) {
    TFormZeiterfassung& f = starten();
    startsignal(dz(2024, 5, 18, 9, 0, 0, 0), QString(), QStringLiteral("A"));
    einlauf(dz(2024, 5, 18, 10, 0, 0, 0), QStringLiteral("1"));
    einlauf(dz(2024, 5, 18, 10, 0, 1, 0), QStringLiteral("2"));
    const QByteArray lauf = laufzeiten();
    const QByteArray start = startzeiten();
    const QByteArray weg = QFile::encodeName(daten.path() + QStringLiteral("_weg"));
    const QByteArray hier = QFile::encodeName(daten.path());
    ASSERT_EQ(::rename(hier.constData(), weg.constData()), 0);
    f.TimerStartuebernahmeTimer();
    EXPECT_EQ(f.Speicher().wartend(), 0);
    EXPECT_EQ(f.Speicher().ungesichert(), 4) << "three lines of Laufzeiten.tx$, one of Startzeiten.tx$";

    const QString balken = f.lbSchreibwarnung->text();
    EXPECT_TRUE(balken.contains(QStringLiteral("Laufzeiten.tx$ wurde während des Laufs gelöscht.")) &&
                balken.contains(QStringLiteral("Startzeiten.tx$ wurde während des Laufs gelöscht.")))
        << balken.toStdString();
    const QRect platz = f.lbSchreibwarnung->contentsRect();
    EXPECT_LE(f.lbSchreibwarnung->fontMetrics()
                  .boundingRect(platz, Qt::TextWordWrap | Qt::AlignCenter, balken)
                  .height(),
              platz.height())
        << "the end of the bar's text is cut off";
    QTest::mouseClick(f.lbSchreibwarnung, Qt::LeftButton);
    EXPECT_FALSE(f.lbSchreibwarnung->isHidden()) << "the only trace of lines held in memory";

    QString frage;
    beiBox(
        [&](QMessageBox* box) {
            frage = box->text();
            box->button(QMessageBox::No)->click();
        },
        [&] { EXPECT_FALSE(f.close()); });
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(frage.startsWith(QStringLiteral("4 Zeile(n) konnten noch nicht gespeichert werden")))
        << frage.toStdString();

    beiBox(
        [&](QMessageBox*) {
            ASSERT_EQ(::rename(weg.constData(), hier.constData()), 0);
            f.TimerStartuebernahmeTimer();
        },
        [&] { EXPECT_TRUE(f.close()); });
    EXPECT_EQ(laufzeiten(), lauf);
    EXPECT_EQ(startzeiten(), start);
}

// During the race the working file is deleted, then replaced by another file. Every acknowledged
// line is back in it, in order and once, the red bar says what happened, no box stops the operator,
// and the export holds everything.
TEST_F(FensterTest, WorkingFileDeletedOrReplacedDuringTheRaceGetsEveryLineBack) {
    TFormZeiterfassung& f = starten();
    startsignal(dz(2024, 5, 18, 9, 0, 0, 0), QString(), QStringLiteral("A"));
    einlauf(dz(2024, 5, 18, 10, 0, 0, 0), QStringLiteral("1"));
    einlauf(dz(2024, 5, 18, 10, 0, 1, 0), QStringLiteral("2"));
    QByteArray bestaetigt = laufzeiten();
    ASSERT_EQ(bestaetigt,
              QByteArray("Startzeit;09:00:00:000;Kategorie A\r\n1;10:00:00:000\r\n2;10:00:01:000\r\n"));
    const QString lauf = daten.filePath(QStringLiteral("Laufzeiten.tx$"));

    ASSERT_TRUE(QFile::remove(lauf));
    einlauf(dz(2024, 5, 18, 10, 0, 2, 0), QStringLiteral("3"));
    bestaetigt += "3;10:00:02:000\r\n";
    EXPECT_EQ(laufzeiten(), bestaetigt);
    EXPECT_FALSE(f.lbSchreibwarnung->isHidden());
    EXPECT_TRUE(f.lbSchreibwarnung->text().startsWith(QStringLiteral(
        "Laufzeiten.tx$ wurde während des Laufs gelöscht. Alle 3 Zeile(n) seit dem letzten Export wurden "
        "wieder hineingeschrieben.")))
        << f.lbSchreibwarnung->text().toStdString();

    // Replaced between two finishes: the check of the next second notices it.
    const QString fremd = daten.filePath(QStringLiteral("fremd.txt"));
    testutil::dateiSchreiben(fremd, "alt;08:00:00:000\r\n");
    ASSERT_EQ(::rename(QFile::encodeName(fremd).constData(), QFile::encodeName(lauf).constData()), 0);
    f.TimerStartuebernahmeTimer();
    EXPECT_EQ(laufzeiten(), bestaetigt);
    const QStringList beiseite =
        QDir(daten.path()).entryList({QStringLiteral("Laufzeiten_ersetzt_*.txt")}, QDir::Files);
    ASSERT_EQ(beiseite.size(), 1);
    EXPECT_EQ(dateiInhalt(daten.filePath(beiseite.first())), QByteArray("alt;08:00:00:000\r\n"));
    EXPECT_TRUE(f.lbSchreibwarnung->text().contains(QStringLiteral("durch eine andere Datei ersetzt")));
    EXPECT_TRUE(f.lbSchreibwarnung->text().contains(beiseite.first()));
    einlauf(dz(2024, 5, 18, 10, 0, 3, 0), QStringLiteral("4"));
    bestaetigt += "4;10:00:03:000\r\n";
    EXPECT_EQ(laufzeiten(), bestaetigt);

    // The start-time file, too.
    ASSERT_TRUE(QFile::remove(daten.filePath(QStringLiteral("Startzeiten.tx$"))));
    f.TimerStartuebernahmeTimer();
    EXPECT_EQ(startzeiten(), QByteArray("Startzeit;09:00:00:000;Kategorie A\r\n"));
    EXPECT_TRUE(f.lbSchreibwarnung->text().contains(
        QStringLiteral("Startzeiten.tx$ wurde während des Laufs gelöscht.")));
    EXPECT_TRUE(boxen.empty()) << boxTexte().join(QLatin1Char('|')).toStdString();

    // The operator has read it: a click takes the bar away.
    QTest::mouseClick(f.lbSchreibwarnung, Qt::LeftButton);
    EXPECT_TRUE(f.lbSchreibwarnung->isHidden());

    QTemporaryDir ziele;
    const QString ziel = ziele.filePath(QStringLiteral("Lauf1.txt"));
    f.SpeichernDialog = [&] { return ziel; };
    QTest::mouseClick(f.btZeitenSpeichern, Qt::LeftButton);
    EXPECT_EQ(dateiInhalt(ziel), bestaetigt);
    EXPECT_EQ(laufzeiten(), QByteArray());
}

// A station already runs on the directory (the real program, in a process of its own): a second
// one is refused with a German message before it touches any file, and can start once the first
// has ended, here by a kill.
TEST_F(FensterTest, ASecondStationOnTheSameDirectoryIsRefusedBeforeItTouchesAFile) {
    const QString lauf = daten.filePath(QStringLiteral("Laufzeiten.tx$"));
    testutil::dateiSchreiben(lauf, "1;10:00:00:000\r\n");
    QProcess erste;
    erste.setWorkingDirectory(daten.path());
    QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
    umgebung.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    erste.setProcessEnvironment(umgebung);
    erste.start(testutil::binaryDir() + QStringLiteral("/bin/TirraskoPro"), {});
    ASSERT_TRUE(erste.waitForStarted());
    // The start-up ends with Startzeiten.tx$.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QFileInfo::exists(daten.filePath(QStringLiteral("Startzeiten.tx$"))); }, 20000));
    const auto stand = [this] {
        QStringList s;
        for (const QFileInfo& fi :
             QDir(daten.path())
                 .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
            struct stat st {};
            ::stat(QFile::encodeName(fi.filePath()).constData(), &st);
            s.append(QStringLiteral("%1 %2 %3.%4 %5")
                         .arg(fi.fileName())
                         .arg(st.st_size)
                         .arg(st.st_mtim.tv_sec)
                         .arg(st.st_mtim.tv_nsec)
                         .arg(QString::fromLatin1(dateiInhalt(fi.filePath()).toHex())));
        }
        return s;
    };
    const QStringList vorher = stand();

    fenster = stationOeffnen();
    EXPECT_EQ(fenster, nullptr);
    ASSERT_EQ(boxen.size(), 1u);
    EXPECT_EQ(boxen[0].kind, ui::Kind::Error);
    EXPECT_TRUE(boxen[0].text.contains(QStringLiteral("läuft bereits eine Zeiterfassung")))
        << boxen[0].text.toStdString();
    EXPECT_EQ(stand(), vorher);
    EXPECT_EQ(erste.state(), QProcess::Running);

    erste.kill();
    ASSERT_TRUE(erste.waitForFinished());
    fenster = stationOeffnen();
    ASSERT_NE(fenster, nullptr);
    EXPECT_EQ(boxen.size(), 1u);
    EXPECT_EQ(laufzeiten(), QByteArray("1;10:00:00:000\r\n"));
}

// --- participant display and table replacement ---------------------------------------------

void tabellenAnlegen(const QString& dir) {
    records::leereTabellenAnlegen(dir);
    tbl::Table k;
    k.setFileName(QDir(dir).filePath(records::KategorienDatei));
    k.open(tbl::OpenMode::Exclusive);
    for (const auto& [code, name] : {std::pair{"H", "Herren"}, std::pair{"D", "Damen"}}) {
        k.append();
        k.field(QStringLiteral("CODE")).setAsString(QString::fromLatin1(code));
        k.field(QStringLiteral("KATEGORIE")).setAsString(QString::fromLatin1(name));
        k.post();
    }
    k.close();
    tbl::Table t;
    t.setFileName(QDir(dir).filePath(records::TeilnehmerDatei));
    t.open(tbl::OpenMode::Exclusive);
    struct P {
        const char* name;
        int nummer;
        const char* kategorie;
    };
    for (const P& p : {P{"Muster Hans", 23, "h"}, P{"Beispiel Eva", 12, "D"}, P{"Ohne Nummer", 0, "H"},
                       P{"Abgemeldet", -1, "H"}}) {
        t.append();
        t.field(QStringLiteral("LISTNAME")).setAsString(QString::fromLatin1(p.name));
        t.field(QStringLiteral("JAHRGANG")).setAsString(QStringLiteral("85"));
        t.field(QStringLiteral("VEREIN")).setAsString(QStringLiteral("LC Beispiel"));
        t.field(QStringLiteral("KATEGORIE")).setAsString(QString::fromLatin1(p.kategorie));
        t.field(QStringLiteral("STARTNUM")).setAsInteger(p.nummer);
        t.field(QStringLiteral("MEMO1")).setAsString(QStringLiteral("Sieger 2023"));
        t.post();
    }
    t.close();
}

TEST_F(FensterTest, ParticipantDisplayAndFinishOfAKnownRunner) {
    tabellenAnlegen(daten.path());
    TFormZeiterfassung& f = starten();
    f.cbActivateDatabase->setChecked(true);
    EXPECT_TRUE(boxen.empty()) << boxTexte().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(f.lbTeilnehmerzahl->isHidden());
    EXPECT_EQ(f.lbTeilnehmerzahl->text(), QStringLiteral("2 Teilnehmer"));

    startsignal(dz(2024, 5, 18, 9, 21, 33, 485), QString(), QStringLiteral("H"));
    f.edStartnummer->setFocus();
    QTest::keyClicks(f.edStartnummer, QStringLiteral("2"));
    EXPECT_EQ(f.lbName->text(), QStringLiteral("Name zu Startnummer nicht gefunden"));
    EXPECT_FALSE(f.TeilnehmerGefunden);
    QTest::keyClicks(f.edStartnummer, QStringLiteral("3"));
    EXPECT_TRUE(f.TeilnehmerGefunden);
    EXPECT_EQ(f.lbName->text(), QStringLiteral("Muster Hans,  Jg85"));
    EXPECT_EQ(f.lbClub->text(), QStringLiteral("LC Beispiel"));
    EXPECT_EQ(f.lbKategorie->text(), QStringLiteral("Herren")) << "the code h finds the category H";
    EXPECT_EQ(f.MemoTeilnehmer->toPlainText(), QStringLiteral("Sieger 2023"));

    uhr = dz(2024, 5, 18, 10, 2, 45, 830);
    QTest::keyClick(f.edStartnummer, Qt::Key_Return);
    EXPECT_EQ(f.Historie(), QStringList({QStringLiteral("Nr: 23   Muster Hans,  Jg85,  LC Beispiel"),
                                         QStringLiteral("Laufzeit = 00:41:12:345   Herren"), QString()}));
    EXPECT_EQ(f.lbName->text(), QStringLiteral("Muster Hans,  Jg85")) << "labels keep the finished runner";
    EXPECT_FALSE(f.TeilnehmerGefunden);

    // A found runner without any start.
    QTest::keyClicks(f.edStartnummer, QStringLiteral("12"));
    ASSERT_TRUE(f.TeilnehmerGefunden);
    uhr = dz(2024, 5, 18, 10, 3, 0, 0);
    QTest::keyClick(f.edStartnummer, Qt::Key_Return);
    EXPECT_EQ(f.lbLaufzeit->text(), QStringLiteral("Startzeit nicht gefunden"));

    QTest::keyClicks(f.edStartnummer, QStringLiteral("100000"));
    EXPECT_TRUE(f.edStartnummer->text().isEmpty());

    f.cbActivateDatabase->setChecked(false);
    EXPECT_FALSE(f.TableTeilnehmer->isOpen());
    EXPECT_FALSE(f.TableKategorien->isOpen());
    EXPECT_TRUE(f.lbName->text().isEmpty());
}

TEST_F(FensterTest, TickingWithoutParticipantTableWarnsAndUnticks) {
    TFormZeiterfassung& f = starten();
    f.cbActivateDatabase->setChecked(true);
    ASSERT_GE(boxen.size(), 2u);
    EXPECT_EQ(boxen[0].text, QStringLiteral("Tabelle Teilnehmer nicht vorhanden oder Versionsproblem"));
    EXPECT_EQ(boxen.back().kind, ui::Kind::Error);
    EXPECT_FALSE(f.cbActivateDatabase->isChecked());
    EXPECT_FALSE(f.TableTeilnehmer->isOpen());
    EXPECT_FALSE(f.TableKategorien->isOpen());
}

TEST_F(FensterTest, TickingWithoutCategoryTableKeepsParticipantsWithoutCategoryNames) {
    tabellenAnlegen(daten.path());
    ASSERT_TRUE(QFile::remove(daten.filePath(QStringLiteral("Kategorien.DBF"))));
    TFormZeiterfassung& f = starten();
    f.cbActivateDatabase->setChecked(true);
    ASSERT_EQ(boxen.size(), 2u);
    EXPECT_EQ(boxen[0].text, QStringLiteral("Tabelle Kategorien nicht vorhanden oder Versionsproblem"));
    EXPECT_EQ(boxen[1].kind, ui::Kind::Error);
    EXPECT_TRUE(f.cbActivateDatabase->isChecked());
    EXPECT_TRUE(f.TableTeilnehmer->isOpen());
    EXPECT_TRUE(f.lbTeilnehmerzahl->isHidden()) << "no count for a failed opening";
    f.edStartnummer->setFocus();
    QTest::keyClicks(f.edStartnummer, QStringLiteral("23"));
    EXPECT_TRUE(f.TeilnehmerGefunden);
    EXPECT_EQ(f.lbName->text(), QStringLiteral("Muster Hans,  Jg85"));
    EXPECT_EQ(f.MemoTeilnehmer->toPlainText(), QStringLiteral("Sieger 2023"));
    EXPECT_TRUE(f.lbKategorie->text().isEmpty());
}

// A table replacement whose way back failed too leaves the station's participant group half
// replaced, its marker pending. Ticking the box settles it first (said in one line) and opens the
// whole new group.
TEST_F(FensterTest, TickingSettlesAPendingReplacementBeforeTheTableOpens) {
    tabellenAnlegen(daten.path());
    QTemporaryDir neu;
    tabellenAnlegen(neu.path());
    {
        tbl::Table t;
        t.setFileName(QDir(neu.path()).filePath(records::TeilnehmerDatei));
        t.open(tbl::OpenMode::Exclusive);
        t.first();
        t.edit();
        t.field(QStringLiteral("MEMO1")).setAsString(QString(900, QLatin1Char('n')));
        t.post();
        t.close();
    }
    std::vector<std::pair<QString, QString>> dateien;
    for (const char* n : {"Teilnehmer.DBF", "Teilnehmer.DBT", "Teilnehmer.MDX"})
        dateien.emplace_back(QDir(neu.path()).filePath(QLatin1String(n)), daten.filePath(QLatin1String(n)));
    text::Dateizugriff io = text::Dateizugriff::system();
    io.rename = [echt = io.rename](const char* von, const char* nach) {
        const QByteArray v(von), z(nach);
        if ((z.endsWith("/Teilnehmer.DBT") && v.endsWith(".neu~")) || v.endsWith(".alt~"))
            return errno = EIO, -1;
        return echt(von, nach);
    };
    bool offen = false;
    ASSERT_FALSE(text::copyFilesAtomically(dateien, nullptr, io, QStringLiteral("Eine Probe"), &offen));
    ASSERT_TRUE(offen);

    TFormZeiterfassung& f = starten();
    f.cbActivateDatabase->setChecked(true);
    ASSERT_FALSE(boxen.empty());
    EXPECT_EQ(boxen[0].text, QStringLiteral("Eine Probe wurde abgeschlossen."));
    EXPECT_TRUE(f.cbActivateDatabase->isChecked());
    ASSERT_TRUE(f.TableTeilnehmer->isOpen());
    f.edStartnummer->setFocus();
    QTest::keyClicks(f.edStartnummer, QStringLiteral("23"));
    ASSERT_TRUE(f.TeilnehmerGefunden);
    EXPECT_EQ(f.MemoTeilnehmer->toPlainText(), QString(900, QLatin1Char('n')));
}

TEST_F(FensterTest, TableReplacementKeepsOneFilePerTableAndRefusesTheDataDirectory) {
    tabellenAnlegen(daten.path());
    QTemporaryDir neu;
    tabellenAnlegen(neu.path());
    // The manager's copy names the files with lower-case extensions.
    for (const char* endung : {"DBF", "DBT", "MDX"})
        ASSERT_TRUE(QFile::rename(
            neu.filePath(QStringLiteral("Teilnehmer.") + QLatin1String(endung)),
            neu.filePath(QStringLiteral("Teilnehmer.") + QString::fromLatin1(endung).toLower())));
    ASSERT_TRUE(QFile::rename(neu.filePath(QStringLiteral("Kategorien.DBF")),
                              neu.filePath(QStringLiteral("Kategorien.dbf"))));
    {
        tbl::Table t;
        t.setFileName(neu.filePath(QStringLiteral("Teilnehmer.dbf")));
        t.open(tbl::OpenMode::Exclusive);
        t.append();
        t.field(QStringLiteral("LISTNAME")).setAsString(QStringLiteral("Nachgemeldet Ida"));
        t.field(QStringLiteral("STARTNUM")).setAsInteger(77);
        t.post();
        t.close();
    }

    TFormZeiterfassung& f = starten();
    f.cbActivateDatabase->setChecked(true);
    ASSERT_EQ(f.lbTeilnehmerzahl->text(), QStringLiteral("2 Teilnehmer"));

    // The data directory itself, spelled differently: refused, nothing copied, tables reopened.
    f.OeffnenDialog = [&] { return daten.path() + QStringLiteral("/./Teilnehmer.DBF"); };
    f.DateiDBaktualisierenClick();
    ASSERT_EQ(boxen.size(), 1u);
    EXPECT_TRUE(boxen[0].text.startsWith(
        QStringLiteral("Das Quellen- und Zielverzeichnis ist das selbe Verzeichnis.")));
    EXPECT_TRUE(f.cbActivateDatabase->isChecked());
    EXPECT_TRUE(f.TableTeilnehmer->isOpen());

    boxen.clear();
    f.OeffnenDialog = [&] { return neu.filePath(QStringLiteral("Teilnehmer.dbf")); };
    f.DateiDBaktualisierenClick();
    EXPECT_EQ(boxTexte(), QStringList({QStringLiteral("Die Datenbank mit den Teilnehmern wurde ersetzt."),
                                       QStringLiteral("Die Datenbank mit den Kategorien wurde ersetzt.")}));
    EXPECT_TRUE(f.cbActivateDatabase->isChecked());
    EXPECT_EQ(f.lbTeilnehmerzahl->text(), QStringLiteral("3 Teilnehmer"));
    QStringList namen = QDir(daten.path()).entryList(QDir::Files);
    namen.sort();
    EXPECT_EQ(namen, QStringList({"Kategorien.DBF", "Laufzeiten.tx$", "Startzeiten.tx$", "Teilnehmer.DBF",
                                  "Teilnehmer.DBT", "Teilnehmer.MDX"}))
        << "the copies replace the files whatever the spelling of their names";

    // Participant files incomplete: not replaced, categories still are.
    boxen.clear();
    ASSERT_TRUE(QFile::remove(neu.filePath(QStringLiteral("Teilnehmer.mdx"))));
    f.DateiDBaktualisierenClick();
    ASSERT_EQ(boxen.size(), 2u);
    EXPECT_TRUE(
        boxen[0].text.startsWith(QStringLiteral("Die Datenbank mit den Teilnehmern wurde NICHT ersetzt.")));
    EXPECT_EQ(boxen[1].text, QStringLiteral("Die Datenbank mit den Kategorien wurde ersetzt."));

    // The category file chosen: the participant files are not even looked at.
    boxen.clear();
    f.OeffnenDialog = [&] { return neu.filePath(QStringLiteral("Kategorien.dbf")); };
    f.DateiDBaktualisierenClick();
    EXPECT_EQ(boxTexte(), QStringList({QStringLiteral("Die Datenbank mit den Kategorien wurde ersetzt.")}));
}

// A participant file that cannot be replaced (here marked read-only) must not leave the others
// replaced: the three files change together or not at all.
TEST_F(FensterTest, TableReplacementChangesTheThreeParticipantFilesAllOrNone) {
    tabellenAnlegen(daten.path());
    QTemporaryDir neu;
    tabellenAnlegen(neu.path());
    {
        tbl::Table t;
        t.setFileName(neu.filePath(QStringLiteral("Teilnehmer.DBF")));
        t.open(tbl::OpenMode::Exclusive);
        t.append();
        t.field(QStringLiteral("LISTNAME")).setAsString(QStringLiteral("Nachgemeldet Ida"));
        t.field(QStringLiteral("STARTNUM")).setAsInteger(77);
        t.field(QStringLiteral("MEMO1")).setAsString(QStringLiteral("neu"));
        t.post();
        t.close();
    }
    std::vector<QByteArray> vorher;
    for (const char* endung : {"DBF", "DBT", "MDX"})
        vorher.push_back(dateiInhalt(daten.filePath(QStringLiteral("Teilnehmer.") + QLatin1String(endung))));
    ASSERT_EQ(::chmod(QFile::encodeName(daten.filePath(QStringLiteral("Teilnehmer.MDX"))).constData(), 0444),
              0);

    TFormZeiterfassung& f = starten();
    f.cbActivateDatabase->setChecked(true);
    f.OeffnenDialog = [&] { return neu.filePath(QStringLiteral("Teilnehmer.DBF")); };
    f.DateiDBaktualisierenClick();
    ASSERT_FALSE(boxen.empty());
    EXPECT_EQ(boxen[0].kind, ui::Kind::Error);
    EXPECT_TRUE(
        boxen[0].text.startsWith(QStringLiteral("Die Datenbank mit den Teilnehmern wurde NICHT ersetzt.\r")))
        << boxen[0].text.toStdString();
    int i = 0;
    for (const char* endung : {"DBF", "DBT", "MDX"})
        EXPECT_EQ(dateiInhalt(daten.filePath(QStringLiteral("Teilnehmer.") + QLatin1String(endung))),
                  vorher[i++])
            << endung << " was replaced alone";
    EXPECT_EQ(f.lbTeilnehmerzahl->text(), QStringLiteral("2 Teilnehmer"));
    EXPECT_TRUE(QDir(daten.path()).entryList({QStringLiteral("*~")}, QDir::Files | QDir::Hidden).isEmpty())
        << "no temporary file is left";
}

} // namespace
