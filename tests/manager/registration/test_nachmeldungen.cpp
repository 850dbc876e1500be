// The late-registration exchange file through the participant window: the export's refusal of
// texts that would break a line, the import's rule line by line with its report, the duplicate
// check that ends every import, the dialogs, and a round trip from a main computer to a
// late-registration computer made with the database copy and back.
#include "manager/registration/laufdoppeltestartnummer.h"
#include "manager/registration/nachmeldungen.h"
#include "manager/shell/laufmain.h"
#include "tests/manager/registration/teilnehmerfixture.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <map>

using namespace teilnehmertest;

namespace {

// The fixture's Meier Hans and Meier Anna share number 20: every import ends with the report.
Antwort doppelteSchliessen(QString* text = nullptr) {
    return {"FrmDoppelteStartnummer", [text](QWidget* w) {
                if (text) *text = FrmDoppelteStartnummer->MemoDoppelteStartnummer->toPlainText();
                static_cast<QDialog*>(w)->close();
            }};
}

class NachmeldungenTest : public TeilnehmerFensterTest {
protected:
    void importieren(const QString& datei) {
        oeffnen();
        mitDialogen({dateiWaehlen("OpenDialog", datei), doppelteSchliessen()},
                    [this] { F->DatensatzImport->trigger(); });
    }
    void exportieren(const QString& datei) {
        oeffnen();
        mitDialogen({dateiWaehlen("SaveDialog", datei)}, [this] { F->DatensatzExport->trigger(); });
    }
    // Each participant's export row by LISTNAME (participants without a name by number).
    std::map<QString, nachmeldung::Zeile> zeilen() const {
        DM->TableTeilnehmer->setFiltered(false);
        std::map<QString, nachmeldung::Zeile> m;
        for (const nachmeldung::Zeile& z : nachmeldung::ausTabelle(*DM))
            m[z.name + ' ' + z.vorname + ' ' + QString::number(z.startnummer.value_or(0))] = z;
        return m;
    }
    QString memoVon(const char* listname) const {
        EXPECT_TRUE(DM->TableTeilnehmer->locate({"LISTNAME"}, {QString::fromUtf8(listname)}));
        return DM->TableTeilnehmerMEMO1.asString() + '|' + DM->TableTeilnehmerZIELZEIT.asString();
    }
};

} // namespace

TEST_F(NachmeldungenTest, DialogeUndMenue) {
    for (QAction* a : {F->DatensatzImport, F->DatensatzExport})
        EXPECT_TRUE(a->isEnabled());
    EXPECT_EQ(F->SaveDialog->windowTitle(), "Teilnehmerdaten exportieren");
    EXPECT_EQ(F->OpenDialog->windowTitle(), "Teilnehmerdaten importieren");
    for (QFileDialog* d : {F->SaveDialog, F->OpenDialog})
        EXPECT_EQ(d->defaultSuffix(), "TDA");
    EXPECT_EQ(F->SaveDialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_FALSE(F->SaveDialog->testOption(QFileDialog::DontConfirmOverwrite)) << "asks before it replaces";
    EXPECT_EQ(F->OpenDialog->fileMode(), QFileDialog::ExistingFile);
}

// Every participant is written in the window's order, also those with 0 and -1, as the format
// says; afterwards the window shows its first participant again.
TEST_F(NachmeldungenTest, ExportSchreibtAlleInDerReihenfolgeDesFensters) {
    exportieren(pfad("nach.tda"));
    const QStringList zeilen =
        QString::fromLatin1(dateiInhalt(pfad("nach.tda"))).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(zeilen.size(), 8);
    EXPECT_EQ(zeilen[0], "-1;Amsel;Eva;80;w;U1;LV Bern;Amselweg 1;3000 Bern;amsel@example.ch;;;0;");
    EXPECT_TRUE(zeilen[3].startsWith("0;Dorn;Max;"));
    EXPECT_TRUE(zeilen[7].startsWith("20;Meier;Hans;"));
    EXPECT_FALSE(F->PanelWarten->isVisible());
    EXPECT_EQ(name(), "Amsel Eva");
    EXPECT_TRUE(m_meldungen.empty());
}

// A ";" would move the fields of its line for the main computer: nothing is asked or written,
// and the message names whom to correct.
TEST_F(NachmeldungenTest, ExportVerweigertStrichpunkt) {
    gehe("Bach Urs");
    DM->TableTeilnehmer->edit();
    DM->TableTeilnehmerVEREIN.setAsString("TV; Zug");
    DM->TableTeilnehmer->post();
    oeffnen();
    F->DatensatzExport->trigger(); // no dialog may open
    ASSERT_EQ(m_meldungen.size(), 1u);
    EXPECT_EQ(m_meldungen[0].kind, ui::Kind::Error);
    EXPECT_TRUE(m_meldungen[0].text.startsWith("Die Nachmeldungen wurden NICHT exportiert."));
    EXPECT_TRUE(m_meldungen[0].text.endsWith("\rBach Urs (Startnummer 7): VEREIN"))
        << m_meldungen[0].text.toStdString();
    EXPECT_EQ(name(), "Amsel Eva"); // the filter steps ran
}

// The rule line by line, with the Part's edge cases: numbers 0 and -1, a number held by the same
// person (quiet) and by another (reported), the take-over of a registered participant without
// number, the same person who has a number, letter case and another year; bad lines reported
// and the lines after them read, lines without a name among them; the lines without a late
// registrant counted by reason.
TEST_F(NachmeldungenTest, ImportRegelnUndBericht) {
    memoVon("Dorn Max");
    DM->TableTeilnehmer->edit();
    DM->TableTeilnehmerMEMO1.setAsString("Sprecher: Dorn");
    DM->TableTeilnehmerZIELZEIT.setAsString("11:00:00:000");
    DM->TableTeilnehmer->post();
    dateiSchreiben(pfad("nach.TDA"),
                   "0;Null;Nora;90;w;D1;;;;;;;;\r\n"
                   "-1;Minus;Mia;90;w;D1;;;;;;;;\r\n"
                   "7;Bach;Urs;80;m;H1;;;;;;;;\r\n"
                   "3;Anders;Paul;80;m;H1;;;;;;;;\r\n"
                   "30;Dorn;Max;80;m;h1;TV Neu;Neuweg 1;8000 Z\xfcrich;max@neu.ch;Wahr;Wahr;25;\r\n"
                   "31;Bach;Urs;80;m;H1;;;;;;;;\r\n"
                   "33;amsel;Eva;80;w;D1;;;;;;;;\r\n"
                   "34;Cuno;Lea;79;w;D1;;;;;;;;\r\n"
                   "\r\n"
                   "x;Kaputt;Karl;;;;;;;;;;;\r\n"
                   "35;Neu;Ida;95;w;D1;;;;;F;W;\r\n"
                   "41;;Anna;90;w;D1;;;;;;;;\r\n"
                   "43;\r\n");
    importieren(pfad("nach.TDA"));

    ASSERT_EQ(m_meldungen.size(), 1u);
    EXPECT_EQ(m_meldungen[0].kind, ui::Kind::Warning);
    EXPECT_EQ(m_meldungen[0].text,
              "Nachmeldungen eingelesen: 4 neu, 1 übernommen.\r"
              "Folgende Zeilen wurden NICHT eingelesen:\r"
              "Zeile 4: Die Startnummer 3 hat schon Frei Tom; Anders Paul wurde nicht eingelesen.\r"
              "Zeile 10: 'x' ist keine gültige Startnummer.\r"
              "Zeile 12: Die Zeile hat keinen Namen; die Startnummer 41 wurde nicht eingelesen.\r"
              "Zeile 13: Die Zeile hat keinen Namen; die Startnummer 43 wurde nicht eingelesen.\r"
              "Übergangen, da ohne neue Nachmeldung:\r"
              "2 Zeilen mit Startnummer 0 oder -1\r"
              "1 Zeile, deren Startnummer dieselbe Person schon hat\r"
              "1 leere Zeile");
    EXPECT_EQ(anzahl(), 12);
    const auto z = zeilen();
    // Taken over: the file's fields, the participant's own memo and times.
    ASSERT_TRUE(z.count("Dorn Max 30"));
    EXPECT_EQ(z.at("Dorn Max 30").verein, "TV Neu");
    EXPECT_EQ(z.at("Dorn Max 30").kategorie, "H1");
    EXPECT_EQ(z.at("Dorn Max 30").plzOrt, "8000 Zürich");
    EXPECT_EQ(z.at("Dorn Max 30").startgeld, 25);
    EXPECT_EQ(z.at("Dorn Max 30").bezahlt, true);
    EXPECT_FALSE(z.count("Dorn Max 0"));
    EXPECT_EQ(memoVon("Dorn Max"), "Sprecher: Dorn|11:00:00:000");
    // Appended: the same person with a number, another letter case, another year.
    for (const char* neu :
         {"Bach Urs 31", "Bach Urs 7", "amsel Eva 33", "Amsel Eva -1", "Cuno Lea 34", "Cuno Lea -1"})
        EXPECT_TRUE(z.count(neu)) << neu;
    ASSERT_TRUE(z.count("Neu Ida 35"));
    EXPECT_EQ(z.at("Neu Ida 35").rangliste, false);
    EXPECT_EQ(z.at("Neu Ida 35").bezahlt, true);
    EXPECT_EQ(z.at("Neu Ida 35").startgeld, 0) << "an empty fee is saved as 0";
    EXPECT_FALSE(F->PanelWarten->isVisible());
    EXPECT_EQ(DM->TableTeilnehmer->indexName(), "NAME"); // left so by the duplicate check

    // The same file again imports nothing new and reports only the line that is not its holder's.
    m_meldungen.clear();
    importieren(pfad("nach.TDA"));
    EXPECT_EQ(anzahl(), 12);
    ASSERT_EQ(m_meldungen.size(), 1u);
    EXPECT_TRUE(m_meldungen[0].text.startsWith("Nachmeldungen eingelesen: 0 neu, 0 übernommen."));
    EXPECT_TRUE(m_meldungen[0].text.contains("\r6 Zeilen, deren Startnummer dieselbe Person schon hat\r"))
        << m_meldungen[0].text.toStdString();
}

// A name that the table would read back as nothing (a NUL, control characters, a soft hyphen)
// is no name: the line is reported like one without a name. A real letter beside them is a name.
TEST_F(NachmeldungenTest, NameDerLeerZurueckkaemeWirdNichtEingelesen) {
    const char tda[] = "51;\0;Anna;90;w;D1;;;;;;;;\r\n"
                       "52;\0Meier;Ben;90;m;H1;;;;;;;;\r\n"
                       "53;\x01\x7f;Cleo;90;w;D1;;;;;;;;\r\n"
                       "54;\xad;Dana;90;w;D1;;;;;;;;\r\n"
                       "55;\x01Zoller\xad;Eva;90;w;D1;;;;;;;;\r\n";
    dateiSchreiben(pfad("leer.TDA"), QByteArray(tda, sizeof tda - 1));
    importieren(pfad("leer.TDA"));
    ASSERT_EQ(m_meldungen.size(), 1u);
    EXPECT_EQ(m_meldungen[0].text,
              "Nachmeldungen eingelesen: 1 neu, 0 übernommen.\r"
              "Folgende Zeilen wurden NICHT eingelesen:\r"
              "Zeile 1: Die Zeile hat keinen Namen; die Startnummer 51 wurde nicht eingelesen.\r"
              "Zeile 2: Die Zeile hat keinen Namen; die Startnummer 52 wurde nicht eingelesen.\r"
              "Zeile 3: Die Zeile hat keinen Namen; die Startnummer 53 wurde nicht eingelesen.\r"
              "Zeile 4: Die Zeile hat keinen Namen; die Startnummer 54 wurde nicht eingelesen.");
    EXPECT_EQ(anzahl(), 9);
}

// The duplicate check runs at the end of every import, also a cancelled one, and new duplicates
// show there.
TEST_F(NachmeldungenTest, DoppelteStartnummernAmEnde) {
    oeffnen();
    QString bericht;
    mitDialogen({abbrechen("OpenDialog"), doppelteSchliessen(&bericht)},
                [this] { F->DatensatzImport->trigger(); });
    EXPECT_EQ(bericht, "Startnummer 20 gefunden bei: Meier Hans und Meier Anna");
    EXPECT_TRUE(m_meldungen.empty());
    EXPECT_EQ(name(), "Amsel Eva");
}

// A file that cannot be read is reported, and the check and the filter steps still run.
TEST_F(NachmeldungenTest, UnlesbareDateiGemeldet) {
    dateiSchreiben(pfad("weg.tda"), "1;A;B;;;;;;;;;;;\r\n");
    QFile::setPermissions(pfad("weg.tda"), QFileDevice::Permissions());
    if (QFile(pfad("weg.tda")).open(QIODevice::ReadOnly)) GTEST_SKIP() << "runs as root";
    importieren(pfad("weg.tda"));
    ASSERT_EQ(m_meldungen.size(), 1u);
    EXPECT_TRUE(m_meldungen[0].text.startsWith("Die Datei ")) << m_meldungen[0].text.toStdString();
    EXPECT_EQ(anzahl(), 8);
    EXPECT_FALSE(F->PanelWarten->isVisible());
}

// The whole road: the main computer's tables copied with the database copy onto a second data
// directory, late registrants entered there (one of them a registered participant without
// number), the export, and the import on the main computer: what was written arrives field for
// field; nothing is added a second time.
TEST_F(NachmeldungenTest, RundreiseUeberDieDatenbankkopie) {
    QTemporaryDir zweiter;
    ASSERT_TRUE(zweiter.isValid());
    mitDialogen({dateiWaehlen("SaveDialogDBF", QDir(zweiter.path()).filePath("Teilnehmer.dbf"))},
                [] { FrmLaufMain->DateiDBspeichern->trigger(); });
    m_meldungen.clear();
    beenden();

    // The late-registration computer.
    QDir::setCurrent(zweiter.path());
    starten();
    F = FrmLaufTeilnehmer;
    tbl::Table& t = *DM->TableTeilnehmer;
    ASSERT_EQ(t.recordCount(), 8);
    ASSERT_TRUE(t.locate({"LISTNAME"}, {"Dorn Max"}));
    t.edit();
    DM->TableTeilnehmerSTARTNUM.setAsInteger(40);
    DM->TableTeilnehmerEMAIL.setAsString("dorn@neu.ch");
    t.post();
    t.append();
    DM->TableTeilnehmerSTARTNUM.setAsInteger(41);
    DM->TableTeilnehmerNAME.setAsString("Nägeli");
    DM->TableTeilnehmerVORNAME.setAsString("Zoë");
    DM->TableTeilnehmerJAHRGANG.setAsString("07");
    DM->TableTeilnehmerSEX.setAsString("w");
    DM->TableTeilnehmerKATEGORIE.setAsString("D2");
    DM->TableTeilnehmerVEREIN.setAsString("LV Bern");
    DM->TableTeilnehmerSTRASSE.setAsString("Gasse 2");
    DM->TableTeilnehmerPLZ_ORT.setAsString("3000 Bern");
    DM->TableTeilnehmerEMAIL.setAsString("zoe@example.ch");
    DM->TableTeilnehmerRANGLISTE.setAsBoolean(true);
    DM->TableTeilnehmerBEZAHLT.setAsBoolean(false);
    DM->TableTeilnehmerSTARTGELD.setAsInteger(22);
    t.post();
    const auto spaet = zeilen();
    const QString datei = QDir(zweiter.path()).filePath("Nachmeldungen.TDA");
    exportieren(datei);
    ASSERT_TRUE(m_meldungen.empty());
    beenden();

    // Back on the main computer.
    QDir::setCurrent(m_dir.path());
    starten();
    F = FrmLaufTeilnehmer;
    importieren(datei);
    ASSERT_EQ(m_meldungen.size(), 1u);
    EXPECT_EQ(m_meldungen[0].kind, ui::Kind::Information) << "every late registrant was imported";
    EXPECT_EQ(m_meldungen[0].text, "Nachmeldungen eingelesen: 1 neu, 1 übernommen.\r"
                                   "Übergangen, da ohne neue Nachmeldung:\r"
                                   "2 Zeilen mit Startnummer 0 oder -1\r"
                                   "5 Zeilen, deren Startnummer dieselbe Person schon hat");
    EXPECT_EQ(anzahl(), 9);
    const auto haupt = zeilen();
    for (const char* n : {"Dorn Max 40", "Nägeli Zoë 41"}) {
        ASSERT_TRUE(haupt.count(QString::fromUtf8(n))) << n;
        EXPECT_EQ(haupt.at(QString::fromUtf8(n)), spaet.at(QString::fromUtf8(n))) << n;
    }
    EXPECT_EQ(haupt, spaet) << "both computers hold the same participants now";
    m_meldungen.clear();
    importieren(datei);
    EXPECT_EQ(anzahl(), 9);
    ASSERT_EQ(m_meldungen.size(), 1u);
    EXPECT_EQ(m_meldungen[0].kind, ui::Kind::Information);
    EXPECT_TRUE(m_meldungen[0].text.startsWith("Nachmeldungen eingelesen: 0 neu, 0 übernommen.\r"));
}
