// Every list and ranking command run from its menu item over a small competition: previews
// rendered, prints into the PDF file the print dialog chose, read back with pdftotext. The run
// times are computed by the commands; the expectations are worked out by hand below.
#include "manager/printing/laufreports.h"
#include "manager/printing/listen.h"
#include "manager/shell/laufmain.h"
#include "tests/manager/printing/auswertungfixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>

using namespace auswertungtest;

// Readable texts in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

QString L(const char* s) {
    return QString::fromUtf8(s);
}

// The printed line of a page that holds the word.
QString zeile(const pdfwords::Pdf& pdf, int seite, const char* wort) {
    for (const QString& z : pdf.lines(seite))
        if (z.split(QLatin1Char(' ')).contains(L(wort))) return z;
    return {};
}

// Pages whose text holds the phrase.
bool hat(const pdfwords::Pdf& pdf, int seite, const char* text) {
    return pdf.pageText(seite).contains(L(text));
}

// Start times: HA 10:00, DA 10:05, JU 09:30 (nobody), XX is no category.
//   HA  Meier 11    finish 10:40:00:000                      -> 00:40:00,0  rank 1
//       Zeller 12   finish 10:41:12:389                      -> 00:41:12,3  rank 2
//       Gleich 13   the same finish, after Zeller in the table -> 00:41:12,3  rank 3
//       Eigen 17    own start 10:02:00:000, finish 10:44:30:500 -> 00:42:30,5 rank 4
//       Klein 14    category written "ha", finish 10:45:00:000 -> 00:45:00,0  rank 5
//       Aufgeber 15 own start, no finish                     -> aufgegeben, no rank
//       Ohne 16     nothing                                  -> keine Zeit, no rank
//       Neu 0, Weg -1
//   DA  Amrein 21 finish 10:50:30:000 -> 00:45:30,0; Bach 22 finish 11:01:00:000 -> 00:56:00,0;
//       Halt 23 own start, no finish -> aufgegeben
//   XX  Fremd 31 finish 10:30:00:000: no category, no run time
class Auswertung : public AuswertungTest {
protected:
    void SetUp() override {
        AuswertungTest::SetUp();
        starten({kategorie("HA", "Herren A", "10:00:00:000", true, 20),
                 kategorie("DA", "Damen A", "10:05:00:000", false, 15),
                 kategorie("JU", "Jugend", "09:30:00:000", true, 10)},
                {teilnehmer("Meier", "Jan", "HA", 11, {{"ZIELZEIT", L("10:40:00:000")}, {"BEZAHLT", true}}),
                 teilnehmer("Zeller", "Urs", "HA", 12, {{"ZIELZEIT", L("10:41:12:389")}}),
                 teilnehmer("Gleich", "Max", "HA", 13, {{"ZIELZEIT", L("10:41:12:389")}}),
                 teilnehmer("Klein", "Leo", "ha", 14, {{"ZIELZEIT", L("10:45:00:000")}}),
                 teilnehmer("Aufgeber", "Tom", "HA", 15, {{"STARTZEIT", L("10:00:30:000")}}),
                 teilnehmer("Ohne", "Zeit", "HA", 16), teilnehmer("Neu", "Nina", "HA", 0),
                 teilnehmer("Weg", "Walter", "HA", -1),
                 teilnehmer("Eigen", "Start", "HA", 17,
                            {{"STARTZEIT", L("10:02:00:000")}, {"ZIELZEIT", L("10:44:30:500")}}),
                 teilnehmer("Amrein", "Eva", "DA", 21, {{"ZIELZEIT", L("10:50:30:000")}, {"STARTGELD", 15}}),
                 teilnehmer("Bach", "Anna", "DA", 22,
                            {{"ZIELZEIT", L("11:01:00:000")},
                             {"PLZ_ORT", L("8050 Zürich-Oerlikon, Hinterdorfstrasse beim Bahnhof")}}),
                 teilnehmer("Halt", "Heidi", "DA", 23, {{"STARTZEIT", L("10:05:00:000")}}),
                 teilnehmer("Fremd", "Fritz", "XX", 31, {{"ZIELZEIT", L("10:30:00:000")}})});
        ASSERT_FALSE(HasFatalFailure());
        m_main = FrmLaufMain;
    }
    TFrmLaufMain* m_main = nullptr;
};

const QStringList alle{QStringLiteral("HA"), QStringLiteral("DA"), QStringLiteral("JU")};

} // namespace

TEST_F(Auswertung, RanglistenProKategorieMitUndOhneTeilnehmerOhneZielzeit) {
    ausloesen(m_main->RanglisteVorschau, {waehlen(alle)});
    tabelleZurueck();
    auto pdf = vorschauen();
    // One preview per selected category in stored order; the empty category still gets its page.
    ASSERT_EQ(m_vorschauen.size(), 3u);
    ASSERT_EQ(pdf.pages, 3);
    EXPECT_TRUE(hat(pdf, 0, "Rangliste der Kategorie HA: Herren A"));
    EXPECT_TRUE(hat(pdf, 1, "Rangliste der Kategorie DA: Damen A"));
    EXPECT_TRUE(hat(pdf, 2, "Rangliste der Kategorie JU: Jugend"));
    EXPECT_TRUE(hat(pdf, 2, "Rang Num Name"));
    const QStringList ha{L("1 11 Meier Jan 80 LV Wil 9500 Wil 00:40:00,0"),
                         L("2 12 Zeller Urs 80 LV Wil 9500 Wil 00:41:12,3"),
                         L("3 13 Gleich Max 80 LV Wil 9500 Wil 00:41:12,3"),
                         L("4 17 Eigen Start 80 LV Wil 9500 Wil 00:42:30,5"),
                         L("5 14 Klein Leo 80 LV Wil 9500 Wil 00:45:00,0"),
                         L("15 Aufgeber Tom 80 LV Wil 9500 Wil aufgegeben"),
                         L("16 Ohne Zeit 80 LV Wil 9500 Wil keine Zeit")};
    const QStringList zeilen = pdf.lines(0);
    const auto kopf = zeilen.indexOf(L("Rang Num Name Jg Verein Wohnort Laufzeit"));
    ASSERT_GE(kopf, 0) << zeilen.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(zeilen.mid(kopf + 1, ha.size()), ha);
    EXPECT_EQ(zeile(pdf, 1, "Amrein"), L("1 21 Amrein Eva 80 LV Wil 9500 Wil 00:45:30,0"));
    EXPECT_EQ(zeile(pdf, 1, "Halt"), L("23 Halt Heidi 80 LV Wil 9500 Wil aufgegeben"));
    EXPECT_FALSE(hat(pdf, 0, "Neu")) << "start number 0";
    EXPECT_FALSE(hat(pdf, 0, "Fremd"));

    // Toggle off: "keine Zeit" leaves the ranking, "aufgegeben" stays, the ranks do not change.
    m_vorschauen.clear();
    m_main->showForfait->trigger();
    ASSERT_FALSE(m_main->showForfait->isChecked());
    ausloesen(m_main->RanglisteVorschau, {waehlen({QStringLiteral("HA")})});
    pdf = vorschauen();
    ASSERT_EQ(pdf.pages, 1);
    EXPECT_FALSE(hat(pdf, 0, "Ohne"));
    EXPECT_EQ(zeile(pdf, 0, "Aufgeber"), ha[5]);
    EXPECT_EQ(zeile(pdf, 0, "Klein"), ha[4]);
    tabelleZurueck();
}

TEST_F(Auswertung, RanglistenDruckenGehenAlleInDieEineDateiJedeAufNeuerSeite) {
    ausloesen(m_main->RanglisteDrucken, {waehlen({QStringLiteral("HA"), QStringLiteral("DA")}), drucken()});
    tabelleZurueck();
    EXPECT_TRUE(m_vorschauen.empty());
    const auto pdf = gedruckt();
    ASSERT_EQ(pdf.pages, 2);
    EXPECT_TRUE(hat(pdf, 0, "Rangliste der Kategorie HA"));
    EXPECT_TRUE(hat(pdf, 1, "Rangliste der Kategorie DA"));
    EXPECT_EQ(zeile(pdf, 1, "Bach").left(10), L("2 22 Bach "));
}

TEST_F(Auswertung, ZieleinlauflisteOhneLaufzeitSpalteWoDieKategorieSieNichtZeigt) {
    ausloesen(m_main->ZieleinlauflisteVorschau, {waehlen({QStringLiteral("HA"), QStringLiteral("DA")})});
    const auto pdf = vorschauen();
    ASSERT_EQ(pdf.pages, 2);
    // Name order, both words included; HA shows the run-time column, DA (flag off) does not,
    // and its other columns stay where they are.
    EXPECT_EQ(zeile(pdf, 0, "StartNr"), L("StartNr Name Jg Verein Wohnort Laufzeit"));
    EXPECT_EQ(zeile(pdf, 0, "Aufgeber"), L("15 Aufgeber Tom 80 LV Wil 9500 Wil aufgegeben"));
    EXPECT_EQ(zeile(pdf, 0, "Ohne"), L("16 Ohne Zeit 80 LV Wil 9500 Wil keine Zeit"));
    EXPECT_EQ(zeile(pdf, 1, "StartNr"), L("StartNr Name Jg Verein Wohnort"));
    EXPECT_EQ(zeile(pdf, 1, "Amrein"), L("21 Amrein Eva 80 LV Wil 9500 Wil"));
    EXPECT_NEAR(pdf.find(L("Amrein"), 1)->xMin, pdf.find(L("Meier"), 0)->xMin, 0.1);
    const QStringList namen = [&] {
        QStringList n;
        for (const QString& z : pdf.lines(0))
            if (z.contains(L(" Wil"))) n.append(z.section(QLatin1Char(' '), 1, 1));
        return n;
    }();
    EXPECT_EQ(namen, (QStringList{L("Aufgeber"), L("Eigen"), L("Gleich"), L("Klein"), L("Meier"), L("Ohne"),
                                  L("Zeller")}));
}

TEST_F(Auswertung, ZeitkontrollblattOhneNummerNullStartlisteMitNummerNull) {
    ausloesen(m_main->ZeitkontrollblattVorschau, {waehlen({QStringLiteral("HA")})});
    ausloesen(m_main->StartlisteVorschau, {waehlen({QStringLiteral("HA")})});
    const auto pdf = vorschauen();
    ASSERT_EQ(pdf.pages, 2);
    EXPECT_TRUE(hat(pdf, 0, "Kontrolle der Zieleinlaufzeiten, Kategorie HA"));
    EXPECT_FALSE(hat(pdf, 0, "Neu"));
    EXPECT_TRUE(
        zeile(pdf, 0, "Eigen").startsWith(L("17 Eigen Start 10:02:00:000 10:44:30:500 00:42:30,5 0.0295")))
        << zeile(pdf, 0, "Eigen").toStdString();
    EXPECT_TRUE(pdf.lines(1).contains(L("Teilnehmerliste Kategorie HA Herren A")));
    EXPECT_EQ(zeile(pdf, 1, "Neu"), L("0 Neu Nina 80 LV Wil 9500 Wil"));
    EXPECT_EQ(zeile(pdf, 1, "Klein"), L("14 Klein Leo 80 LV Wil 9500 Wil"));
    EXPECT_FALSE(hat(pdf, 1, "Weg"));
    tabelleZurueck();
}

TEST_F(Auswertung, StartnummernverlosungNurFinisher) {
    ausloesen(m_main->StartnummernverlosungVorschau, {waehlen(alle)});
    const auto pdf = vorschauen();
    QStringList nummern;
    for (const auto& w : pdf.words)
        if (w.text.toInt() > 0 && w.yMax - w.yMin > 5) nummern.append(w.text); // the big numbers
    nummern.sort();
    EXPECT_EQ(nummern, (QStringList{L("11"), L("12"), L("13"), L("14"), L("17"), L("21"), L("22")}));
}

TEST_F(Auswertung, TeilnehmerlistenNachAuswahlUndNichtTeilnehmer) {
    // Every category ticked: also the participant whose code is no category.
    ausloesen(m_main->TeilnehmerListeNummerDrucken, {waehlen(alle)});
    // All but DA ticked: HA with its lower-case member, neither DA nor the unknown code.
    ausloesen(m_main->TeilnehmerListeNameDrucken, {waehlen({QStringLiteral("HA"), QStringLiteral("JU")})});
    // Fees hidden.
    m_main->TeilnehmerStartgeldinfo->trigger();
    ausloesen(m_main->TeilnehmerListeVereinDrucken, {waehlen(alle)});
    // The non-participants, without asking for categories.
    ausloesen(m_main->TeilnehmerListeNameInaktivDrucken);
    tabelleZurueck();
    const auto pdf = vorschauen();
    ASSERT_EQ(pdf.pages, 4);
    for (int s = 0; s < 4; ++s)
        EXPECT_TRUE(hat(pdf, s, "Teilnehmerliste Kat / Num")) << s;

    QStringList nummern;
    for (const QString& z : pdf.lines(0))
        if (z.contains(L(" Wil"))) nummern.append(z.section(QLatin1Char(' '), 1, 1));
    EXPECT_EQ(nummern, (QStringList{L("0"), L("11"), L("12"), L("13"), L("14"), L("15"), L("16"), L("17"),
                                    L("21"), L("22"), L("23"), L("31")}))
        << "STARTNUM order";
    EXPECT_EQ(zeile(pdf, 0, "Klein"), L("ha 14 Klein Leo 80 LV Wil 9500 Wil 20"));
    EXPECT_EQ(zeile(pdf, 0, "Meier"), L("HA 11 Meier Jan 80 LV Wil 9500 Wil 20 bez"));
    EXPECT_TRUE(pdf.lines(0).contains(L("bezahlt: 20")));
    EXPECT_TRUE(pdf.lines(0).contains(L("ausstehend: 215")));

    EXPECT_TRUE(hat(pdf, 1, "Klein"));
    EXPECT_TRUE(hat(pdf, 1, "Neu"));
    for (const char* weg : {"Amrein", "Fremd", "Weg"})
        EXPECT_FALSE(hat(pdf, 1, weg)) << weg;

    EXPECT_FALSE(hat(pdf, 2, "Startgeld"));
    EXPECT_FALSE(hat(pdf, 2, "bezahlt"));
    EXPECT_EQ(zeile(pdf, 2, "Meier"), L("HA 11 Meier Jan 80 LV Wil 9500 Wil"));

    EXPECT_EQ(zeile(pdf, 3, "Weg"), L("HA -1 Weg Walter 80 LV Wil 9500 Wil")); // fees still hidden
    EXPECT_FALSE(hat(pdf, 3, "Meier"));
    EXPECT_EQ(m_vorschauTitel.size(), 4);
}

TEST_F(Auswertung, KategorienlisteUndRanglisteUeberKategorien) {
    ausloesen(m_main->KategorienListeDrucken);
    ausloesen(m_main->RanglisteKatVorschau, {waehlen({QStringLiteral("HA"), QStringLiteral("DA")})});
    tabelleZurueck();
    const auto pdf = vorschauen();
    ASSERT_EQ(pdf.pages, 2);
    EXPECT_EQ(zeile(pdf, 0, "DA"), L("DA u Damen A Fr. 15 10:05:00:000"));
    EXPECT_TRUE(hat(pdf, 1, "Rangliste der Kategorien HA+DA"));
    // Ranks run through both categories; the two without a time follow without a rank.
    QStringList rang;
    for (const QString& z : pdf.lines(1))
        if (z.contains(L(" Wil"))) rang.append(z.section(QLatin1Char(' '), 0, 1));
    EXPECT_EQ(rang, (QStringList{L("1 11"), L("2 12"), L("3 13"), L("4 17"), L("5 14"), L("6 21"), L("7 22"),
                                 L("15 Aufgeber"), L("16 Ohne"), L("23 Halt")}));
}

// The ranking does not trust LAUFWERT alone: a participant marked "aufgegeben" whose old ranking
// value is the best of all still comes after the last finisher and takes no rank.
TEST_F(Auswertung, AufgegebenNieUnterDenFinishern) {
    tbl::Table& t = *DM->TableTeilnehmer;
    ASSERT_TRUE(t.locate({QStringLiteral("STARTNUM")}, {15}));
    t.edit();
    DM->TableTeilnehmerLAUFZEIT.setAsString(QStringLiteral("aufgegeben"));
    DM->TableTeilnehmerLAUFWERT.setAsFloat(0.001);
    t.post();
    ASSERT_TRUE(t.locate({QStringLiteral("STARTNUM")}, {11}));
    t.edit();
    DM->TableTeilnehmerLAUFZEIT.setAsString(QStringLiteral("00:40:00,0"));
    DM->TableTeilnehmerLAUFWERT.setAsFloat(0.0277778);
    t.post();
    for (tbl::Bookmark b = 1; b <= DM->TableKategorie->physicalRecordCount(); ++b) {
        DM->TableKategorie->gotoBookmark(b);
        DM->TableKategorie->edit();
        DM->TableKategorieDRUCKEN.setAsBoolean(b == 1);
        DM->TableKategorie->post();
    }
    listen::Tabellenzustand zustand(*DM);
    listen::Vorschau vorschau(nullptr);
    listen::kategorienListen(*DM, *FrmLaufReports, listen::Liste::Rangliste, {}, vorschau);
    zustand.ende();
    const auto pdf = vorschauen();
    const QStringList z = pdf.lines(0);
    const auto meier = z.indexOf(L("1 11 Meier Jan 80 LV Wil 9500 Wil 00:40:00,0"));
    const auto aufgeber = z.indexOf(L("15 Aufgeber Tom 80 LV Wil 9500 Wil aufgegeben"));
    ASSERT_GE(meier, 0) << z.join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(aufgeber, meier);
}

// However a command ends, the participant table is back in NAME order without filter.
TEST_F(Auswertung, KeinFilterBleibtZurueck) {
    struct Fall {
        const char* was;
        QAction* punkt;
        std::vector<Antwort> antworten;
        std::function<void()> vorher;
        const char* fehler = nullptr; // the error box the command shows, none for a cancel
    };
    const QString nirgends = QDir(m_dir.path()).filePath(QStringLiteral("fehlt/druck.pdf"));
    const std::vector<Fall> faelle{
        {"Auswahl abgebrochen",
         m_main->RanglisteVorschau,
         {abbrechen(QStringLiteral("FrmSelectKategorie"))},
         {}},
        {"Druckdialog abgebrochen",
         m_main->ZeitkontrollblattDrucken,
         {waehlen(alle), abbrechen(QStringLiteral("PrintDialog"))},
         {}},
        {"Fehler der Tabelle",
         m_main->StartlisteVorschau,
         {waehlen(alle)},
         [] {
             rpt::setPreviewHandler([](const rpt::Document&, const QString&) {
                 throw tbl::TableError(QStringLiteral("Lesefehler in Teilnehmer.DBF"));
             });
         },
         "Lesefehler in Teilnehmer.DBF"},
        {"Drucker verweigert",
         m_main->RanglisteDrucken,
         {waehlen(alle), drucken(nirgends)},
         {},
         "konnte nicht geschrieben werden"},
        {"Drucker verweigert Presserangliste",
         m_main->PresseranglisteDrucken,
         {waehlen(alle), drucken(nirgends)},
         {},
         "Presserangliste wurde nicht gedruckt"},
        // The cross-category ranking prints only from its preview window.
        {"Drucker verweigert den Druck aus der Vorschau",
         m_main->RanglisteKatVorschau,
         {waehlen(alle),
          {QStringLiteral("Vorschau"),
           [&nirgends](QWidget* w) {
               auto* d = static_cast<QPrintPreviewDialog*>(w);
               d->printer()->setOutputFormat(QPrinter::PdfFormat);
               d->printer()->setOutputFileName(nirgends);
               d->findChild<QPrintPreviewWidget*>()->print();
               d->accept();
           }}},
         [] { rpt::setPreviewHandler({}); }, // the real preview window
         "Die Rangliste wurde nicht gedruckt"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        m_meldungen.clear();
        if (f.vorher) f.vorher();
        ausloesen(f.punkt, f.antworten);
        tabelleZurueck();
        EXPECT_FALSE(QFile::exists(nirgends));
        QStringList fehler;
        for (const Meldung& m : m_meldungen)
            if (m.kind == ui::Kind::Error) fehler.append(m.text);
        if (!f.fehler) {
            EXPECT_TRUE(fehler.isEmpty()) << fehler.join(QLatin1Char('\n')).toStdString();
        } else {
            ASSERT_EQ(fehler.size(), 1) << fehler.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(fehler[0].contains(L(f.fehler))) << fehler[0].toStdString();
        }
    }
}

TEST_F(Auswertung, PresseranglisteSpaltenStehenUntereinander) {
    ausloesen(m_main->PresseranglisteDrucken, {waehlen(alle), drucken()});
    tabelleZurueck();
    const auto pdf = gedruckt();
    ASSERT_EQ(pdf.pages, 1);
    const QStringList z = pdf.lines(0);
    ASSERT_GE(z.size(), 4);
    EXPECT_EQ(z[0], L("TV Beispiel"));
    EXPECT_EQ(z[1], L("Dorflauf Quorvel, 12. Mai 2024"));
    EXPECT_EQ(z[2], L("Presserangliste"));
    // Five rows of HA at most, in run-time order; DA: two finishers, then "aufgegeben" without a
    // rank; JU: heading only; "keine Zeit" never.
    const QStringList soll{
        L("Kategorie HA: Herren A"),
        L("1 Meier Jan, 80, 9500 Wil, LV Wil 00:40:00,0"),
        L("2 Zeller Urs, 80, 9500 Wil, LV Wil 00:41:12,3"),
        L("3 Gleich Max, 80, 9500 Wil, LV Wil 00:41:12,3"),
        L("4 Eigen Start, 80, 9500 Wil, LV Wil 00:42:30,5"),
        L("5 Klein Leo, 80, 9500 Wil, LV Wil 00:45:00,0"),
        L("Kategorie DA: Damen A"),
        L("1 Amrein Eva, 80, 9500 Wil, LV Wil 00:45:30,0"),
        L("2 Bach Anna, 80, 8050 Zürich-Oerlikon, Hinterdorfstrasse beim Bahnh, LV 00:56:00,0"),
        L("Halt Heidi, 80, 9500 Wil, LV Wil aufgegeben"),
        L("Kategorie JU: Jugend")};
    EXPECT_EQ(z.mid(3), soll);
    EXPECT_FALSE(hat(pdf, 0, "Aufgeber"));
    EXPECT_FALSE(hat(pdf, 0, "Ohne"));
    // The run times start in one column: the long place of Bach is cut at 70 characters.
    const auto meier = pdf.find(L("00:40:00,0"));
    const auto bach = pdf.find(L("00:56:00,0"));
    const auto halt = pdf.find(L("aufgegeben"));
    ASSERT_TRUE(meier && bach && halt);
    EXPECT_NEAR(bach->xMin, meier->xMin, 0.2);
    EXPECT_NEAR(halt->xMin, meier->xMin, 0.2);
    // Column 75 of a 10 pt fixed-pitch font (6 pt a character).
    EXPECT_NEAR(meier->xMin - pdf.find(L("Meier"))->xMin, 70 * 6 * 25.4 / 72, 0.5);
    EXPECT_FALSE(hat(pdf, 0, "Bahnhof"));
}

// The filter of one category takes exactly what the data module's lookup calls that category:
// the code trimmed and regardless of letter case.
TEST(ListenFilter, KategorieBedingungWieDieSuche) {
    QTemporaryDir dir;
    records::leereTabellenAnlegen(dir.path());
    const QStringList werte{L("HA"), L("ha"), L("Ha"), L("hA"), L(" H"), L("h"), L("H"),
                            L("HB"), L("A"),  L("ÜB"), L("üb"), L("O'"), L("")};
    {
        std::vector<QVariantMap> s;
        for (const QString& w : werte)
            s.push_back({{QStringLiteral("KATEGORIE"), w}, {QStringLiteral("NAME"), w}});
        testutil::datensaetzeAnhaengen(QDir(dir.path()).filePath(QStringLiteral("Teilnehmer.DBF")), s);
    }
    tbl::Table t;
    t.setFileName(QDir(dir.path()).filePath(QStringLiteral("Teilnehmer.DBF")));
    t.open();
    const int kat = t.fieldIndex(QStringLiteral("KATEGORIE"));
    for (const QString& code : {L("HA"), L("h"), L(" h "), L("Üb"), L("o'"), L("HX")}) {
        SCOPED_TRACE(code.toStdString());
        t.setFilter(listen::kategorieBedingung(code));
        t.setFiltered(true);
        QStringList gefunden;
        for (tbl::Bookmark b : t.visibleRecords())
            gefunden.append(t.recordValue(b, kat).toString());
        QStringList soll;
        for (const QString& w : werte)
            if (w.trimmed().compare(code.trimmed(), Qt::CaseInsensitive) == 0) soll.append(w);
        EXPECT_EQ(gefunden, soll);
    }
}

TEST(ListenFilter, TextAuffuellen) {
    struct Fall {
        int breite;
        const char* soll;
    };
    for (const Fall& f : {Fall{5, "abc  "}, Fall{2, "ab"}, Fall{-5, "  abc"}, Fall{0, ""}, Fall{-2, "abc"},
                          Fall{127, nullptr}, Fall{-128, nullptr}}) {
        const QString r = listen::TextAuffuellen(L("abc"), QLatin1Char(' '), qint8(f.breite));
        if (f.soll)
            EXPECT_EQ(r, L(f.soll)) << f.breite;
        else
            EXPECT_EQ(r.size(), std::abs(f.breite)) << f.breite;
    }
}
