#pragma once
// A small banded report engine on QPainter.
//
// A Report is a fixed layout: a page header, an optional title band, an optional column header,
// a detail band and a page footer, each holding texts and frames placed in millimetres from the
// band's top-left corner (which lies on the page's left margin). A run walks a RowSource once,
// lays every band out into a Document (pages of positioned items, all in mm) and leaves the
// painting to render(), so that a preview can repaint and print the very pages it shows.
//
// Band rules: the page header and the column header come on every page, the title band once
// below the first page header, one detail band per row, the page footer at the bottom of every
// page, the last one included; a run without rows still yields its one page.
//
// Running values (RunningValue) are plain functions of the current row, summed over one run and
// advanced only when a row is actually placed, so that a page footer shows the totals of the rows
// printed on that page and before it, also when the next row was what forced the page break.
//
// The engine knows nothing of tables: rows come through RowSource, values through closures.
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;
class QPrinter;
class QWidget;

namespace rpt {

// --- data --------------------------------------------------------------------------------------

// The rows of one report run. first() is called once at the start of the run; the values that
// the texts read belong to the current row until next() moves on.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual void first() = 0;
    virtual bool atEnd() const = 0;
    virtual void next() = 0;
};

// A RowSource made of three callbacks, for cursors that are not worth a class of their own.
class CallbackRows final : public RowSource {
public:
    CallbackRows(std::function<void()> first, std::function<bool()> atEnd, std::function<void()> next)
        : m_first(std::move(first)), m_atEnd(std::move(atEnd)), m_next(std::move(next)) {}
    void first() override { m_first(); }
    bool atEnd() const override { return m_atEnd(); }
    void next() override { m_next(); }

private:
    std::function<void()> m_first;
    std::function<bool()> m_atEnd;
    std::function<void()> m_next;
};

// A running total over one run: starts at 0 when the run begins and grows by term() for every
// row as that row is placed (COUNT is a term of 1, SUM(IF(..)) a term that picks a value).
class RunningValue {
public:
    explicit RunningValue(std::function<double()> term) : m_term(std::move(term)) {}
    double value() const { return m_value; }

private:
    friend class Report;
    std::function<double()> m_term;
    double m_value = 0;
};

// --- page and fonts ----------------------------------------------------------------------------

struct FontSpec {
    QString family = QStringLiteral("Arial");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool operator==(const FontSpec&) const = default;
};

// Font of a spec as the engine draws it: point size, no hinting, so that widths measured once
// in mm hold on every device resolution.
QFont toQFont(const FontSpec& spec);
// Advance width of text in mm.
double textWidthMm(const FontSpec& spec, const QString& text);

struct PageSetup {
    double width = 210; // A4 portrait
    double height = 297;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    double printableWidth() const { return width - marginLeft - marginRight; }
    double printableBottom() const { return height - marginBottom; }
};

// --- layout elements ---------------------------------------------------------------------------

enum class Align { Left, Right, Center };

// One text of a band. Geometry is either auto-sized (grows and shrinks with its content and
// keeps its anchor: the left edge, the right edge or the centre) or a fixed box from left to
// right, which cuts what does not fit (a hairline of 0.1 mm over the box still fits): a cut text
// keeps its leading characters that fit whole, and nothing of the rest reaches the output. A number is
// rounded to the significant digits that fit but never cut: a whole number too wide for its box is drawn
// whole beyond it.
class Text {
public:
    static Text autoSized(double anchorX, double top, Align align, FontSpec font);
    static Text fixedBox(double left, double right, double top, Align align, FontSpec font);

    // Exactly one source of content: a caption (fixed text), a text function (field or computed
    // text) or a number function (printed in the general format, see formatNumber).
    Text& caption(QString text);
    Text& value(std::function<QString()> fn);
    Text& number(std::function<std::optional<double>()> fn);
    Text& color(QColor c);
    Text& height(double mm); // the box height; by default the font's line height

    QString captionText() const { return m_caption; }
    void setCaption(const QString& text) {
        m_caption = text;
        m_value = nullptr;
        m_number = nullptr;
    }
    QColor fontColor() const { return m_color; }
    void setFontColor(const QColor& c) { m_color = c; }
    const FontSpec& font() const { return m_font; }

private:
    friend class Report;
    Text() = default;
    QString evaluate() const;

    bool m_auto = true;
    double m_x = 0;     // anchor (auto) or left edge (fixed)
    double m_right = 0; // right edge (fixed)
    double m_top = 0;
    double m_height = 0; // 0: line height of the font
    Align m_align = Align::Left;
    FontSpec m_font;
    QColor m_color = Qt::black;
    QString m_caption;
    std::function<QString()> m_value;
    std::function<std::optional<double>()> m_number;
};

// A rectangle outline with a pen width in points, e.g. a ticket's frame.
struct Frame {
    QRectF rect; // mm, band-relative
    double penWidthPt = 1;
    QColor color = Qt::black;
};

class Band {
public:
    explicit Band(double heightMm = 0) : m_height(heightMm) {}
    double height() const { return m_height; }
    void setHeight(double mm) { m_height = mm; }
    bool isEmpty() const { return m_height <= 0 && m_texts.empty(); }

    // The returned reference stays valid for the band's life (texts are held by pointer), so a
    // layout can keep it to change caption or colour between runs.
    Text& add(Text text);
    void addFrame(Frame frame) { m_frames.push_back(frame); }

private:
    friend class Report;
    double m_height = 0;
    std::vector<std::unique_ptr<Text>> m_texts;
    std::vector<Frame> m_frames;
};

// "General" number format: whole values without decimals, others with up to maxDigits
// significant digits and the locale's decimal separator, no group separator.
QString formatNumber(double v, int maxDigits = 15);

// --- the laid-out result -----------------------------------------------------------------------

struct PlacedText {
    QRectF box; // mm from the paper's top-left corner; top edge = top of the text line
    QString text;
    int font = 0; // index into Document::fonts
    QColor color;
    Align align = Align::Left;
};

struct PlacedFrame {
    QRectF rect; // mm from the paper's top-left corner
    double penWidthPt = 1;
    QColor color;
};

struct Page {
    std::vector<PlacedText> texts;
    std::vector<PlacedFrame> frames;
};

struct Document {
    PageSetup page;
    std::vector<FontSpec> fonts;
    std::vector<Page> pages;
    int fontIndex(const FontSpec& spec);
};

// --- painting and output -----------------------------------------------------------------------

// Paints one page with painter on a device whose (0,0) is the paper's top-left corner.
void paintPage(const Document& doc, int page, QPainter& painter);
// Paints every page on a paged device (PDF writer, printer), A4 without device margins; a
// printer that cannot make copies itself gets the document copyCount() times. Returns false
// when the device could not be opened for painting.
bool render(const Document& doc, QPagedPaintDevice& device);
// Several documents as one print job, each starting on a new page and each copyCount() times
// where the printer cannot make copies itself (as if each had been a job of its own): what a
// command that prints category by category writes into one PDF file.
bool render(const std::vector<Document>& docs, QPagedPaintDevice& device);
// Paints one page onto any device, e.g. a QImage; the image is taken as the whole paper.
void renderPage(const Document& doc, int page, QPaintDevice& device);

// Printer choice: an index into the installed printers (QPrinterInfo::availablePrinterNames()),
// -1 for the system's default printer, or filePrinterIndex for the PDF file that the print
// dialog's "print to file" chose (the current printer's output file at the time of printing);
// and a number of copies.
struct PrinterSettings {
    int printerIndex = -1;
    int copies = 1;
};
constexpr int filePrinterIndex = -2;
// Points printer at the printer of settings (A4, full page, copies).
void configurePrinter(QPrinter& printer, const PrinterSettings& settings);

// The application's current printer: what the print dialogs choose and what printing uses.
QPrinter& currentPrinter();
// Index of the current printer among the installed printers, -1 when it is the default one,
// filePrinterIndex when the print dialog chose a PDF file, so that a layout printed with this
// index goes where the user chose and not to the default printer.
int currentPrinterIndex();

// Ends a print job that an error broke off: aborted where the printer can abort, else ended;
// a PDF file output of the broken job is removed, so no half-written file is left behind.
void abortJob(QPrinter& printer, QPainter& painter);
// The print dialog on the current printer: on acceptance the chosen printer becomes the current
// one and the dialog's number of copies is put into *copies. Returns whether it was accepted.
bool printDialog(QWidget* parent, int* copies = nullptr);

// Shows doc in a modal preview that offers its own printing; returns when it is closed. False
// when a print started from the preview failed (a PDF file of it is then removed), so that the
// caller can report it; the preview itself cannot tell the user.
bool preview(const Document& doc, QWidget* parent, const QString& title = {});
// Replaces the preview window (tests render what would have been previewed); an empty handler
// brings the window back. Returns the handler that was set before.
using PreviewHandler = std::function<void(const Document& doc, const QString& title)>;
PreviewHandler setPreviewHandler(PreviewHandler handler);

// --- the report --------------------------------------------------------------------------------

class Report {
public:
    Report() = default;
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    PageSetup page;
    Band pageHeader;
    Band title;
    Band columnHeader;
    Band detail;
    Band pageFooter;
    // Multi-column pages: the detail rows fill a column from top to bottom, then the next column
    // to the right; after the last column a new page begins. Bands other than the detail keep
    // the full printable width.
    int columns = 1;
    PrinterSettings printerSettings;
    QString caption; // window title of the preview

    // Rows of the report; the source must outlive every run.
    void setRows(RowSource* rows) { m_rows = rows; }
    RowSource* rows() const { return m_rows; }

    RunningValue& addRunning(std::function<double()> term);

    // One report run: reset the running values, walk the rows, lay out every page.
    Document run();

    // Run and paint to a paged device / preview modally / print on the printer of printerSettings.
    // preview() is false when a print from the preview failed (see rpt::preview).
    bool renderTo(QPagedPaintDevice& device);
    bool preview(QWidget* parent);
    bool print();

private:
    void placeBand(Document& doc, Page& page, const Band& band, double x, double y, double width);
    RowSource* m_rows = nullptr;
    std::vector<std::unique_ptr<RunningValue>> m_running;
};

} // namespace rpt
