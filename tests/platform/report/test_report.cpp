// The report engine: band rules, placement in mm as read back from the PDF, cutting, running
// totals at page breaks, multi-column pages, colours, devices and the preview.
#include "platform/report/report.h"
#include "tests/common/testutil.h"
#include "tests/platform/report/pdfwords.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace rpt;

namespace {

constexpr double tol = 0.5; // mm

FontSpec arial(double pt, bool bold = false, bool italic = false) {
    return FontSpec{QStringLiteral("Arial"), pt, bold, italic};
}

// Rows from a vector of (name, value) pairs with a cursor the texts read.
struct VecRows final : RowSource {
    std::vector<std::pair<QString, double>> rows;
    size_t pos = 0;
    void first() override { pos = 0; }
    bool atEnd() const override { return pos >= rows.size(); }
    void next() override { ++pos; }
    const QString& name() const { return rows[pos].first; }
    double val() const { return rows[pos].second; }
};

VecRows numberedRows(int n) {
    VecRows r;
    for (int i = 1; i <= n; ++i)
        r.rows.emplace_back(QStringLiteral("R%1").arg(i), i);
    return r;
}

// A list in the shape of the ranking: header 10.6, title 10.6, column header 5.5, detail 4.2,
// footer 8.7; the footer shows the running sum of the values.
struct ListReport {
    Report report;
    VecRows rows;
    RunningValue* count = nullptr;
    RunningValue* sum = nullptr;

    explicit ListReport(int n) : rows(numberedRows(n)) {
        report.pageHeader.setHeight(10.6);
        report.pageHeader.add(Text::autoSized(90.4, 2.1, Align::Center, arial(14)))
            .caption(QStringLiteral("Kopf"));
        report.title.setHeight(10.6);
        report.title.add(Text::autoSized(2.1, 4.0, Align::Left, arial(12, true)))
            .caption(QStringLiteral("Titel"));
        report.columnHeader.setHeight(5.5);
        report.columnHeader.add(Text::autoSized(2.1, 0, Align::Left, arial(10, false, true)))
            .caption(QStringLiteral("Rang"));
        report.detail.setHeight(4.2);
        count = &report.addRunning([] { return 1.0; });
        sum = &report.addRunning([this] { return rows.val(); });
        report.detail.add(Text::fixedBox(0, 10.8, 0, Align::Right, arial(10))).number([this] {
            return count->value();
        });
        report.detail.add(Text::fixedBox(23.3, 78.6, 0, Align::Left, arial(10))).value([this] {
            return rows.name();
        });
        report.pageFooter.setHeight(8.7);
        report.pageFooter.add(Text::autoSized(189.2, 4.2, Align::Right, arial(8))).number([this] {
            return sum->value();
        });
        report.setRows(&rows);
    }
};

// All texts of a page as one string, in placement order.
QStringList texts(const Page& p) {
    QStringList out;
    for (const PlacedText& t : p.texts)
        out << t.text;
    return out;
}

QString renderPdf(Report& report, const QTemporaryDir& dir, const QString& name = QStringLiteral("r.pdf")) {
    const QString path = dir.filePath(name);
    QPdfWriter writer(path);
    writer.setResolution(1200);
    EXPECT_TRUE(report.renderTo(writer));
    return path;
}

} // namespace

TEST(ReportEngine, TextsSitAtTheirAnchorsAndTopEdgesInThePdf) {
    Report r;
    r.pageHeader.setHeight(20);
    r.pageHeader.add(Text::autoSized(30, 2.0, Align::Left, arial(10))).caption(QStringLiteral("Links"));
    r.pageHeader.add(Text::autoSized(150, 6.0, Align::Right, arial(10))).caption(QStringLiteral("Rechts"));
    r.pageHeader.add(Text::autoSized(90.4, 10.0, Align::Center, arial(14))).caption(QStringLiteral("Mitte"));
    r.pageHeader.add(Text::fixedBox(100, 140, 14.0, Align::Right, arial(12, true)))
        .caption(QStringLiteral("Box"));
    QTemporaryDir dir;
    const auto pdf = pdfwords::read(renderPdf(r, dir));
    ASSERT_EQ(pdf.pages, 1);

    const auto links = pdf.find(QStringLiteral("Links"));
    const auto rechts = pdf.find(QStringLiteral("Rechts"));
    const auto mitte = pdf.find(QStringLiteral("Mitte"));
    const auto box = pdf.find(QStringLiteral("Box"));
    ASSERT_TRUE(links && rechts && mitte && box);
    // Band origin = the margins (10, 10).
    EXPECT_NEAR(links->xMin, 40.0, tol);
    EXPECT_NEAR(links->yMin, 12.0, tol);
    EXPECT_NEAR(rechts->xMax, 160.0, tol);
    EXPECT_NEAR(rechts->yMin, 16.0, tol);
    EXPECT_NEAR((mitte->xMin + mitte->xMax) / 2, 100.4, tol);
    EXPECT_NEAR(mitte->yMin, 20.0, tol);
    EXPECT_NEAR(box->xMax, 150.0, tol);
    EXPECT_NEAR(box->yMin, 24.0, tol);

    const QByteArray fonts =
        testutil::run(QStringLiteral("pdffonts '%1'").arg(dir.filePath(QStringLiteral("r.pdf"))));
    EXPECT_TRUE(fonts.contains("LiberationSans")) << fonts.constData();
    EXPECT_TRUE(fonts.contains("LiberationSans-Bold")) << fonts.constData();
}

TEST(ReportEngine, FixedBoxCutsCleanlyAndAutoSizeGrows) {
    Report r;
    r.pageHeader.setHeight(10);
    const QString lang = QStringLiteral("Turnverein Hinterwaldstetten-Oberdorf");
    r.pageHeader.add(Text::fixedBox(88.9, 129.4, 0, Align::Left, arial(10))).caption(lang);
    r.pageHeader.add(Text::fixedBox(131.2, 171.7, 0, Align::Left, arial(10)))
        .caption(QStringLiteral("Folgespalte"));
    r.pageHeader.add(Text::autoSized(10, 5, Align::Left, arial(10))).caption(lang);

    const Document doc = r.run();
    ASSERT_EQ(doc.pages[0].texts.size(), 3u);
    const PlacedText& cut = doc.pages[0].texts[0];
    EXPECT_TRUE(lang.startsWith(cut.text));
    EXPECT_LT(cut.text.size(), lang.size());
    EXPECT_LE(cut.box.right(), 10 + 129.4 + 0.1); // a hairline over the box still fits
    // Only whole characters: one more would not have fitted.
    EXPECT_GT(textWidthMm(arial(10), lang.left(cut.text.size() + 1)), 129.4 - 88.9 + 0.1);
    EXPECT_EQ(doc.pages[0].texts[2].text, lang);

    // In the PDF nothing of the cut tail remains, and the next column starts where it should.
    QTemporaryDir dir;
    const auto pdf = pdfwords::read(renderPdf(r, dir));
    const QString page = pdf.pageText(0);
    EXPECT_EQ(page.count(QStringLiteral("Oberdorf")), 1) << page.toStdString(); // only the auto-sized one
    const auto folge = pdf.find(QStringLiteral("Folgespalte"));
    ASSERT_TRUE(folge);
    EXPECT_NEAR(folge->xMin, 141.2, tol);
    for (const auto& w : pdf.words) {
        if (w.yMin < 14 && w.xMin > 98 && w.xMin < 139) {
            EXPECT_LE(w.xMax, 139.4 + 0.2) << w.text.toStdString();
        }
    }
}

TEST(ReportEngine, NumbersUseTheGeneralFormatAndKeepLeadingDigitsInANarrowBox) {
    // The decimal separator is the locale's: a comma in Germany, a point in Switzerland.
    const QLocale vorher;
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(formatNumber(0.5), QStringLiteral("0,5"));
    EXPECT_EQ(formatNumber(1234567.25), QStringLiteral("1234567,25")); // no group separator
    EXPECT_EQ(formatNumber(-1), QStringLiteral("-1"));
    QLocale::setDefault(QLocale(QStringLiteral("de_CH")));
    EXPECT_EQ(formatNumber(0.5), QStringLiteral("0.5"));
    QLocale::setDefault(QLocale::c());

    struct Case {
        double v;
        QString text;
    } cases[] = {{23, QStringLiteral("23")},
                 {0, QStringLiteral("0")},
                 {-1, QStringLiteral("-1")},
                 {12345678, QStringLiteral("12345678")},
                 {0.5, QStringLiteral("0.5")},
                 {0.999999, QStringLiteral("0.999999")},
                 {1.0 / 24, QStringLiteral("0.0416666666666667")}};
    for (const Case& c : cases)
        EXPECT_EQ(formatNumber(c.v), c.text) << c.v;

    // A run time as a fraction of a day in a 19.4 mm box: rounded to the digits that fit.
    Report r;
    r.pageHeader.setHeight(10);
    const double v = (3600.0 + 23 * 60 + 45.678) / 86400.0; // 0.0581675...
    r.pageHeader.add(Text::fixedBox(169.3, 188.7, 0, Align::Right, arial(10))).number([v] { return v; });
    const Document doc = r.run();
    ASSERT_EQ(doc.pages[0].texts.size(), 1u);
    const QString shown = doc.pages[0].texts[0].text;
    EXPECT_LE(textWidthMm(arial(10), shown), 19.4);
    EXPECT_GE(shown.size(), 9);
    EXPECT_NEAR(shown.toDouble(), v, 1e-6 * v);
    EXPECT_NEAR(doc.pages[0].texts[0].box.right(), 10 + 188.7, 1e-6);

    // A whole number is never cut into another number: too wide for its box (1000 in the
    // ranking's 7.4 mm start-number box), it is drawn whole beyond the box's free side.
    Report schmal;
    schmal.pageHeader.setHeight(10);
    for (const double n : {1000.0, 12345.0})
        schmal.pageHeader.add(Text::fixedBox(12.7, 20.1, n > 9999 ? 5 : 0, Align::Right, arial(10)))
            .number([n] { return n; });
    schmal.pageHeader.add(Text::fixedBox(12.7, 20.1, 0, Align::Left, arial(10))).number([] {
        return 4711.0;
    });
    const Document zahlen = schmal.run();
    ASSERT_EQ(zahlen.pages[0].texts.size(), 3u);
    EXPECT_EQ(zahlen.pages[0].texts[0].text, QStringLiteral("1000"));
    EXPECT_NEAR(zahlen.pages[0].texts[0].box.right(), 10 + 20.1, 1e-6);
    EXPECT_LT(zahlen.pages[0].texts[0].box.left(), 10 + 12.7);
    EXPECT_EQ(zahlen.pages[0].texts[1].text, QStringLiteral("12345"));
    EXPECT_EQ(zahlen.pages[0].texts[2].text, QStringLiteral("4711"));
    EXPECT_NEAR(zahlen.pages[0].texts[2].box.left(), 10 + 12.7, 1e-6);
    QLocale::setDefault(vorher);
}

TEST(ReportEngine, EmptyReportPrintsItsOnePageWithAllFixedBands) {
    ListReport l(0);
    const Document doc = l.report.run();
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_EQ(texts(doc.pages[0]), (QStringList{"Kopf", "Titel", "Rang", "0"}));
}

TEST(ReportEngine, RowsThatFillAPageExactlyAndOneMore) {
    // First page: 277 - 8.7 - 10.6 - 10.6 - 5.5 = 241.6 mm for details: 57 rows of 4.2 mm.
    // Following pages: 277 - 8.7 - 10.6 - 5.5 = 252.2 mm: 60 rows.
    struct Case {
        int rows;
        size_t pages;
    } cases[] = {{57, 1}, {58, 2}, {57 + 60, 2}, {57 + 60 + 1, 3}};
    for (const Case& c : cases) {
        ListReport l(c.rows);
        const Document doc = l.report.run();
        EXPECT_EQ(doc.pages.size(), c.pages) << c.rows;
        for (const Page& p : doc.pages) {
            const QStringList t = texts(p);
            EXPECT_EQ(t.first(), QStringLiteral("Kopf"));
            EXPECT_EQ(t.count(QStringLiteral("Titel")), &p == &doc.pages[0] ? 1 : 0);
            EXPECT_EQ(t.count(QStringLiteral("Rang")), 1);
        }
        // The last detail row of the first page ends no lower than the footer's top.
        double lowest = 0;
        for (const PlacedText& t : doc.pages[0].texts)
            if (t.text.startsWith(QLatin1Char('R')) && t.text != QStringLiteral("Rang"))
                lowest = std::max(lowest, t.box.top());
        EXPECT_LE(lowest + 4.2, 287 - 8.7 + 1e-6);
    }
}

TEST(ReportEngine, FooterTotalsCountOnlyRowsPrintedOnThatPageAndBefore) {
    ListReport l(58); // the 58th row forces the break
    const Document doc = l.report.run();
    ASSERT_EQ(doc.pages.size(), 2u);
    // Sum 1..57 = 1653 on page 1, 1..58 = 1711 on the last page.
    EXPECT_EQ(texts(doc.pages[0]).last(), QStringLiteral("1653"));
    EXPECT_EQ(texts(doc.pages[1]).last(), QStringLiteral("1711"));
    // The rank runs on over the page break; a second run starts again at 1.
    EXPECT_TRUE(texts(doc.pages[1]).contains(QStringLiteral("58")));
    const Document again = l.report.run();
    EXPECT_EQ(texts(again.pages[0])[3], QStringLiteral("1"));
    EXPECT_EQ(texts(again.pages[1]).last(), QStringLiteral("1711"));
}

TEST(ReportEngine, MultiColumnPagesFillColumnByColumn) {
    Report r;
    VecRows rows = numberedRows(37);
    r.columns = 4;
    r.pageHeader.setHeight(9.9);
    r.pageFooter.setHeight(5.1);
    r.detail.setHeight(28.8);
    r.detail.addFrame({QRectF(0, 0, 47.5, 28.8), 1, Qt::black});
    r.detail.add(Text::fixedBox(1.7, 45.9, 3.2, Align::Center, arial(10))).value([&rows] {
        return rows.name();
    });
    r.setRows(&rows);
    const Document doc = r.run();
    ASSERT_EQ(doc.pages.size(), 2u);
    ASSERT_EQ(doc.pages[0].texts.size(), 36u);
    ASSERT_EQ(doc.pages[1].texts.size(), 1u);
    // R1..R9 down the first column, R10 at the top of the second.
    EXPECT_NEAR(doc.pages[0].texts[8].box.top(), 10 + 9.9 + 8 * 28.8 + 3.2, 1e-6);
    EXPECT_NEAR(doc.pages[0].frames[9].rect.left(), 10 + 47.5, 1e-6);
    EXPECT_NEAR(doc.pages[0].frames[9].rect.top(), 10 + 9.9, 1e-6);
    EXPECT_NEAR(doc.pages[0].frames[35].rect.left(), 10 + 3 * 47.5, 1e-6);
    EXPECT_EQ(doc.pages[1].texts[0].text, QStringLiteral("R37"));
    EXPECT_NEAR(doc.pages[1].frames[0].rect.left(), 10, 1e-6);
    EXPECT_NEAR(doc.pages[1].frames[0].rect.top(), 10 + 9.9, 1e-6);
}

TEST(ReportEngine, ColoursChangeBetweenRunsAndPageColouredTextsAreLeftOut) {
    Report r;
    r.pageHeader.setHeight(10);
    Text& t =
        r.pageHeader.add(Text::autoSized(0, 0, Align::Left, arial(10))).caption(QStringLiteral("Startgeld"));
    t.setFontColor(Qt::white);
    EXPECT_TRUE(r.run().pages[0].texts.empty());
    t.setFontColor(Qt::black);
    const Document doc = r.run();
    ASSERT_EQ(doc.pages[0].texts.size(), 1u);
    EXPECT_EQ(doc.pages[0].texts[0].color, QColor(Qt::black));
    t.setFontColor(Qt::red);
    EXPECT_EQ(r.run().pages[0].texts[0].color, QColor(Qt::red));
}

TEST(ReportEngine, RendersIntoAnImageAtTheRightPlaces) {
    Report r;
    r.pageHeader.setHeight(40);
    r.pageHeader.addFrame({QRectF(0, 0, 50, 30), 1, Qt::black});
    r.pageHeader.add(Text::autoSized(60, 10, Align::Left, arial(22, true))).caption(QStringLiteral("4711"));
    QImage img(827, 1169, QImage::Format_RGB32); // A4 at 100 dpi
    img.setDotsPerMeterX(3937);
    img.setDotsPerMeterY(3937);
    img.fill(Qt::white);
    renderPage(r.run(), 0, img);
    const double px = 100 / 25.4;
    auto dark = [&](double xmm, double ymm) { return qGray(img.pixel(int(xmm * px), int(ymm * px))) < 128; };
    EXPECT_TRUE(dark(10 + 25, 10));       // top edge of the frame
    EXPECT_TRUE(dark(10, 10 + 15));       // left edge
    EXPECT_FALSE(dark(10 + 25, 10 + 15)); // inside
    // Some ink within the text's box, none left of its anchor.
    int ink = 0, before = 0;
    for (int y = int(20 * px); y < int(29 * px); ++y) {
        for (int x = int(70 * px); x < int(95 * px); ++x)
            ink += qGray(img.pixel(x, y)) < 128;
        for (int x = int(62 * px); x < int(69.5 * px); ++x)
            before += qGray(img.pixel(x, y)) < 128;
    }
    EXPECT_GT(ink, 50);
    EXPECT_EQ(before, 0);
}

TEST(ReportEngine, PrinterSettingsReachThePrinterAndCopiesAreMadeWhenItCannot) {
    QPrinter printer(QPrinter::HighResolution);
    configurePrinter(printer, {99, 3}); // no such printer: the default one
    EXPECT_EQ(printer.copyCount(), 3);
    EXPECT_TRUE(printer.fullPage());
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);

    ListReport l(3);
    QTemporaryDir dir;
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(dir.filePath(QStringLiteral("c.pdf")));
    pdf.setCopyCount(2);
    ASSERT_TRUE(render(l.report.run(), pdf));
    const auto read = pdfwords::read(dir.filePath(QStringLiteral("c.pdf")));
    EXPECT_EQ(read.pages, pdf.supportsMultipleCopies() ? 1 : 2);
    const auto rang = read.find(QStringLiteral("Rang"));
    ASSERT_TRUE(rang);
    EXPECT_NEAR(rang->xMin, 12.1, tol); // full page: margins are the layout's own
}

TEST(ReportEngine, PreviewIsModalAndShowsTheRunsPages) {
    ListReport l(120); // 3 pages
    int pagesShown = -1;
    bool wasModal = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<QPrintPreviewDialog*>(w)) {
                wasModal = d->isModal();
                if (auto* pw = d->findChild<QPrintPreviewWidget*>()) pagesShown = pw->pageCount();
                d->reject();
            }
        }
    });
    l.report.caption = QStringLiteral("Rangliste");
    EXPECT_TRUE(l.report.preview(nullptr));
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(pagesShown, 3);

    // The preview prints by itself: its printer gets the very pages it shows.
    QTemporaryDir dir;
    const QString ziel = dir.filePath(QStringLiteral("vorschau.pdf"));
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<QPrintPreviewDialog*>(w)) {
                d->printer()->setOutputFormat(QPrinter::PdfFormat);
                d->printer()->setOutputFileName(ziel);
                if (auto* pw = d->findChild<QPrintPreviewWidget*>()) pw->print();
                d->accept();
            }
        }
    });
    EXPECT_TRUE(l.report.preview(nullptr));
    const auto pdf = pdfwords::read(ziel);
    EXPECT_EQ(pdf.pages, 3);
    EXPECT_TRUE(pdf.find(QStringLiteral("R120"), 2));
    const auto titel = pdf.find(QStringLiteral("Titel"), 0);
    ASSERT_TRUE(titel);
    EXPECT_NEAR(titel->xMin, 12.1, tol); // full page there too

    // A print from the preview that fails closes the dialog like one that worked; the caller
    // learns it from the result.
    const QString nirgends = dir.filePath(QStringLiteral("fehlt/vorschau.pdf"));
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<QPrintPreviewDialog*>(w)) {
                d->printer()->setOutputFormat(QPrinter::PdfFormat);
                d->printer()->setOutputFileName(nirgends);
                if (auto* pw = d->findChild<QPrintPreviewWidget*>()) pw->print();
                d->accept();
            }
        }
    });
    EXPECT_FALSE(l.report.preview(nullptr));
    EXPECT_FALSE(QFile::exists(nirgends));
}

TEST(ReportEngine, PrintDialogChoiceBecomesTheCurrentPrinter) {
    QTemporaryDir dir;
    const QString ziel = dir.filePath(QStringLiteral("dialog.pdf"));
    bool shown = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<QPrintDialog*>(w)) {
                shown = d->isModal();
                // The user's choice: the output file (the one "printer" here) and 2 copies.
                if (auto* f = d->findChild<QLineEdit*>(QStringLiteral("filename"))) f->setText(ziel);
                if (auto* c = d->findChild<QSpinBox*>(QStringLiteral("copies"))) c->setValue(2);
                d->accept();
            }
        }
    });
    int copies = 0;
    const bool ok = printDialog(nullptr, &copies);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(ok);
    EXPECT_EQ(currentPrinter().outputFileName(), ziel);
    EXPECT_EQ(copies, 2);

    // A layout printed with the chosen printer's index and copies goes to the chosen file, not
    // to the default printer (or nowhere, on a machine without printers).
    EXPECT_EQ(currentPrinterIndex(), filePrinterIndex);
    ListReport l(3);
    l.report.printerSettings = {currentPrinterIndex(), copies};
    ASSERT_TRUE(l.report.print());
    const auto gedruckt = pdfwords::read(ziel);
    EXPECT_EQ(gedruckt.pages, 2); // one page, twice: the PDF writer makes no copies itself
    EXPECT_TRUE(gedruckt.find(QStringLiteral("R3"), 1));

    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QPrintDialog*>(w)) d->reject();
    });
    copies = 0;
    EXPECT_FALSE(printDialog(nullptr, &copies));
    EXPECT_EQ(copies, 0);
    currentPrinter().setOutputFileName(QString());
    currentPrinter().setCopyCount(1);
}
