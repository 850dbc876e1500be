// The participant text export: the exact bytes of a small fixture, the memo-text filter on the
// way, and a cancelled save dialog.
#include "manager/registration/laufsuchememotext.h"
#include "manager/shell/laufmain.h"
#include "tests/manager/shell/shellfixture.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace shelltest;

namespace {

class ExportTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        tabellenAnlegen();
        auto satz = [](std::initializer_list<std::pair<const char*, QVariant>> werte) {
            QVariantMap m;
            for (const auto& [k, v] : werte)
                m.insert(QString::fromLatin1(k), v);
            return m;
        };
        datensaetzeAnhaengen(pfad(QStringLiteral("Teilnehmer.DBF")),
                             {satz({{"NAME", QStringLiteral("Zürcher")},
                                    {"VORNAME", QStringLiteral("Beat")},
                                    {"JAHRGANG", QStringLiteral("71")},
                                    {"SEX", QStringLiteral("m")},
                                    {"KATEGORIE", QStringLiteral("H1")},
                                    {"STARTNUM", -1},
                                    {"PLZ_ORT", QStringLiteral("8000 Zürich")},
                                    {"LAUFZEIT", QStringLiteral("keine Zeit")},
                                    {"MEMO1", QStringLiteral("vip/")}}),
                              satz({{"NAME", QStringLiteral("Muster")},
                                    {"VORNAME", QStringLiteral("Anna")},
                                    {"JAHRGANG", QStringLiteral("85")},
                                    {"SEX", QStringLiteral("w")},
                                    {"KATEGORIE", QStringLiteral("D1")},
                                    {"STARTNUM", 12},
                                    {"VEREIN", QStringLiteral("LV Dorf")},
                                    {"STRASSE", QStringLiteral("Hauptstr. 1")},
                                    {"PLZ_ORT", QStringLiteral("1234 Dorf")},
                                    {"EMAIL", QStringLiteral("anna@example.org")},
                                    {"MEMO1", QStringLiteral("Zeile eins\r\nZeile zwei")}}),
                              satz({{"NAME", QStringLiteral("Abt")}, {"VORNAME", QStringLiteral("Carl")}})});
        starten();
        DM->TableTeilnehmer->setIndexName(QStringLiteral("NAME"));
    }

    // The export with the filter texts given, into datei.
    void exportieren(const QString& text1, const QString& text2, bool oder, const QString& datei) {
        mitDialogen({{QStringLiteral("FrmSucheMemoText"),
                      [&](QWidget*) {
                          EXPECT_TRUE(FrmSucheMemoText->edMemo1->text().isEmpty());
                          FrmSucheMemoText->edMemo1->setText(text1);
                          FrmSucheMemoText->edMemo2->setText(text2);
                          (oder ? FrmSucheMemoText->rbOder : FrmSucheMemoText->rbUnd)->setChecked(true);
                          FrmSucheMemoText->BitBtn1->click();
                      }},
                     dateiWaehlen(QStringLiteral("SaveDialogTXT"), datei)},
                    [] { FrmLaufMain->DateiDatenexport->trigger(); });
    }
};

TEST_F(ExportTest, SchreibtKopfUndJedenTeilnehmerInDerAktuellenOrdnung) {
    dateiSchreiben(pfad(QStringLiteral("alt.txt")),
                   "ein viel zu langer alter Inhalt, der ganz ersetzt werden muss\r\n");
    exportieren({}, {}, false, pfad(QStringLiteral("alt.txt")));
    const QByteArray erwartet =
        "NAME;VORNAME;JG;SEX;ADRESSE;ORT;EMAIL;VEREIN;KAT;STARTNR;LAUFZEIT;MEMO\r\n"
        "Abt;Carl;;;;;;;;;;;\r\n" // no start number at all: the value stays empty
        "Muster;Anna;85;w;Hauptstr. 1;1234 Dorf;anna@example.org;LV Dorf;D1;12;;Zeile eins\r\n"
        "Zeile zwei;\r\n"
        "Z\xFC"
        "rcher;Beat;71;m;;8000 Z\xFC"
        "rich;;;H1;-1;keine Zeit;vip/;\r\n";
    EXPECT_EQ(dateiInhalt(pfad(QStringLiteral("alt.txt"))).toStdString(), erwartet.toStdString());
    EXPECT_TRUE(m_meldungen.empty());
    // Index and filter as found; the walk ends at the end of the table.
    EXPECT_EQ(DM->TableTeilnehmer->indexName(), QStringLiteral("NAME"));
    EXPECT_FALSE(DM->TableTeilnehmer->filtered());
    EXPECT_TRUE(DM->TableTeilnehmer->eof());
    EXPECT_FALSE(FrmLaufMain->PanelWarten->isVisible());
}

TEST_F(ExportTest, FolgtDemFilterDerTabelleUndDemMemoFilter) {
    DM->TableTeilnehmer->setFilter(QStringLiteral("NAME <> 'Abt'"));
    DM->TableTeilnehmer->setFiltered(true);
    struct Fall {
        const char* t1;
        const char* t2;
        bool oder;
        QList<QByteArray> namen;
    };
    const Fall faelle[] = {
        {"", "", false, {"Muster", "Z\xFCrcher"}},
        {"VIP", "", false, {"Z\xFCrcher"}},
        {"", "zeile", false, {"Muster"}},
        {"vip", "zeile", false, {}},
        {"vip", "zeile", true, {"Muster", "Z\xFCrcher"}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(std::string(f.t1) + "/" + f.t2);
        exportieren(QString::fromUtf8(f.t1), QString::fromUtf8(f.t2), f.oder, pfad(QStringLiteral("t.txt")));
        QList<QByteArray> namen;
        for (const QByteArray& zeile : dateiInhalt(pfad(QStringLiteral("t.txt"))).split('\n').mid(1))
            if (zeile.count(';') >= 10) namen.append(zeile.left(zeile.indexOf(';')));
        EXPECT_EQ(namen, f.namen);
        EXPECT_TRUE(DM->TableTeilnehmer->filtered());
        EXPECT_EQ(DM->TableTeilnehmer->filter(), QStringLiteral("NAME <> 'Abt'"));
    }
}

TEST_F(ExportTest, AbbrechenNachDemFilterSchreibtNichts) {
    mitDialogen({{QStringLiteral("FrmSucheMemoText"), [](QWidget* w) { w->close(); }},
                 abbrechen(QStringLiteral("SaveDialogTXT"))},
                [] { FrmLaufMain->DateiDatenexport->trigger(); });
    EXPECT_FALSE(QFile::exists(pfad(QStringLiteral("Teilnehmerdaten.txt"))));
    EXPECT_TRUE(m_meldungen.empty());
}

TEST_F(ExportTest, NichtSchreibbaresZielWirdGemeldet) {
    const QString datei = pfad(QStringLiteral("fehlt/Teilnehmerdaten.txt")); // a directory that is not there
    exportieren({}, {}, false, datei);
    ASSERT_EQ(m_meldungen.size(), 1u);
    EXPECT_EQ(m_meldungen[0].kind, ui::Kind::Error);
    EXPECT_TRUE(m_meldungen[0].text.startsWith(QStringLiteral("Die Datei ") +
                                               QDir::toNativeSeparators(datei) +
                                               QStringLiteral(" konnte nicht geschrieben werden.\r")))
        << m_meldungen[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(datei));
    EXPECT_FALSE(FrmLaufMain->PanelWarten->isVisible());
}

} // namespace
