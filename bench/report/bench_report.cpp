// A ranking of 10, 100 and 1000 pages laid out and written to PDF: the time per page must stay
// flat. And the rankings of 100,000 participants in 60 categories written into one PDF, against a
// bare QPdfWriter that draws the same texts at the same places without the report engine.
// Run: build/bin/bench_report
#include "manager/printing/laufreports.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Generated rows of a ranking, values made on the fly so that the fixture costs nothing.
class Rangliste final : public LaufReportDaten {
public:
    explicit Rangliste(int n) { m_rows.n = n; }
    void setRows(int n) { m_rows.n = n; }
    rpt::RowSource& teilnehmerZeilen() override { return m_rows; }
    rpt::RowSource& kategorieZeilen() override { return m_leer; }
    QVariant teilnehmer(const QString& f) const override {
        const int i = m_rows.i;
        if (f == QLatin1String("STARTNUM")) return double(100 + i);
        if (f == QLatin1String("LISTNAME")) return QStringLiteral("Nachname%1 Vorname").arg(i);
        if (f == QLatin1String("JAHRGANG")) return QStringLiteral("%1").arg(50 + i % 50);
        if (f == QLatin1String("VEREIN")) return QStringLiteral("Turnverein Nummer %1").arg(i % 97);
        if (f == QLatin1String("PLZ_ORT")) return QStringLiteral("%1 Ortschaft").arg(8000 + i % 999);
        if (f == QLatin1String("LAUFZEIT"))
            return QStringLiteral("00:%1:%2:000")
                .arg(30 + i / 3600 % 30, 2, 10, QLatin1Char('0'))
                .arg(i % 60, 2, 10, QLatin1Char('0'));
        return {};
    }
    QVariant kategorie(const QString&) const override { return {}; }
    QString titel() const override { return QStringLiteral("Dorflauf Quorvel"); }
    QString veranstalter() const override { return QStringLiteral("TV Beispiel"); }
    QString datum() const override { return QStringLiteral("12. Mai 2024"); }

private:
    struct Rows final : rpt::RowSource {
        int n = 0, i = 0;
        void first() override { i = 0; }
        bool atEnd() const override { return i >= n; }
        void next() override { ++i; }
    };
    struct Leer final : rpt::RowSource {
        void first() override {}
        bool atEnd() const override { return true; }
        void next() override {}
    };
    Rows m_rows;
    Leer m_leer;
};

// 57 rows on the first page, 60 on every further one.
int rowsFor(int pages) {
    return 57 + (pages - 1) * 60;
}

void BM_RanglistePdf(benchmark::State& state) {
    const int pages = int(state.range(0));
    auto daten = std::make_unique<Rangliste>(rowsFor(pages));
    TFrmLaufReports reports(std::move(daten));
    reports.QRLabelRangliste->setCaption(QStringLiteral("Rangliste der Kategorie HA:  Herren A"));
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(1200);
        if (!reports.qrRangliste->renderTo(writer)) state.SkipWithError("render failed");
        benchmark::DoNotOptimize(buffer.size());
    }
    state.counters["pages"] = pages;
    state.counters["s_per_page"] =
        benchmark::Counter(double(pages) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RanglistePdf)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The layout alone (walking the rows, measuring and placing the texts), without the PDF writer.
void BM_RanglisteLayout(benchmark::State& state) {
    const int pages = int(state.range(0));
    TFrmLaufReports reports(std::make_unique<Rangliste>(rowsFor(pages)));
    for (auto _ : state) {
        const rpt::Document doc = reports.qrRangliste->run();
        benchmark::DoNotOptimize(doc.pages.size());
    }
    state.counters["s_per_page"] =
        benchmark::Counter(double(pages) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RanglisteLayout)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// --- all rankings into one PDF -------------------------------------------------------------------

constexpr int Teilnehmer = 100000;
constexpr int Kategorien = 60;

int zeilenIn(int kategorie) {
    return Teilnehmer / Kategorien + (kategorie < Teilnehmer % Kategorien ? 1 : 0);
}

// The laid-out rankings of every category, as the command walks them.
std::vector<rpt::Document> alleRanglisten(TFrmLaufReports& reports, Rangliste& daten) {
    std::vector<rpt::Document> docs;
    for (int k = 0; k < Kategorien; ++k) {
        daten.setRows(zeilenIn(k));
        reports.QRLabelRangliste->setCaption(
            QStringLiteral("Rangliste der Kategorie K%1:  Kategorie %1").arg(k));
        docs.push_back(reports.qrRangliste->run());
    }
    return docs;
}

int seiten(const std::vector<rpt::Document>& docs) {
    int n = 0;
    for (const auto& d : docs)
        n += int(d.pages.size());
    return n;
}

void perSeite(benchmark::State& state, int pages) {
    state.counters["pages"] = pages;
    state.counters["s_per_page"] =
        benchmark::Counter(double(pages) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The report engine: layout of every category's ranking and painting into one PDF.
void BM_AlleRanglistenEinePdf(benchmark::State& state) {
    auto eigen = std::make_unique<Rangliste>(0);
    Rangliste& daten = *eigen;
    TFrmLaufReports reports(std::move(eigen));
    int pages = 0;
    for (auto _ : state) {
        const std::vector<rpt::Document> docs = alleRanglisten(reports, daten);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(1200);
        if (!rpt::render(docs, writer)) state.SkipWithError("render failed");
        pages = seiten(docs);
        benchmark::DoNotOptimize(buffer.size());
    }
    perSeite(state, pages);
}
BENCHMARK(BM_AlleRanglistenEinePdf)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same texts at the same places drawn by hand on a bare QPdfWriter: the fonts, positions and
// texts are taken from the engine's layout before the clock starts.
void BM_BlankerPdfWriter(benchmark::State& state) {
    auto eigen = std::make_unique<Rangliste>(0);
    Rangliste& daten = *eigen;
    TFrmLaufReports reports(std::move(eigen));
    const std::vector<rpt::Document> docs = alleRanglisten(reports, daten);
    struct Stueck {
        QPointF punkt; // device pixels at 1200 dpi, baseline
        QString text;
        int font;
    };
    std::vector<QFont> fonts;
    for (const rpt::FontSpec& f : docs.front().fonts)
        fonts.push_back(rpt::toQFont(f));
    const double px = 1200 / 25.4;
    std::vector<std::vector<Stueck>> seitenStuecke;
    for (const auto& d : docs) {
        std::vector<double> ascent;
        for (const rpt::FontSpec& f : d.fonts) {
            const QFontMetricsF fm(rpt::toQFont(f));
            ascent.push_back(fm.ascent() * 25.4 / fm.fontDpi()); // mm
        }
        for (const auto& p : d.pages) {
            seitenStuecke.emplace_back();
            for (const auto& t : p.texts)
                seitenStuecke.back().push_back(
                    {QPointF(t.box.x() * px, (t.box.y() + ascent[size_t(t.font)]) * px), t.text, t.font});
        }
    }
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(1200);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        QPainter painter(&writer);
        bool erste = true;
        for (const auto& seite : seitenStuecke) {
            if (!erste) writer.newPage();
            erste = false;
            int aktuell = -1;
            for (const Stueck& s : seite) {
                if (s.font != aktuell) painter.setFont(fonts[size_t(aktuell = s.font)]);
                painter.drawText(s.punkt, s.text);
            }
        }
        painter.end();
        benchmark::DoNotOptimize(buffer.size());
    }
    perSeite(state, int(seitenStuecke.size()));
}
BENCHMARK(BM_BlankerPdfWriter)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
