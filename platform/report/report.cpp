#include "platform/report/report.h"

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>
#include <utility>

namespace rpt {

namespace {

constexpr double mmPerInch = 25.4;
// Widths are measured once, unhinted, at a printer's resolution; unhinted glyph advances scale
// linearly, so the same mm hold on a 96 dpi image and on a 1200 dpi PDF.
constexpr int referenceDpi = 1200;
constexpr double hairlineMm = 0.1;

struct Metrics {
    FontSpec spec;
    QFontMetricsF fm;
    double ascentMm;
    double heightMm;
};

const QPaintDevice& referenceDevice() {
    static const QImage image = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        const int dpm = qRound(referenceDpi / mmPerInch * 1000);
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return image;
}

const Metrics& metricsFor(const FontSpec& spec) {
    // A layout uses a handful of fonts; a linear list beats hashing a struct of strings.
    // Never destroyed: font metrics must not outlive the application object at exit.
    static auto& cache = *new std::vector<std::unique_ptr<Metrics>>;
    for (const auto& m : cache)
        if (m->spec == spec) return *m;
    QFontMetricsF fm(toQFont(spec), &referenceDevice());
    const double toMm = mmPerInch / referenceDpi;
    cache.push_back(std::make_unique<Metrics>(Metrics{spec, fm, fm.ascent() * toMm, fm.height() * toMm}));
    return *cache.back();
}

// The longest leading part of text whose advance fits into widthMm (whole characters only, no
// split surrogate pair, no dangling blanks).
QString cutToWidth(const FontSpec& font, const QString& text, double widthMm) {
    qsizetype lo = 0, hi = text.size();
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (textWidthMm(font, text.left(mid)) <= widthMm)
            lo = mid;
        else
            hi = mid - 1;
    }
    if (lo > 0 && lo < text.size() && text.at(lo - 1).isHighSurrogate()) --lo;
    QString cut = text.left(lo);
    while (!cut.isEmpty() && cut.back().isSpace())
        cut.chop(1);
    return cut;
}

bool isPageColour(const QColor& c) {
    return c.alpha() == 0 || c == QColor(Qt::white);
}

} // namespace

QFont toQFont(const FontSpec& spec) {
    QFont f(spec.family);
    f.setPointSizeF(spec.pointSize);
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

double textWidthMm(const FontSpec& spec, const QString& text) {
    return metricsFor(spec).fm.horizontalAdvance(text) * (mmPerInch / referenceDpi);
}

QString formatNumber(double v, int maxDigits) {
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(static_cast<qlonglong>(v));
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(v, 'g', maxDigits);
}

// --- Text ----------------------------------------------------------------------------------------

Text Text::autoSized(double anchorX, double top, Align align, FontSpec font) {
    Text t;
    t.m_auto = true;
    t.m_x = anchorX;
    t.m_top = top;
    t.m_align = align;
    t.m_font = std::move(font);
    return t;
}

Text Text::fixedBox(double left, double right, double top, Align align, FontSpec font) {
    Text t;
    t.m_auto = false;
    t.m_x = left;
    t.m_right = right;
    t.m_top = top;
    t.m_align = align;
    t.m_font = std::move(font);
    return t;
}

Text& Text::caption(QString text) {
    setCaption(text);
    return *this;
}

Text& Text::value(std::function<QString()> fn) {
    m_value = std::move(fn);
    m_number = nullptr;
    return *this;
}

Text& Text::number(std::function<std::optional<double>()> fn) {
    m_number = std::move(fn);
    m_value = nullptr;
    return *this;
}

Text& Text::color(QColor c) {
    m_color = c;
    return *this;
}

Text& Text::height(double mm) {
    m_height = mm;
    return *this;
}

QString Text::evaluate() const {
    if (m_value) return m_value();
    if (m_number) {
        const std::optional<double> v = m_number();
        return v ? formatNumber(*v) : QString();
    }
    return m_caption;
}

Text& Band::add(Text text) {
    m_texts.push_back(std::make_unique<Text>(std::move(text)));
    return *m_texts.back();
}

int Document::fontIndex(const FontSpec& spec) {
    for (size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i] == spec) return int(i);
    fonts.push_back(spec);
    return int(fonts.size() - 1);
}

// --- Report --------------------------------------------------------------------------------------

RunningValue& Report::addRunning(std::function<double()> term) {
    m_running.push_back(std::make_unique<RunningValue>(std::move(term)));
    return *m_running.back();
}

void Report::placeBand(Document& doc, Page& out, const Band& band, double x, double y, double width) {
    for (const Frame& f : band.m_frames)
        out.frames.push_back({f.rect.translated(x, y), f.penWidthPt, f.color});
    for (const auto& tp : band.m_texts) {
        const Text& t = *tp;
        // A text in the page's colour would only be invisible text in the output: leave it out.
        if (isPageColour(t.m_color)) continue;
        const Metrics& m = metricsFor(t.m_font);
        QString s;
        double left = 0, w = 0;
        if (t.m_auto) {
            s = t.evaluate();
            w = textWidthMm(t.m_font, s);
            left = t.m_align == Align::Left ? t.m_x : t.m_align == Align::Right ? t.m_x - w : t.m_x - w / 2;
        } else {
            const double boxW = std::max(0.0, std::min(t.m_right, width) - t.m_x);
            // What overruns its box by a hairline fits: a printer's clip would take off nothing
            // one could see, while cutting the last character would change the text (the
            // category code "WW" in the participant list's 6.6 mm box is 6.66 mm wide).
            const double fitW = boxW + hairlineMm;
            if (t.m_number) {
                // A fraction keeps its leading digits: with fewer significant digits, rounded,
                // until it fits. A number is never cut, since its leading digits would read as
                // another number (start number 1000 as 100): one that is too wide even so, a
                // whole one above all, is drawn whole beyond its box on the side away from its
                // alignment.
                const std::optional<double> v = t.m_number();
                if (v) {
                    s = formatNumber(*v);
                    const bool whole = std::isfinite(*v) && *v == std::floor(*v) && std::fabs(*v) < 1e15;
                    for (int digits = 14; !whole && digits >= 1 && textWidthMm(t.m_font, s) > fitW; --digits)
                        s = formatNumber(*v, digits);
                }
                w = textWidthMm(t.m_font, s);
            } else {
                s = t.evaluate();
                w = textWidthMm(t.m_font, s);
                if (w > fitW) {
                    s = cutToWidth(t.m_font, s, fitW);
                    w = textWidthMm(t.m_font, s);
                }
            }
            left = t.m_align == Align::Left    ? t.m_x
                   : t.m_align == Align::Right ? t.m_x + boxW - w
                                               : t.m_x + (boxW - w) / 2;
        }
        if (s.isEmpty()) continue;
        const double h = t.m_height > 0 ? t.m_height : m.heightMm;
        out.texts.push_back(
            {QRectF(x + left, y + t.m_top, w, h), s, doc.fontIndex(t.m_font), t.m_color, t.m_align});
    }
}

Document Report::run() {
    Document doc;
    doc.page = page;
    for (auto& r : m_running)
        r->m_value = 0;

    const double left = page.marginLeft;
    const double width = page.printableWidth();
    const double footerTop = page.printableBottom() - pageFooter.height();
    const int cols = std::max(1, columns);
    const double colWidth = width / cols;
    constexpr double eps = 1e-6;

    double y = 0;
    double detailTop = 0;
    int col = 0;
    auto startPage = [&](bool firstPage) {
        doc.pages.emplace_back();
        y = page.marginTop;
        placeBand(doc, doc.pages.back(), pageHeader, left, y, width);
        y += pageHeader.height();
        if (firstPage) {
            placeBand(doc, doc.pages.back(), title, left, y, width);
            y += title.height();
        }
        placeBand(doc, doc.pages.back(), columnHeader, left, y, width);
        y += columnHeader.height();
        detailTop = y;
        col = 0;
    };
    auto endPage = [&] { placeBand(doc, doc.pages.back(), pageFooter, left, footerTop, width); };

    startPage(true);
    if (m_rows) {
        for (m_rows->first(); !m_rows->atEnd(); m_rows->next()) {
            // A row that does not fit goes to the next column or page before it is counted, so
            // the footer of this page shows only what this page and those before it hold. A row
            // taller than a whole empty column is placed anyway rather than never.
            if (y + detail.height() > footerTop + eps && y > detailTop + eps) {
                if (col + 1 < cols) {
                    ++col;
                    y = detailTop;
                } else {
                    endPage();
                    startPage(false);
                }
            }
            for (auto& r : m_running)
                r->m_value += r->m_term();
            placeBand(doc, doc.pages.back(), detail, left + col * colWidth, y, colWidth);
            y += detail.height();
        }
    }
    endPage();
    return doc;
}

bool Report::renderTo(QPagedPaintDevice& device) {
    return render(run(), device);
}

bool Report::preview(QWidget* parent) {
    return rpt::preview(run(), parent, caption);
}

bool Report::print() {
    const Document doc = run();
    QPrinter printer(QPrinter::HighResolution);
    configurePrinter(printer, printerSettings);
    return render(doc, printer);
}

// --- painting ------------------------------------------------------------------------------------

void paintPage(const Document& doc, int pageNo, QPainter& painter) {
    if (pageNo < 0 || pageNo >= int(doc.pages.size())) return;
    const Page& pg = doc.pages[size_t(pageNo)];
    const double sx = painter.device()->logicalDpiX() / mmPerInch;
    const double sy = painter.device()->logicalDpiY() / mmPerInch;

    std::vector<QFont> fonts;
    std::vector<double> ascents;
    for (const FontSpec& f : doc.fonts) {
        fonts.push_back(toQFont(f));
        ascents.push_back(metricsFor(f).ascentMm);
    }

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const PlacedFrame& f : pg.frames) {
        QPen pen(f.color);
        pen.setWidthF(f.penWidthPt / 72.0 * painter.device()->logicalDpiX());
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(f.rect.x() * sx, f.rect.y() * sy, f.rect.width() * sx, f.rect.height() * sy));
    }
    int currentFont = -1;
    for (const PlacedText& t : pg.texts) {
        if (t.font != currentFont) {
            currentFont = t.font;
            painter.setFont(fonts[size_t(t.font)]);
        }
        painter.setPen(t.color);
        // Qt draws from the baseline; the layout places the top of the line.
        painter.drawText(QPointF(t.box.x() * sx, (t.box.y() + ascents[size_t(t.font)]) * sy), t.text);
    }
    painter.restore();
}

namespace {

bool renderDocs(const std::vector<const Document*>& docs, QPagedPaintDevice& device) {
    const PageSetup setup = docs.empty() ? PageSetup{} : docs.front()->page;
    const bool a4 = setup.width == 210 && setup.height == 297;
    device.setPageSize(a4 ? QPageSize(QPageSize::A4)
                          : QPageSize(QSizeF(setup.width, setup.height), QPageSize::Millimeter));
    device.setPageOrientation(QPageLayout::Portrait);
    int copies = 1;
    auto* printer = dynamic_cast<QPrinter*>(&device);
    if (printer) {
        // Full page: (0,0) is the paper's corner whatever the printer's own margins are.
        printer->setFullPage(true);
        if (!printer->supportsMultipleCopies()) copies = std::max(1, printer->copyCount());
    } else {
        device.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    }
    QPainter painter;
    if (!painter.begin(&device)) return false;
    bool firstPage = true;
    for (const Document* doc : docs) {
        for (int c = 0; c < copies; ++c) {
            for (int p = 0; p < int(doc->pages.size()); ++p) {
                if (!firstPage && !device.newPage()) {
                    if (printer)
                        abortJob(*printer, painter);
                    else
                        painter.end();
                    return false;
                }
                firstPage = false;
                paintPage(*doc, p, painter);
            }
        }
    }
    return painter.end();
}

} // namespace

bool render(const Document& doc, QPagedPaintDevice& device) {
    return renderDocs({&doc}, device);
}

bool render(const std::vector<Document>& docs, QPagedPaintDevice& device) {
    std::vector<const Document*> all;
    for (const Document& d : docs)
        all.push_back(&d);
    return renderDocs(all, device);
}

void renderPage(const Document& doc, int page, QPaintDevice& device) {
    QPainter painter(&device);
    paintPage(doc, page, painter);
}

// --- printers ------------------------------------------------------------------------------------

void configurePrinter(QPrinter& printer, const PrinterSettings& settings) {
    const QStringList names = QPrinterInfo::availablePrinterNames();
    const QString file = currentPrinter().outputFileName();
    if (settings.printerIndex == filePrinterIndex && !file.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
    } else if (settings.printerIndex >= 0 && settings.printerIndex < names.size()) {
        printer.setPrinterName(names.at(settings.printerIndex));
    } else {
        printer.setPrinterName(QPrinterInfo::defaultPrinterName());
    }
    printer.setCopyCount(std::max(1, settings.copies));
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
}

QPrinter& currentPrinter() {
    // Never destroyed, like the application's printer object it stands for; destroying a printer
    // after the application object is gone is not safe.
    static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}

int currentPrinterIndex() {
    if (currentPrinter().outputFormat() == QPrinter::PdfFormat &&
        !currentPrinter().outputFileName().isEmpty())
        return filePrinterIndex;
    const QString name = currentPrinter().printerName();
    if (name.isEmpty() || name == QPrinterInfo::defaultPrinterName()) return -1;
    return int(QPrinterInfo::availablePrinterNames().indexOf(name));
}

void abortJob(QPrinter& printer, QPainter& painter) {
    if (!painter.isActive()) return;
    // Qt's PDF and CUPS engines cannot abort: they end the job, and a file would remain.
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat;
    const QString file = printer.outputFileName();
    printer.abort();
    painter.end();
    if (toFile && !file.isEmpty()) QFile::remove(file);
}

bool printDialog(QWidget* parent, int* copies) {
    QPrintDialog dialog(&currentPrinter(), parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    if (copies) *copies = std::max(1, currentPrinter().copyCount());
    return true;
}

namespace {
PreviewHandler& previewHandler() {
    static PreviewHandler handler;
    return handler;
}
} // namespace

PreviewHandler setPreviewHandler(PreviewHandler handler) {
    return std::exchange(previewHandler(), std::move(handler));
}

bool preview(const Document& doc, QWidget* parent, const QString& title) {
    if (previewHandler()) {
        previewHandler()(doc, title);
        return true;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(currentPrinter().printerName());
    printer.setFullPage(true);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("Vorschau"));
    if (!title.isEmpty()) dialog.setWindowTitle(title);
    // Painting the preview's own pages does not fail; a print from its button can, and the dialog
    // closes afterwards as if it had worked.
    bool gedruckt = true;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&doc, &gedruckt](QPrinter* p) {
        if (!render(doc, *p)) gedruckt = false;
    });
    dialog.exec();
    return gedruckt;
}

} // namespace rpt
