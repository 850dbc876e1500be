// The run-time computation at 100,000 and at 1,000,000 participants in 60 categories, side by side
// with a bare sequential read of the same records (and, at the smaller size, the literal algorithm
// it replaces: the stepped conversion of both times and one post per participant); and reading a
// time file with one finish for every tenth participant into review lines and storing them,
// against a bare read of the file that finds each number and stores its time. Every side runs
// through the data module's tables with their record rules; each command on a fresh copy of the
// same tables per iteration. The commands also run through the program's own objects (every
// window of the start, the participant window hidden or shown: wachstum::Weg), beside the data
// module's figure.
//   build/bin/bench_timing [--benchmark_filter=...]   (/1000000 for the large tables alone)
// Goals: the first computation at least 100 times faster than the literal one; a recomputation
// over unchanged data within 3 times the bare read; reading and storing within 3 times the bare
// read, search and store; each at 1,000,000 within 12 times its time at 100,000.
#include "bench/common/arbeitskopie.h"
#include "bench/common/qtmain.h"
#include "bench/common/wachstum.h"
#include "database/laufdatamodul.h"
#include "database/records.h"
#include "database/zeittext.h"
#include "manager/timing/laufzeiten.h"
#include "platform/text/cp1252.h"
#include "platform/text/datei.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>

namespace {

constexpr int Kategorien = 60;
// One finish in the time file for every tenth participant: the file grows with the race, so a
// linear command takes ten times as long at ten times the size.
constexpr int EinlaufJeTeilnehmer = 10;
constexpr int HoechsteNummerImZeitfile = 100000;
const QString KeineZeit = QStringLiteral("keine Zeit");
const QString Aufgegeben = QStringLiteral("aufgegeben");

QString code(int k) {
    return QString(QChar(u'A' + k / 10)) + QString::number(k % 10);
}

QString zeitText(qint64 ms) {
    return zeit::ZeitText(zeit::TagesBruchteil(ms));
}

// The pristine tables: every participant with a start number and a category; nine in ten with a
// finish time, one in twenty with an own start, none with a run time yet. `mitZiel` false leaves
// every finish time empty (the tables a time file is read into).
void anlegen(const QString& pfad, int teilnehmer, bool mitZiel) {
    records::leereTabellenAnlegen(pfad);
    std::mt19937 zufall(7);
    {
        tbl::Table k;
        k.setFileName(QDir(pfad).filePath(records::KategorienDatei));
        k.open(tbl::OpenMode::Exclusive);
        for (int i = 0; i < Kategorien; ++i) {
            k.append();
            k.field(QStringLiteral("CODE")).setAsString(code(i));
            k.field(QStringLiteral("STARTZEIT"))
                .setAsString(zeitText(9 * 3600000LL + i * 61000LL + zufall() % 1000));
            k.post();
        }
        k.close();
    }
    tbl::Table t;
    t.setFileName(QDir(pfad).filePath(records::TeilnehmerDatei));
    t.open(tbl::OpenMode::Exclusive);
    for (int n = 1; n <= teilnehmer; ++n) {
        t.append();
        t.field(QStringLiteral("NAME")).setAsString(QStringLiteral("Name%1").arg(zufall() % 20000));
        t.field(QStringLiteral("VORNAME")).setAsString(QStringLiteral("Vorname%1").arg(n));
        t.field(QStringLiteral("LISTNAME"))
            .setAsString(t.field(QStringLiteral("NAME")).asString() + QStringLiteral(" Vorname%1").arg(n));
        t.field(QStringLiteral("KATEGORIE")).setAsString(code(n % Kategorien));
        t.field(QStringLiteral("STARTNUM")).setAsInteger(n);
        t.field(QStringLiteral("LAUFWERT")).setAsFloat(records::LaufwertFehlt);
        if (n % 20 == 0)
            t.field(QStringLiteral("STARTZEIT")).setAsString(zeitText(9 * 3600000LL + zufall() % 3600000));
        if (mitZiel && n % 10 != 0)
            t.field(QStringLiteral("ZIELZEIT")).setAsString(zeitText(10 * 3600000LL + zufall() % 10800000));
        t.post();
    }
    t.close(); // leaves the fingerprint
}

// A time file as the capture station exports it: category starts, then the finishes of every
// tenth participant's worth of random start numbers. A time file's start numbers go up to 100,000,
// so at a million participants the finishers are those numbered up to there.
void zeitdateiSchreiben(const QString& pfad, int teilnehmer) {
    QStringList zeilen;
    zeilen.append(QStringLiteral("Startzeit;09:30:00:125;Kategorie A0/A1/A2"));
    std::mt19937 zufall(11);
    std::vector<int> nummern(static_cast<std::size_t>(std::min(teilnehmer, HoechsteNummerImZeitfile)));
    for (std::size_t i = 0; i < nummern.size(); ++i)
        nummern[i] = int(i) + 1;
    std::shuffle(nummern.begin(), nummern.end(), zufall);
    for (int i = 0; i < teilnehmer / EinlaufJeTeilnehmer; ++i)
        zeilen.append(QStringLiteral("%1;%2")
                          .arg(nummern[static_cast<std::size_t>(i)])
                          .arg(zeitText(10 * 3600000LL + qint64(i) * 70)));
    if (!text::writeFileAtomically(pfad, text::encodeLines(zeilen))) std::abort();
}

// The tables and the time file of the size last asked for; the other size's are dropped first.
struct Vorlagen {
    QTemporaryDir mitZiel, ohneZiel, datei;
    QString zeitdatei;
    std::unique_ptr<wachstum::Arbeitskopie> berechnet; // a computed copy, made when first needed
};

Vorlagen& vorlagen(int teilnehmer) {
    return wachstum::jeGroesse<Vorlagen>(teilnehmer, [](Vorlagen& v, int n) {
        anlegen(v.mitZiel.path(), n, true);
        anlegen(v.ohneZiel.path(), n, false);
        v.zeitdatei = v.datei.filePath(QStringLiteral("Lauf.txt"));
        zeitdateiSchreiben(v.zeitdatei, n);
    });
}

// A fresh copy per iteration (wachstum::jeFrisch), the participants in NAME order as the window
// leaves them. The computed copy goes first: one data module at a time, and its pages are no part
// of this peak.
template <class F>
void jeFrisch(benchmark::State& state, bool mitZiel, bool warm, F befehl,
              wachstum::Weg weg = wachstum::Weg::Datenmodul) {
    Vorlagen& v = vorlagen(int(state.range(0)));
    v.berechnet.reset();
    wachstum::jeFrisch(
        state, mitZiel ? v.mitZiel.path() : v.ohneZiel.path(), warm,
        [](TDM& dm) { dm.TableTeilnehmer->setIndexName(QStringLiteral("NAME")); }, befehl, weg);
}

// The literal algorithm: a cursor walk, a category lookup per participant, the stepped conversion
// of both times, and one post per participant whether anything changed or not.
void woertlich(TDM& dm) {
    tbl::Table& t = *dm.TableTeilnehmer;
    tbl::Table& k = *dm.TableKategorie;
    const QLatin1String dreiBlanks("   ");
    for (t.first(); !t.eof(); t.next()) {
        if (dm.TableTeilnehmerSTARTNUM.asFloat() <= 0) continue;
        const QString ziel = dm.TableTeilnehmerZIELZEIT.asString();
        const QString eigen = dm.TableTeilnehmerSTARTZEIT.asString();
        if (ziel > dreiBlanks) {
            if (!k.locate({QStringLiteral("CODE")}, {dm.TableTeilnehmerKATEGORIE.asString()}, {true, false}))
                continue;
            double start = 0;
            if (eigen > dreiBlanks)
                start = zeit::ZeitAusTextReferenz(eigen, true);
            else if (dm.TableKategorieSTARTZEIT.asString() > dreiBlanks)
                start = zeit::ZeitAusTextReferenz(dm.TableKategorieSTARTZEIT.asString(), true);
            const double finish = zeit::ZeitAusTextReferenz(ziel, true);
            t.edit();
            if (start > 1e-7) {
                double r = finish - start;
                if (r < 0) r += 1;
                QString text = zeit::ZeitText(r);
                text[8] = QLatin1Char(',');
                dm.TableTeilnehmerLAUFWERT.setAsFloat(r);
                dm.TableTeilnehmerLAUFZEIT.setAsString(text.left(10));
            }
            t.post();
        } else {
            t.edit();
            dm.TableTeilnehmerLAUFZEIT.setAsString(eigen > dreiBlanks ? Aufgegeben : KeineZeit);
            t.post();
        }
    }
}

void berechnungErste(benchmark::State& state, wachstum::Weg weg) {
    jeFrisch(
        state, true, false,
        [&](TDM& dm) {
            state.counters["geschrieben"] =
                laufzeiten::LaufzeitenBerechnen(dm, KeineZeit, Aufgegeben).geschrieben;
        },
        weg);
}

void BM_Berechnung_Woertlich(benchmark::State& state) {
    jeFrisch(state, true, false, woertlich);
}

// A computed table: what the list commands find when they compute again before printing. Kept
// for the benchmarks after it that take it on the same way.
TDM& berechnet(benchmark::State& state, wachstum::Weg weg = wachstum::Weg::Datenmodul) {
    Vorlagen& v = vorlagen(int(state.range(0)));
    if (v.berechnet && v.berechnet->weg() != weg) v.berechnet.reset();
    if (!v.berechnet) {
        v.berechnet = std::make_unique<wachstum::Arbeitskopie>(v.mitZiel.path(), false, weg);
        v.berechnet->dm().TableTeilnehmer->setIndexName(QStringLiteral("NAME"));
        laufzeiten::LaufzeitenBerechnen(v.berechnet->dm(), KeineZeit, Aufgegeben);
        QApplication::processEvents();
    }
    return v.berechnet->dm();
}

void berechnungWiederholt(benchmark::State& state, wachstum::Weg weg) {
    TDM& dm = berechnet(state, weg);
    wachstum::Spitze spitze(state);
    for (auto _ : state) {
        const laufzeiten::Berechnung b = laufzeiten::LaufzeitenBerechnen(dm, KeineZeit, Aufgegeben);
        QApplication::processEvents();
        if (b.geschrieben != 0) state.SkipWithError("a recomputation wrote records");
    }
}

// The bare read: the same fields of the same records, nothing computed; in the view's order, and
// in the file's order as the computation reads them (the visible records sorted by number).
void blossesLesen(benchmark::State& state, bool dateifolge) {
    tbl::Table& t = *berechnet(state).TableTeilnehmer;
    wachstum::Spitze spitze(state);
    const int felder[] = {
        t.fieldIndex(QStringLiteral("STARTNUM")),  t.fieldIndex(QStringLiteral("KATEGORIE")),
        t.fieldIndex(QStringLiteral("STARTZEIT")), t.fieldIndex(QStringLiteral("ZIELZEIT")),
        t.fieldIndex(QStringLiteral("LAUFZEIT")),  t.fieldIndex(QStringLiteral("LAUFWERT"))};
    for (auto _ : state) {
        qsizetype summe = 0;
        std::vector<tbl::Bookmark> saetze = t.visibleRecords();
        if (dateifolge) std::sort(saetze.begin(), saetze.end());
        for (const tbl::Bookmark b : saetze)
            for (const int f : felder)
                summe += t.recordValue(b, f).toString().size();
        benchmark::DoNotOptimize(summe);
    }
}

void BM_BlossesLesen(benchmark::State& state) {
    blossesLesen(state, false);
}

void BM_BlossesLesen_Dateifolge(benchmark::State& state) {
    blossesLesen(state, true);
}

// The same read through the cursor, as a plain walk of first() and next() with field objects.
void BM_BlossesLesen_Cursor(benchmark::State& state) {
    TDM& dm = berechnet(state);
    wachstum::Spitze spitze(state);
    tbl::Table& t = *dm.TableTeilnehmer;
    for (auto _ : state) {
        qsizetype summe = 0;
        for (t.first(); !t.eof(); t.next())
            summe +=
                dm.TableTeilnehmerSTARTNUM.asString().size() + dm.TableTeilnehmerKATEGORIE.asString().size() +
                dm.TableTeilnehmerSTARTZEIT.asString().size() + dm.TableTeilnehmerZIELZEIT.asString().size() +
                dm.TableTeilnehmerLAUFZEIT.asString().size() + dm.TableTeilnehmerLAUFWERT.asString().size();
        benchmark::DoNotOptimize(summe);
    }
}

// `warm` false: the command is the session's first write (see wachstum::Arbeitskopie).
void einlesen(benchmark::State& state, bool warm, wachstum::Weg weg = wachstum::Weg::Datenmodul) {
    const QString datei = vorlagen(int(state.range(0))).zeitdatei;
    jeFrisch(
        state, false, warm,
        [&](TDM& dm) {
            const laufzeiten::Einlesung e = laufzeiten::zeitdateiLesen(datei);
            if (!laufzeiten::pruefzeilenPruefen(e.pruefzeilen).isEmpty()) state.SkipWithError("bad lines");
            int gemeldet = 0;
            laufzeiten::pruefzeilenSpeichern(
                dm, e.pruefzeilen,
                {[&](const QString&) { ++gemeldet; }, [](const QString&) { return true; }});
            if (gemeldet != 0) state.SkipWithError("a finish was not stored");
            state.counters["zeilen"] = double(e.pruefzeilen.size());
        },
        weg);
}

// What a plain loop does at least: read the file, find each start number through the table's
// search, and store the finish time it reads.
void blossEinlesen(benchmark::State& state, bool warm) {
    const QString datei = vorlagen(int(state.range(0))).zeitdatei;
    jeFrisch(state, false, warm, [&](TDM& dm) {
        const QByteArray inhalt = text::dateiLesen(datei);
        tbl::Table& t = *dm.TableTeilnehmer;
        const QStringList startnum{QStringLiteral("STARTNUM")};
        int gespeichert = 0;
        for (const QString& z : text::splitLines(text::decode(inhalt))) {
            const qsizetype semi = z.indexOf(QLatin1Char(';'));
            bool zahl = false;
            const int nummer = z.left(semi).toInt(&zahl);
            if (!zahl || !t.locate(startnum, {nummer})) continue;
            t.edit();
            dm.TableTeilnehmerZIELZEIT.setAsString(z.mid(semi + 1));
            t.post();
            ++gespeichert;
        }
        state.counters["gespeichert"] = gespeichert;
    });
}

} // namespace

int main(int argc, char** argv) {
    return wachstum::qtMain(argc, argv, [] {
        // The literal algorithm, at the smaller size only: it is the reference the first
        // computation replaced, no command of the program.
        for (const int n : wachstum::groessen())
            if (n < wachstum::Gross)
                benchmark::RegisterBenchmark("BM_Berechnung_Woertlich", BM_Berechnung_Woertlich)
                    ->Arg(n)
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(1);
        using wachstum::Weg;
        std::vector<wachstum::Eintrag> e;
        wachstum::aufAllenWegen(e, "BM_Berechnung_Erste", berechnungErste);
        wachstum::aufAllenWegen(e, "BM_Berechnung_Wiederholt", berechnungWiederholt, 0);
        e.push_back({"BM_BlossesLesen", BM_BlossesLesen, 0});
        e.push_back({"BM_BlossesLesen_Dateifolge", BM_BlossesLesen_Dateifolge, 0});
        e.push_back({"BM_BlossesLesen_Cursor", BM_BlossesLesen_Cursor, 0});
        wachstum::aufAllenWegen(e, "BM_Einlesen_LesenUndSpeichern",
                                [](benchmark::State& s, Weg w) { einlesen(s, true, w); });
        e.push_back({"BM_Einlesen_BlossesLesenSuchenUndSpeichern",
                     [](benchmark::State& s) { blossEinlesen(s, true); }});
        // The same as the session's first write: every order is completed and checked first.
        wachstum::aufAllenWegen(e, "BM_Einlesen_LesenUndSpeichern_ErsterSchreiber",
                                [](benchmark::State& s, Weg w) { einlesen(s, false, w); });
        e.push_back({"BM_Einlesen_BlossesLesenSuchenUndSpeichern_ErsterSchreiber",
                     [](benchmark::State& s) { blossEinlesen(s, false); }});
        wachstum::registrieren(e);
    });
}
