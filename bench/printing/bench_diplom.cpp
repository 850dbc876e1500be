// Diplomas into a PDF: ranks 1 to 3 in each of 60 categories (180 diplomas) and every diploma of a
// race of 10,000 finishers, each gathered from the tables by the print walk and painted with the
// diploma painter as one job, side by side with a bare QPdfWriter that draws the same texts in the
// same fonts at the same places and the same picture, from a list made beforehand.
//   build/bin/bench_diplom [--benchmark_filter=...]
// Goal: the diplomas within 2 times the bare writer.
#include "database/laufdatamodul.h"
#include "database/records.h"
#include "manager/printing/diplomdruck.h"
#include "platform/table/table.h"

#include <QBuffer>
#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

constexpr int Teilnehmer = 10000;
constexpr int Kategorien = 60;

QString code(int k) {
    return QString(QChar(u'A' + k / 10)) + QString::number(k % 10);
}

// The race: 10,000 finishers in 60 selected categories, with run times and ranking values as the
// computation leaves them, opened by a data module as the program does.
struct Rennen {
    QTemporaryDir dir;
    std::unique_ptr<TDM> dm;
    Rennen() {
        const QString pfad = dir.path();
        records::leereTabellenAnlegen(pfad);
        std::mt19937 zufall(11);
        {
            tbl::Table k;
            k.setFileName(QDir(pfad).filePath(records::KategorienDatei));
            k.open(tbl::OpenMode::Exclusive);
            for (int i = 0; i < Kategorien; ++i) {
                k.append();
                k.field(QStringLiteral("CODE")).setAsString(code(i));
                k.field(QStringLiteral("KATEGORIE")).setAsString(QStringLiteral("Kategorie %1").arg(i));
                k.field(QStringLiteral("DRUCKEN")).setAsBoolean(true);
                k.post();
            }
            k.close();
        }
        tbl::Table t;
        t.setFileName(QDir(pfad).filePath(records::TeilnehmerDatei));
        t.open(tbl::OpenMode::Exclusive);
        for (int n = 1; n <= Teilnehmer; ++n) {
            const qint64 ms = 1800000 + zufall() % 3600000;
            t.append();
            t.field(QStringLiteral("NAME")).setAsString(QStringLiteral("Name%1").arg(zufall() % 20000));
            t.field(QStringLiteral("VORNAME")).setAsString(QStringLiteral("Vorname%1").arg(n));
            t.field(QStringLiteral("KATEGORIE")).setAsString(code(n % Kategorien));
            t.field(QStringLiteral("STARTNUM")).setAsInteger(n);
            t.field(QStringLiteral("LAUFWERT")).setAsFloat(double(ms) / 86400000.0);
            t.field(QStringLiteral("LAUFZEIT"))
                .setAsString(QStringLiteral("%1:%2:%3,%4")
                                 .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
                                 .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
                                 .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
                                 .arg(ms / 100 % 10));
            t.post();
        }
        t.close();
        QDir::setCurrent(pfad);
        dm = std::make_unique<TDM>();
        (void)dm->DataModuleCreate();
        dm->Titel = QStringLiteral("Dorflauf Quorvel");
        dm->Datum = QStringLiteral("12. Mai 2024");
        dm->Veranstalter = QStringLiteral("TV Beispiel");
    }
    ~Rennen() {
        dm.reset();
        QDir::setCurrent(QDir::tempPath());
    }
};

Rennen& rennen() {
    static Rennen r;
    return r;
}

// A logo: 300 x 200 pixels with some structure, as a club's picture would have.
const QImage& logo() {
    static const QImage bild = [] {
        QImage b(300, 200, QImage::Format_RGB32);
        b.fill(Qt::white);
        QPainter p(&b);
        p.setBrush(QColor(0, 90, 160));
        p.drawEllipse(20, 20, 160, 160);
        p.setFont(QFont(QStringLiteral("Arial"), 28, QFont::Bold));
        p.drawText(QRect(0, 0, 300, 200), Qt::AlignRight | Qt::AlignBottom, QStringLiteral("TV"));
        return b;
    }();
    return bild;
}

// The default layout, centred, with a picture of 2400 x 1600 printer pixels and larger titles.
diplom::DruckLayout layout() {
    diplom::DiplomLayout l;
    l.zentriert = true;
    for (int k = 0; k < diplom::DiplomLayout::TextZeilen; ++k) {
        l.zeilen[k].posX = QStringLiteral("100");
        l.zeilen[k].posY = QString::number(100 + 20 * k);
    }
    l.zeilen[1].schrift.groesse = 28;
    l.zeilen[3].schrift.groesse = 20;
    l.zeilen[3].schrift.stil = blatt::Fett;
    l.zeilen[7].posX = QStringLiteral("100");
    l.zeilen[7].posY = QStringLiteral("20");
    l.wide7 = QStringLiteral("2400");
    l.high7 = QStringLiteral("1600");
    return diplom::druckLayout(l, logo());
}

void seite(QPdfWriter& w) {
    w.setResolution(1200);
    w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                QPageLayout::Millimeter));
}

diplom::Auswahl bereich(int bis) {
    diplom::Auswahl a;
    a.bereich = {1, bis};
    return a;
}

// The whole print command after its dialogs: the walk over the tables, then one job.
void diplomeDrucken(benchmark::State& state, int bis) {
    Rennen& r = rennen();
    const diplom::DruckLayout l = layout();
    const diplom::Kopf kopf{r.dm->Veranstalter, r.dm->Titel, r.dm->Datum};
    qint64 bytes = 0;
    std::size_t seiten = 0;
    for (auto _ : state) {
        const std::vector<diplom::DiplomDaten> liste = diplom::diplome(*r.dm, bereich(bis));
        QBuffer puffer;
        puffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&puffer);
        seite(writer);
        diplom::drucken(writer, l, kopf, liste);
        bytes = puffer.size();
        seiten = liste.size();
    }
    state.counters["Seiten"] = double(seiten);
    state.counters["PDF_MB"] = double(bytes) / 1e6;
}

// What the bare writer draws: every text with its font and line, made beforehand from the same
// diplomas. Where a text goes across the page depends on its width, which the writer measures in
// the timed loop as the diploma painter does.
struct Text {
    int zeile;
    QString text;
};
struct Vorlage {
    diplom::DruckLayout layout;
    std::vector<QFont> fonts;
    std::vector<std::vector<Text>> seiten;
};

Vorlage vorlage(int bis) {
    Rennen& r = rennen();
    const diplom::Kopf kopf{r.dm->Veranstalter, r.dm->Titel, r.dm->Datum};
    QBuffer puffer;
    puffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&puffer);
    seite(writer);
    Vorlage v;
    v.layout = layout();
    for (int k = 0; k < diplom::DiplomLayout::TextZeilen; ++k)
        v.fonts.push_back(QFont(v.layout.zeilen[k].art.font, &writer));
    for (const diplom::DiplomDaten& d : diplom::diplome(*r.dm, bereich(bis))) {
        std::vector<Text> texte;
        for (int k = 0; k < diplom::DiplomLayout::TextZeilen; ++k)
            texte.push_back({k, diplom::zeilenText(k, kopf, d)});
        v.seiten.push_back(std::move(texte));
    }
    return v;
}

void blankerWriter(benchmark::State& state, int bis) {
    const Vorlage v = vorlage(bis);
    const diplom::DruckLayout& l = v.layout;
    qint64 bytes = 0;
    for (auto _ : state) {
        QBuffer puffer;
        puffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&puffer);
        seite(writer);
        QPainter p(&writer);
        p.setRenderHint(QPainter::LosslessImageRendering);
        const blatt::Seitenmodell modell{writer.width(), writer.height(), true};
        std::vector<QFontMetrics> metriken;
        for (const QFont& f : v.fonts)
            metriken.emplace_back(f, &writer);
        const auto& b = l.zeilen[diplom::DiplomLayout::BildZeile];
        const QRect bild(int(modell.PosXInPixel(b.x, l.bildBreite)), int(modell.PosYInPixel(b.y)),
                         l.bildBreite, l.bildHoehe);
        for (std::size_t s = 0; s < v.seiten.size(); ++s) {
            if (s > 0) writer.newPage();
            p.drawImage(bild, logo());
            for (const Text& t : v.seiten[s]) {
                const QFontMetrics& fm = metriken[std::size_t(t.zeile)];
                const qint64 x = modell.PosXInPixel(l.zeilen[t.zeile].x, fm.horizontalAdvance(t.text));
                p.setFont(v.fonts[std::size_t(t.zeile)]);
                p.setPen(Qt::black);
                p.drawText(QPoint(int(x), int(modell.PosYInPixel(l.zeilen[t.zeile].y)) + fm.ascent()),
                           t.text);
            }
        }
        p.end();
        bytes = puffer.size();
    }
    state.counters["Seiten"] = double(v.seiten.size());
    state.counters["PDF_MB"] = double(bytes) / 1e6;
}

void BM_Diplome_Rang1bis3_60Kategorien(benchmark::State& state) {
    diplomeDrucken(state, 3);
}
void BM_BlankerPdfWriter_Rang1bis3_60Kategorien(benchmark::State& state) {
    blankerWriter(state, 3);
}
void BM_Diplome_Alle_10000(benchmark::State& state) {
    diplomeDrucken(state, Teilnehmer);
}
void BM_BlankerPdfWriter_Alle_10000(benchmark::State& state) {
    blankerWriter(state, Teilnehmer);
}

// The walk alone: which participants get a diploma, with their ranks, over the 10,000.
void BM_NurDerGang_Rang1bis3(benchmark::State& state) {
    Rennen& r = rennen();
    for (auto _ : state)
        benchmark::DoNotOptimize(diplom::diplome(*r.dm, bereich(3)));
}

BENCHMARK(BM_NurDerGang_Rang1bis3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Diplome_Rang1bis3_60Kategorien)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlankerPdfWriter_Rang1bis3_60Kategorien)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Diplome_Alle_10000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BlankerPdfWriter_Alle_10000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
