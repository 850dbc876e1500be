/*
 * Drives the program from test code and collects what it would show or print. SetUp prepares the
 * data directory, replaces the preview handler with one that gathers documents in m_vorschauen,
 * and points the shared printer at a PDF. A test then calls starten once with its records,
 * ausloesen for each command with the dialog answers built by waehlen and drucken, and reads the
 * result through vorschauen or gedruckt. TearDown undoes the handler and the printer's file name,
 * since both outlive a single test.
 */
#include "tests/manager/printing/auswertungfixture.h"

#include "manager/registration/laufselectkategorie.h"
#include "manager/shell/laufmain.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLocale>
#include <QPdfWriter>
#include <QPrinter>

namespace auswertungtest {

Antwort waehlen(const QStringList& codes) {
    return {QStringLiteral("FrmSelectKategorie"), [codes](QWidget* w) {
                auto* d = static_cast<TFrmSelectKategorie*>(w);
                // The code is the caption's text before the first blank, so "M20 Herren" is
                // matched by "M20" only. Boxes not listed are unticked, which makes the result
                // independent of their earlier state.
                for (QCheckBox* box : d->cbKategorie)
                    box->setChecked(codes.contains(box->text().section(QLatin1Char(' '), 0, 0)));
                d->btOKClick();
            }};
}

Antwort drucken(const QString& datei) {
    return {QStringLiteral("PrintDialog"), [datei](QWidget* w) {
                static_cast<QDialog*>(w)->accept();
                // The name stays on the shared printer until TearDown. gedruckt() still reads
                // druckDatei(), so a test passing its own datei has to read that file itself.
                if (!datei.isEmpty()) rpt::currentPrinter().setOutputFileName(datei);
            }};
}

QVariantMap kategorie(const char* code, const char* name, const char* start, bool laufzeit, int geld) {
    return {{QStringLiteral("CODE"), QString::fromUtf8(code)},
            {QStringLiteral("KATEGORIE"), QString::fromUtf8(name)},
            {QStringLiteral("SEX"), QStringLiteral("u")},
            {QStringLiteral("STARTZEIT"), QString::fromUtf8(start)},
            {QStringLiteral("LAUFZEIT"), laufzeit},
            {QStringLiteral("DRUCKEN"), true},
            {QStringLiteral("STARTGELD"), geld}};
}

QVariantMap teilnehmer(const char* name, const char* vorname, const char* kat, int nummer,
                       std::initializer_list<std::pair<const char*, QVariant>> weitere) {
    QVariantMap m{
        {QStringLiteral("NAME"), QString::fromUtf8(name)},
        {QStringLiteral("VORNAME"), QString::fromUtf8(vorname)},
        {QStringLiteral("LISTNAME"), QString::fromUtf8(name) + QLatin1Char(' ') + QString::fromUtf8(vorname)},
        {QStringLiteral("KATEGORIE"), QString::fromUtf8(kat)},
        {QStringLiteral("STARTNUM"), nummer},
        {QStringLiteral("JAHRGANG"), QStringLiteral("80")},
        {QStringLiteral("VEREIN"), QStringLiteral("LV Wil")},
        {QStringLiteral("PLZ_ORT"), QStringLiteral("9500 Wil")},
        {QStringLiteral("STARTGELD"), 20},
        {QStringLiteral("BEZAHLT"), false},
        {QStringLiteral("LAUFWERT"), 0.999999}};
    // insert replaces an existing key, so {"BEZAHLT", true} overrides the default false. LISTNAME
    // is already built by then: overriding NAME here leaves it unchanged.
    for (const auto& [k, v] : weitere)
        m.insert(QString::fromLatin1(k), v);
    return m;
}

void AuswertungTest::SetUp() {
    DatenverzeichnisTest::SetUp();
    tabellenAnlegen();
    QFile ini(pfad(QStringLiteral("Quorvel.INI")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Wettkampf]\r\nTitel=Dorflauf Quorvel\r\nDatum=12. Mai 2024\r\nVeranstalter=TV Beispiel\r\n");
    ini.close();
    // The handler captures this, so it must not stay installed beyond the fixture; m_vorher keeps
    // the previous one for TearDown.
    m_vorher = rpt::setPreviewHandler([this](const rpt::Document& doc, const QString& titel) {
        m_vorschauen.push_back(doc);
        m_vorschauTitel.append(titel);
    });
    QPrinter& p = rpt::currentPrinter();
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(druckDatei());
    p.setCopyCount(1);
    // Numbers print with the locale's decimal separator; the expectations use the point.
    QLocale::setDefault(QLocale::c());
}

void AuswertungTest::TearDown() {
    // The program objects go first, while the handler is still in place and before the base class
    // cleans up.
    m_objekte.reset();
    rpt::setPreviewHandler(m_vorher);
    rpt::currentPrinter().setOutputFileName(QString());
    DatenverzeichnisTest::TearDown();
}

void AuswertungTest::starten(const std::vector<QVariantMap>& kategorien,
                             const std::vector<QVariantMap>& teilnehmer) {
    testutil::datensaetzeAnhaengen(pfad(QStringLiteral("Kategorien.DBF")), kategorien);
    testutil::datensaetzeAnhaengen(pfad(QStringLiteral("Teilnehmer.DBF")), teilnehmer);
    // The records must be in the tables before this, because the program starts on construction.
    m_objekte = std::make_unique<ProgrammObjekte>();
    ASSERT_TRUE(m_objekte->startBereit());
}

void AuswertungTest::ausloesen(QAction* punkt, const std::vector<Antwort>& antworten) {
    // Triggering a disabled action does nothing, so without this check the cause of a missing
    // output would stay hidden.
    ASSERT_TRUE(punkt->isEnabled()) << punkt->objectName().toStdString();
    testutil::mitDialogen(antworten, [punkt] { punkt->trigger(); });
}

// m_vorschauen is not emptied here: a second call returns the earlier previews again along with
// the new ones.
pdfwords::Pdf AuswertungTest::vorschauen() {
    const QString datei = pfad(QStringLiteral("vorschau.pdf"));
    QPdfWriter w(datei);
    w.setResolution(1200);
    EXPECT_TRUE(rpt::render(m_vorschauen, w));
    // QUORVEL_REPORT_AUSGABE=<dir> keeps the pages for a look at them.
    const QString ausgabe = qEnvironmentVariable("QUORVEL_REPORT_AUSGABE");
    if (!ausgabe.isEmpty()) {
        const QString ziel =
            QStringLiteral("%1/%2.pdf")
                .arg(ausgabe,
                     QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // QFile::copy refuses to overwrite, so a file from an earlier run has to go first.
        QFile::remove(ziel);
        QFile::copy(datei, ziel);
    }
    return pdfwords::read(datei);
}

pdfwords::Pdf AuswertungTest::gedruckt() const {
    EXPECT_TRUE(QFile::exists(druckDatei()));
    return pdfwords::read(druckDatei());
}

// For use after a command: a filter or index left set would change which records later readers of
// the table get, and in what order.
void AuswertungTest::tabelleZurueck() const {
    EXPECT_FALSE(DM->TableTeilnehmer->filtered());
    EXPECT_EQ(DM->TableTeilnehmer->indexName(), QStringLiteral("NAME"));
}

} // namespace auswertungtest
