/*
 * Builds seven printable layouts once, in the constructor, and keeps them ready in a window that
 * is never shown. Each build function picks a row source from the LaufReportDaten object, sets the
 * band heights and adds texts; field texts get callbacks that read the current record, so building
 * copies no participant or category data. Texts that must change later are kept as pointers:
 * LabelsAktualisieren() writes the event's title, organizer, date and version into them,
 * StartgeldFarbe() recolours the fee texts. The reports must exist before they are built, and be
 * built before the labels are filled. Sorting and filtering are left to the row sources.
 */
#include "manager/printing/laufreports.h"

#include "database/records.h"

#include <QLabel>

// Starts as null and is not set by the constructors below, so creating the window does not by
// itself make it reachable through this pointer.
TFrmLaufReports* FrmLaufReports = nullptr;

namespace {

using rpt::Align;
using rpt::FontSpec;
using rpt::Report;
using rpt::Text;

// Size in points, then bold, then italic: arial(10, false, true) is 10 pt italic and not bold.
FontSpec arial(double pt, bool bold = false, bool italic = false) {
    return FontSpec{QStringLiteral("Arial"), pt, bold, italic};
}
const FontSpec kopfFont = arial(10, false, true); // column-header captions
const FontSpec detailFont = arial(10);            // detail texts
const FontSpec titelFont = arial(12, true);       // title-band captions
const FontSpec versionFont = arial(8);            // version text in the footers

// Keeps "no number" apart from 0: an invalid or null value, an empty text or one such as "abc"
// gives nullopt, while "12" gives 12.0. Callers that need a number to add up must choose the
// substitute themselves, as the fee sums do with value_or(0).
std::optional<double> alsZahl(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// A missing or null value becomes an empty text, so an unset field leaves its place on the sheet
// blank.
QString alsText(const QVariant& v) {
    return v.isValid() ? v.toString() : QString();
}

// Pointers into the page header of one report, not owned here. They are copied to the window's
// numbered label members, which relies on a text keeping its address while further texts are
// added.
struct Kopf {
    Text* titel;
    Text* veranstalter;
    Text* datum;
};

// The page header shared by six layouts, 10.6 mm high.
Kopf seitenkopf(Report& r) {
    r.pageHeader.setHeight(10.6);
    Kopf k{};
    // The three texts get no caption here; LabelsAktualisieren() fills them. Being auto-sized,
    // they grow from their anchor: the title to both sides of 90.4, the organizer and date
    // leftwards from their right edge, so a long organizer can run towards the title.
    k.titel = &r.pageHeader.add(Text::autoSized(90.4, 2.1, Align::Center, arial(14)));
    k.veranstalter = &r.pageHeader.add(Text::autoSized(188.6, 0.0, Align::Right, arial(10)));
    k.datum = &r.pageHeader.add(Text::autoSized(188.4, 4.2, Align::Right, arial(10)));
    return k;
}

// The version text of the footer, right edge 189.2.
Text* versionLabel(Report& r, double hoehe, double oben) {
    // Also sets the height of the whole footer band, so a layout that calls this needs no footer
    // height of its own. The caption stays empty until LabelsAktualisieren() writes the version.
    r.pageFooter.setHeight(hoehe);
    return &r.pageFooter.add(Text::autoSized(189.2, oben, Align::Right, versionFont));
}

// Returns the text so that a caller can keep it and change the caption later, as the ranking list
// does.
Text& titelText(Report& r, double links, double oben, const QString& text) {
    return r.title.add(Text::autoSized(links, oben, Align::Left, titelFont)).caption(text);
}

// The category of the page in the title: its code, then its name a little lower.
void kategorieImTitel(Report& r, LaufReportDaten* d, double xCode, double xName) {
    // The callbacks ask for the category when the text is evaluated, not while the layout is
    // built, so one layout serves any category. The category record must therefore stand on the
    // wanted category when the report runs.
    r.title.add(Text::autoSized(xCode, 4.0, Align::Left, titelFont)).value([d] {
        return alsText(d->kategorie(QStringLiteral("CODE")));
    });
    r.title.add(Text::autoSized(xName, 4.2, Align::Left, titelFont)).value([d] {
        return alsText(d->kategorie(QStringLiteral("KATEGORIE")));
    });
}

// The anchor is the edge named by the alignment: "Num" with Align::Right at 20.1 ends exactly
// where the number box 12.7 to 20.1 below it ends. When a column moves, its heading and its detail
// text have to move together.
Text& spaltenKopf(Report& r, double anker, Align a, const QString& text) {
    return r.columnHeader.add(Text::autoSized(anker, 0, a, kopfFont)).caption(text);
}

// Like spaltenKopf(), but the caption is held between two given edges instead of growing from one
// anchor.
Text& spaltenKopfBox(Report& r, double links, double rechts, Align a, const QString& text) {
    return r.columnHeader.add(Text::fixedBox(links, rechts, 0, a, kopfFont)).caption(text);
}

} // namespace

// Takes the data from the data module. That data object reads the tables through DM in its
// constructor, so DM must already be set when this constructor is used.
TFrmLaufReports::TFrmLaufReports(QWidget* parent) : TFrmLaufReports(laufReportDatenAusDM(), parent) {}

// Takes ownership of the data object. The layouts' callbacks hold its raw address, so m_daten must
// not be replaced once the build functions have run. Passing another implementation lets the
// layouts run without the data module.
TFrmLaufReports::TFrmLaufReports(std::unique_ptr<LaufReportDaten> daten, QWidget* parent)
    : QWidget(parent), m_daten(std::move(daten)) {
    // A window of its own that is never shown: it only carries the layouts.
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("FrmLaufReports"));
    setWindowTitle(QStringLiteral("Reports"));
    // The version is read once from a label found by its object name among the parent's children.
    // Without a parent or such a label, Version keeps its initial value, and a later change of the
    // label is not picked up.
    if (parent)
        if (auto* lb = parent->findChild<QLabel*>(QStringLiteral("lbSWVersion"))) Version = lb->text();

    // Each report is allocated on its own, so the raw pointers handed out stay valid when the
    // vector grows and moves its elements.
    auto neu = [this] {
        m_reports.push_back(std::make_unique<Report>());
        return m_reports.back().get();
    };
    qrRangliste = neu();
    qrTeilnehmerliste = neu();
    qrStartliste = neu();
    qrKategorien = neu();
    qrZeitkontrolle = neu();
    qrZieleinlaufliste = neu();
    qrStartnummernverlosung = neu();

    // These calls set the label pointers that FormCreate() uses through LabelsAktualisieren(),
    // which does not test them for null. They must all come first.
    baueRangliste();
    baueTeilnehmerliste();
    baueStartliste();
    baueKategorien();
    baueZeitkontrolle();
    baueZieleinlaufliste();
    baueStartnummernverlosung();
    FormCreate();
}

TFrmLaufReports::~TFrmLaufReports() = default;

// Fills the labels with the event data as it stands at construction.
void TFrmLaufReports::FormCreate() {
    LabelsAktualisieren();
}

// Copies the values into fixed captions, unlike the field texts with their callbacks. After a
// change of title, organizer, date or version this must be called again before printing, otherwise
// the sheets show the old texts.
void TFrmLaufReports::LabelsAktualisieren() {
    const QString titel = m_daten->titel();
    const QString veranstalter = m_daten->veranstalter();
    const QString datum = m_daten->datum();
    // Six and not seven: the raffle tickets have a page header of their own without these labels.
    for (Text* t : {QRLabelTitel1, QRLabelTitel2, QRLabelTitel3, QRLabelTitel4, QRLabelTitel5, QRLabelTitel6})
        t->setCaption(titel);
    for (Text* t : {QRLabelVeranstalter1, QRLabelVeranstalter2, QRLabelVeranstalter3, QRLabelVeranstalter4,
                    QRLabelVeranstalter5, QRLabelVeranstalter6})
        t->setCaption(veranstalter);
    for (Text* t : {QRLabelDatum1, QRLabelDatum2, QRLabelDatum3, QRLabelDatum4, QRLabelDatum5, QRLabelDatum6})
        t->setCaption(datum);
    // There is no label number 2, because the footer of the participant list holds the fee sums
    // instead of the version. The raffle tickets do carry a version label, number 7.
    for (Text* t : {QRLabelSW1, QRLabelSW3, QRLabelSW4, QRLabelSW5, QRLabelSW6, QRLabelSW7})
        t->setCaption(Version);
}

// Recolours what concerns the fee in the participant list: the column heading, the amount, the
// "bez" mark and both sums with their captions. The colour stays until the next call. The fee
// column of the category layout is not affected.
void TFrmLaufReports::StartgeldFarbe(const QColor& farbe) {
    for (Text* t : {QRLabelStartgeldA, QRLabelStartgeldB, QRLabelStartgeldC, QRDBTextStartgeld, QRExpr2,
                    QRExpr3, QRExpr4})
        t->setFontColor(farbe);
}

// --- the layouts ---------------------------------------------------------------------------------
// Positions in mm from the band's top-left corner; auto-sized texts by their anchor, fixed boxes
// from their left to their right edge.

void TFrmLaufReports::baueRangliste() {
    // The ranks are only counted here, not worked out from the times, so they are right only if
    // ranglistenZeilen() delivers the finishers in order of their run time.
    Report& r = *qrRangliste;
    LaufReportDaten* d = m_daten.get();
    r.caption = QStringLiteral("Rangliste");
    r.setRows(&d->ranglistenZeilen());
    const Kopf k = seitenkopf(r);
    QRLabelTitel1 = k.titel;
    QRLabelVeranstalter1 = k.veranstalter;
    QRLabelDatum1 = k.datum;

    r.title.setHeight(10.6);
    // Kept in a member so that the caption can be changed after building. The layout itself adds
    // no category after the word "Kategorie", unlike the start list, which calls
    // kategorieImTitel().
    QRLabelRangliste = &titelText(r, 2.1, 4.0, QStringLiteral("Rangliste Kategorie"));

    r.columnHeader.setHeight(5.5);
    spaltenKopf(r, 2.1, Align::Left, QStringLiteral("Rang"));
    spaltenKopf(r, 20.1, Align::Right, QStringLiteral("Num"));
    spaltenKopf(r, 23.3, Align::Left, QStringLiteral("Name"));
    spaltenKopf(r, 80.4, Align::Left, QStringLiteral("Jg"));
    spaltenKopf(r, 88.9, Align::Left, QStringLiteral("Verein"));
    spaltenKopf(r, 131.2, Align::Left, QStringLiteral("Wohnort"));
    spaltenKopf(r, 173.6, Align::Left, QStringLiteral("Laufzeit"));

    // The rank is the running number of the printed finisher: equal ranking values get consecutive
    // ranks. Participants who gave up or have no time follow the finishers without a rank.
    auto mitRang = [d] {
        return records::laufzeitMitRang(alsText(d->teilnehmer(QStringLiteral("LAUFZEIT"))));
    };
    // Adds 1 for a row with a rank and 0 for any other. With two finishers followed by one who
    // gave up, the terms are 1, 1, 0: the ranks print as 1 and 2, and the third row stays blank
    // although the sum is still 2.
    rpt::RunningValue& rang = r.addRunning([mitRang] { return mitRang() ? 1.0 : 0.0; });
    r.detail.setHeight(4.2);
    // Makes a callback for one participant field. It stores only the pointer f, not the
    // characters, so the name must be a string literal; a temporary buffer would be gone when the
    // callback runs.
    auto feld = [d](const char* f) {
        return [d, f] { return alsText(d->teilnehmer(QString::fromLatin1(f))); };
    };
    // Capturing &rang refers to the running value returned by addRunning(), not to the local name,
    // so the callback stays usable after this function has returned. The mitRang test is needed as
    // well, since the sum alone would repeat the last rank on rows without one.
    r.detail.add(Text::autoSized(10.8, 0, Align::Right, detailFont)).number([&rang, mitRang] {
        return mitRang() ? std::optional<double>(rang.value()) : std::nullopt;
    });
    r.detail.add(Text::fixedBox(12.7, 20.1, 0, Align::Right, detailFont)).number([d] {
        return alsZahl(d->teilnehmer(QStringLiteral("STARTNUM")));
    });
    r.detail.add(Text::fixedBox(23.3, 78.6, 0, Align::Left, detailFont)).value(feld("LISTNAME"));
    r.detail.add(Text::fixedBox(80.4, 87.1, 0, Align::Left, detailFont)).value(feld("JAHRGANG"));
    r.detail.add(Text::fixedBox(88.9, 129.4, 0, Align::Left, detailFont)).value(feld("VEREIN"));
    r.detail.add(Text::fixedBox(131.2, 171.7, 0, Align::Left, detailFont)).value(feld("PLZ_ORT"));
    r.detail.add(Text::autoSized(173.6, 0, Align::Left, detailFont)).value(feld("LAUFZEIT"));

    QRLabelSW1 = versionLabel(r, 8.7, 4.2);
}

void TFrmLaufReports::baueTeilnehmerliste() {
    Report& r = *qrTeilnehmerliste;
    LaufReportDaten* d = m_daten.get();
    r.caption = QStringLiteral("Teilnehmerliste");
    r.setRows(&d->teilnehmerZeilen());
    const Kopf k = seitenkopf(r);
    QRLabelTitel2 = k.titel;
    QRLabelVeranstalter2 = k.veranstalter;
    QRLabelDatum2 = k.datum;

    r.title.setHeight(10.6);
    titelText(r, 2.1, 4.0, QStringLiteral("Teilnehmerliste"));

    r.columnHeader.setHeight(5.5);
    spaltenKopf(r, 2.1, Align::Left, QStringLiteral("Kat / Num"));
    spaltenKopf(r, 21.2, Align::Left, QStringLiteral("Name"));
    spaltenKopf(r, 76.2, Align::Left, QStringLiteral("Jg"));
    spaltenKopf(r, 84.7, Align::Left, QStringLiteral("Verein"));
    spaltenKopf(r, 131.2, Align::Left, QStringLiteral("Wohnort"));
    // The heading is kept because StartgeldFarbe() colours it together with the amounts below.
    QRLabelStartgeldA = &spaltenKopf(r, 188.6, Align::Right, QStringLiteral("Startgeld"));

    // An unset BEZAHLT converts to false, so such a participant counts as not having paid.
    auto bezahlt = [d] { return d->teilnehmer(QStringLiteral("BEZAHLT")).toBool(); };
    // A fee that is missing or no number counts as 0 in the sums, while the detail column, which
    // uses alsZahl() directly, passes it on as no number.
    auto startgeld = [d] { return alsZahl(d->teilnehmer(QStringLiteral("STARTGELD"))).value_or(0); };
    // SUM(IF(BEZAHLT, STARTGELD, 0)) and SUM(IF(BEZAHLT, 0, STARTGELD)) over the run.
    rpt::RunningValue& summeBezahlt = r.addRunning([=] { return bezahlt() ? startgeld() : 0.0; });
    // Each row feeds exactly one of the two sums. Fees of 30 paid, 25 unpaid and 20 paid give 50
    // as paid and 25 as outstanding, together the 75 of all rows. The [=] captures copy the two
    // small lambdas, so nothing refers to locals of this function later.
    rpt::RunningValue& summeOffen = r.addRunning([=] { return bezahlt() ? 0.0 : startgeld(); });

    r.detail.setHeight(4.0);
    auto feld = [d](const char* f) {
        return [d, f] { return alsText(d->teilnehmer(QString::fromLatin1(f))); };
    };
    // The heading "Kat / Num" stands over this box and the number box next to it.
    r.detail.add(Text::fixedBox(2.1, 8.7, 0, Align::Left, detailFont)).value(feld("KATEGORIE"));
    r.detail.add(Text::fixedBox(8.5, 18.0, 0, Align::Right, detailFont)).number([d] {
        return alsZahl(d->teilnehmer(QStringLiteral("STARTNUM")));
    });
    r.detail.add(Text::fixedBox(21.2, 74.4, 0, Align::Left, detailFont)).value(feld("LISTNAME"));
    r.detail.add(Text::fixedBox(76.2, 82.8, 0, Align::Left, detailFont)).value(feld("JAHRGANG"));
    r.detail.add(Text::fixedBox(84.7, 129.4, 0, Align::Left, detailFont)).value(feld("VEREIN"));
    r.detail.add(Text::fixedBox(131.2, 172.9, 0, Align::Left, detailFont)).value(feld("PLZ_ORT"));
    QRDBTextStartgeld = &r.detail.add(Text::fixedBox(174.4, 182.2, 0, Align::Right, detailFont)).number([d] {
        return alsZahl(d->teilnehmer(QStringLiteral("STARTGELD")));
    });
    // Stands to the right of the amount, which ends at 182.2. An unpaid fee leaves the mark empty,
    // which is the same test that sends the fee to the outstanding sum.
    QRExpr2 = &r.detail.add(Text::fixedBox(182.9, 188.2, 0.4, Align::Right, arial(8))).value([=] {
        return bezahlt() ? QStringLiteral("bez") : QString();
    });

    // The sums take the place of the version text here, so versionLabel() is not called and the
    // footer height is set directly.
    r.pageFooter.setHeight(8.7);
    QRLabelStartgeldB = &r.pageFooter.add(Text::autoSized(176.7, 1.5, Align::Right, arial(8)))
                             .caption(QStringLiteral("bezahlt:"));
    // The two sums share the box from 177.8 to 188.2, so their digits line up at the right edge;
    // their captions end just left of it.
    QRExpr3 =
        &r.pageFooter.add(Text::fixedBox(177.8, 188.2, 1.5, Align::Right, arial(8))).number([&summeBezahlt] {
            return summeBezahlt.value();
        });
    QRLabelStartgeldC = &r.pageFooter.add(Text::autoSized(177.0, 4.2, Align::Right, arial(8)))
                             .caption(QStringLiteral("ausstehend:"));
    QRExpr4 =
        &r.pageFooter.add(Text::fixedBox(177.8, 188.2, 4.2, Align::Right, arial(8))).number([&summeOffen] {
            return summeOffen.value();
        });
}

void TFrmLaufReports::baueStartliste() {
    // Two records work together here: the rows come from the participants, the title from the
    // current category. Nothing in the layout ties them to each other, so the participants must
    // already be limited to that category when the report runs.
    Report& r = *qrStartliste;
    LaufReportDaten* d = m_daten.get();
    r.caption = QStringLiteral("Startliste");
    r.setRows(&d->teilnehmerZeilen());
    const Kopf k = seitenkopf(r);
    QRLabelTitel3 = k.titel;
    QRLabelVeranstalter3 = k.veranstalter;
    QRLabelDatum3 = k.datum;

    r.title.setHeight(10.6);
    titelText(r, 2.1, 4.0, QStringLiteral("Teilnehmerliste Kategorie"));
    // The code follows the title text at 55.0 and the name starts at 67.7, which leaves 12.7 mm
    // for the code. Both positions depend on the length of the caption above and must be adjusted
    // with it.
    kategorieImTitel(r, d, 55.0, 67.7);

    r.columnHeader.setHeight(5.1);
    spaltenKopf(r, 13.8, Align::Right, QStringLiteral("StartNr"));
    spaltenKopf(r, 16.9, Align::Left, QStringLiteral("Name"));
    spaltenKopf(r, 76.2, Align::Left, QStringLiteral("Jg"));
    spaltenKopf(r, 84.7, Align::Left, QStringLiteral("Verein"));
    spaltenKopf(r, 131.2, Align::Left, QStringLiteral("Wohnort"));

    r.detail.setHeight(4.4);
    auto feld = [d](const char* f) {
        return [d, f] { return alsText(d->teilnehmer(QString::fromLatin1(f))); };
    };
    r.detail.add(Text::fixedBox(2.1, 13.8, 0, Align::Right, detailFont)).number([d] {
        return alsZahl(d->teilnehmer(QStringLiteral("STARTNUM")));
    });
    r.detail.add(Text::fixedBox(16.9, 74.4, 0, Align::Left, detailFont)).value(feld("LISTNAME"));
    r.detail.add(Text::fixedBox(76.2, 82.8, 0, Align::Left, detailFont)).value(feld("JAHRGANG"));
    r.detail.add(Text::fixedBox(84.7, 129.4, 0, Align::Left, detailFont)).value(feld("VEREIN"));
    r.detail.add(Text::fixedBox(131.2, 180.2, 0, Align::Left, detailFont)).value(feld("PLZ_ORT"));

    QRLabelSW3 = versionLabel(r, 8.7, 4.2);
}

void TFrmLaufReports::baueKategorien() {
    // The only layout whose rows are the categories: kategorie() changes from row to row here,
    // while in the title of the other layouts it names the one category being printed.
    Report& r = *qrKategorien;
    LaufReportDaten* d = m_daten.get();
    r.caption = QStringLiteral("Kategorien");
    r.setRows(&d->kategorieZeilen());
    const Kopf k = seitenkopf(r);
    QRLabelTitel4 = k.titel;
    QRLabelVeranstalter4 = k.veranstalter;
    QRLabelDatum4 = k.datum;

    r.title.setHeight(10.6);
    titelText(r, 2.1, 4.0, QStringLiteral("Die Kategorien im Überblick"));

    r.columnHeader.setHeight(5.3);
    spaltenKopf(r, 2.1, Align::Left, QStringLiteral("Code"));
    spaltenKopf(r, 12.3, Align::Left, QStringLiteral("Sex"));
    spaltenKopf(r, 22.0, Align::Left, QStringLiteral("Kategorie"));
    spaltenKopfBox(r, 138.9, 156.0, Align::Right, QStringLiteral("Startgeld"));
    spaltenKopfBox(r, 163.0, 186.5, Align::Right, QStringLiteral("Startzeitpunkt"));

    r.detail.setHeight(4.2);
    constexpr double oben = 0.2;
    // Same helper name as in the participant layouts, but it reads from the category record.
    // Copying a detail line between the layouts therefore changes its source, for example for
    // STARTZEIT, which both records have.
    auto feld = [d](const char* f) {
        return [d, f] { return alsText(d->kategorie(QString::fromLatin1(f))); };
    };
    r.detail.add(Text::fixedBox(2.1, 10.6, oben, Align::Left, detailFont)).value(feld("CODE"));
    r.detail.add(Text::fixedBox(12.3, 18.8, oben, Align::Left, detailFont)).value(feld("SEX"));
    r.detail.add(Text::fixedBox(22.0, 142.0, oben, Align::Left, detailFont)).value(feld("KATEGORIE"));
    // A fixed caption, so the currency also appears on a row whose fee is missing.
    r.detail.add(Text::fixedBox(143.9, 148.4, oben, Align::Left, detailFont)).caption(QStringLiteral("Fr."));
    r.detail.add(Text::fixedBox(148.2, 156.9, oben, Align::Right, detailFont)).number([d] {
        return alsZahl(d->kategorie(QStringLiteral("STARTGELD")));
    });
    r.detail.add(Text::fixedBox(165.1, 187.6, oben, Align::Right, detailFont)).value(feld("STARTZEIT"));

    QRLabelSW4 = versionLabel(r, 9.5, 4.2);
}

void TFrmLaufReports::baueZeitkontrolle() {
    // Sets each participant's start, finish and run time beside the stored LAUFWERT, so that they
    // can be compared row by row. As in the start list, the participants must already match the
    // category in the title.
    Report& r = *qrZeitkontrolle;
    LaufReportDaten* d = m_daten.get();
    r.caption = QStringLiteral("Zeitkontrolle");
    r.setRows(&d->teilnehmerZeilen());
    const Kopf k = seitenkopf(r);
    QRLabelTitel5 = k.titel;
    QRLabelVeranstalter5 = k.veranstalter;
    QRLabelDatum5 = k.datum;

    r.title.setHeight(10.6);
    titelText(r, 2.1, 4.0, QStringLiteral("Kontrolle der Zieleinlaufzeiten, Kategorie"));
    // Only the code is shown, without the category name, because the right part of this line, from
    // 115.2 on, holds the start time of the category.
    r.title.add(Text::autoSized(86.8, 4.0, Align::Left, titelFont)).value([d] {
        return alsText(d->kategorie(QStringLiteral("CODE")));
    });
    r.title.add(Text::fixedBox(115.2, 161.1, 4.0, Align::Right, kopfFont))
        .caption(QStringLiteral("Startzeitpunkt der Kategorie:"));
    // The start time of the category; the STARTZEIT in the detail band below is the participant's
    // own and may be compared with it.
    r.title.add(Text::fixedBox(163.0, 187.6, 4.0, Align::Right, detailFont)).value([d] {
        return alsText(d->kategorie(QStringLiteral("STARTZEIT")));
    });

    r.columnHeader.setHeight(5.3);
    spaltenKopf(r, 13.8, Align::Right, QStringLiteral("StartNr"));
    spaltenKopf(r, 16.9, Align::Left, QStringLiteral("Name"));
    spaltenKopfBox(r, 90.4, 110.7, Align::Right, QStringLiteral("Startzeit"));
    spaltenKopfBox(r, 117.5, 137.8, Align::Right, QStringLiteral("Zieleinlauf"));
    spaltenKopfBox(r, 142.9, 163.3, Align::Right, QStringLiteral("Laufzeit"));
    spaltenKopfBox(r, 168.3, 188.7, Align::Right, QStringLiteral("Laufwert"));

    r.detail.setHeight(4.2);
    auto feld = [d](const char* f) {
        return [d, f] { return alsText(d->teilnehmer(QString::fromLatin1(f))); };
    };
    r.detail.add(Text::fixedBox(2.1, 13.8, 0, Align::Right, detailFont)).number([d] {
        return alsZahl(d->teilnehmer(QStringLiteral("STARTNUM")));
    });
    r.detail.add(Text::fixedBox(16.9, 74.4, 0, Align::Left, detailFont)).value(feld("LISTNAME"));
    r.detail.add(Text::fixedBox(88.1, 111.6, 0, Align::Right, detailFont)).value(feld("STARTZEIT"));
    r.detail.add(Text::fixedBox(114.3, 137.8, 0, Align::Right, detailFont)).value(feld("ZIELZEIT"));
    r.detail.add(Text::fixedBox(139.7, 163.3, 0, Align::Right, detailFont)).value(feld("LAUFZEIT"));
    // A fraction of a day has more digits than the 19.4 mm box holds: the engine rounds it to the
    // significant digits that fit instead of showing a cut tail.
    r.detail.add(Text::fixedBox(169.3, 188.7, 0, Align::Right, detailFont)).number([d] {
        return alsZahl(d->teilnehmer(QStringLiteral("LAUFWERT")));
    });

    QRLabelSW5 = versionLabel(r, 9.5, 4.2);
}

void TFrmLaufReports::baueZieleinlaufliste() {
    // Prints the rows in the order they arrive and gives no rank; unlike the ranking list it does
    // not treat participants without a run time differently.
    Report& r = *qrZieleinlaufliste;
    LaufReportDaten* d = m_daten.get();
    r.caption = QStringLiteral("Zieleinlaufliste");
    r.setRows(&d->teilnehmerZeilen());
    const Kopf k = seitenkopf(r);
    QRLabelTitel6 = k.titel;
    QRLabelVeranstalter6 = k.veranstalter;
    QRLabelDatum6 = k.datum;

    r.title.setHeight(10.6);
    titelText(r, 2.1, 4.0, QStringLiteral("Zieleinlaufliste Kategorie"));
    kategorieImTitel(r, d, 54.6, 69.0);

    r.columnHeader.setHeight(5.5);
    spaltenKopf(r, 13.8, Align::Right, QStringLiteral("StartNr"));
    spaltenKopf(r, 23.3, Align::Left, QStringLiteral("Name"));
    spaltenKopf(r, 80.4, Align::Left, QStringLiteral("Jg"));
    spaltenKopf(r, 88.9, Align::Left, QStringLiteral("Verein"));
    spaltenKopf(r, 131.2, Align::Left, QStringLiteral("Wohnort"));
    // Heading and field of the run time are both kept in members, so that a change to this column
    // can be applied to the two together.
    QRLabelLaufzeit = &spaltenKopf(r, 173.6, Align::Left, QStringLiteral("Laufzeit"));

    r.detail.setHeight(4.2);
    auto feld = [d](const char* f) {
        return [d, f] { return alsText(d->teilnehmer(QString::fromLatin1(f))); };
    };
    r.detail.add(Text::fixedBox(2.1, 13.8, 0, Align::Right, detailFont)).number([d] {
        return alsZahl(d->teilnehmer(QStringLiteral("STARTNUM")));
    });
    r.detail.add(Text::fixedBox(23.3, 78.6, 0, Align::Left, detailFont)).value(feld("LISTNAME"));
    r.detail.add(Text::fixedBox(80.4, 87.1, 0, Align::Left, detailFont)).value(feld("JAHRGANG"));
    r.detail.add(Text::fixedBox(88.9, 129.4, 0, Align::Left, detailFont)).value(feld("VEREIN"));
    r.detail.add(Text::fixedBox(131.2, 171.7, 0, Align::Left, detailFont)).value(feld("PLZ_ORT"));
    QRDBTextLaufzeit =
        &r.detail.add(Text::autoSized(173.6, 0, Align::Left, detailFont)).value(feld("LAUFZEIT"));

    QRLabelSW6 = versionLabel(r, 8.7, 4.2);
}

void TFrmLaufReports::baueStartnummernverlosung() {
    Report& r = *qrStartnummernverlosung;
    // The tickets use neither the shared page header nor a title or column heading; the event's
    // title, organizer and date do not appear on them.
    LaufReportDaten* d = m_daten.get();
    r.caption = QStringLiteral("Startnummernverlosung");
    r.setRows(&d->teilnehmerZeilen());
    r.columns = 4; // 47.5 mm each, filled top to bottom, then the next column

    r.pageHeader.setHeight(9.9);
    // The text promises finishers sorted by category, but the layout neither filters nor sorts:
    // the participant rows must be prepared that way before the report runs.
    r.pageHeader.add(Text::autoSized(13.6, 0.4, Align::Left, titelFont))
        .caption(QStringLiteral(
            "Zettelchen der Finisher für die Startnummernverlosung (sortiert nach Kategorien)"));

    // The ticket: a framed detail band with four centred texts.
    r.detail.setHeight(28.8);
    // The frame has exactly the size of one column and of the detail band, so neighbouring tickets
    // meet at their borders. Its width goes with the four columns (4 x 47.5 = 190 mm) and its
    // height with setHeight() above; change them together.
    r.detail.addFrame({QRectF(0, 0, 47.5, 28.8), 1.0, Qt::black});
    r.detail.add(Text::fixedBox(1.7, 45.9, 3.2, Align::Center, detailFont).height(4.4)).value([d] {
        return alsText(d->teilnehmer(QStringLiteral("LISTNAME")));
    });
    // The start number is the large text of the ticket, 22 pt bold in a box 9.5 mm high. The four
    // boxes are stacked by their top edges, and the last ends at 21.2 + 4.4 = 25.6, inside the
    // 28.8 of the frame.
    r.detail.add(Text::fixedBox(1.7, 45.9, 7.6, Align::Center, arial(22, true)).height(9.5)).number([d] {
        return alsZahl(d->teilnehmer(QStringLiteral("STARTNUM")));
    });
    r.detail.add(Text::fixedBox(1.7, 45.9, 16.9, Align::Center, detailFont).height(4.4)).value([d] {
        return alsText(d->teilnehmer(QStringLiteral("VEREIN")));
    });
    // Read from the category record although the rows are participants. As one run can hold
    // tickets of several categories, that record has to follow the participant being printed, or
    // the tickets show the wrong category.
    r.detail.add(Text::fixedBox(1.7, 45.9, 21.2, Align::Center, detailFont).height(4.4)).value([d] {
        return alsText(d->kategorie(QStringLiteral("KATEGORIE")));
    });

    QRLabelSW7 = versionLabel(r, 5.1, 0.4);
}
