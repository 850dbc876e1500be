// The registration import, side by side in one run:
//   - reading a CSV file of 10,000 registrations, against a bare read of the same file that only
//     decodes it and splits it into lines and fields (goal: within 3x);
//   - the review's person search (three searches, as F1 runs them) over 100,000 participants,
//     against one locate by start number through its index (goal: within 10x). The search's
//     sorted copy of the names is built once per opening; its cost is measured apart, and so are
//     three case-blind table locates, which is what the search replaces.
//   build/bin/bench_meldung [--benchmark_filter=...]
#include "database/records.h"
#include "manager/registration/anmeldeleser.h"
#include "manager/registration/laufmeldung.h"
#include "manager/registration/personensuche.h"
#include "platform/table/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/datei.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

constexpr int CsvZeilen = 10000;
constexpr int Teilnehmer = 100000;

const char* const Namen[] = {"Müller",  "Meier",   "Schmid",   "Keller", "Weber",   "Huber",    "Schneider",
                             "Meyer",   "Steiner", "Fischer",  "Gerber", "Brunner", "Baumann",  "Frei",
                             "Zürcher", "Näf",     "Odermatt", "Amrein", "Bieri",   "Christen", "Dubach"};
const char* const Vornamen[] = {"Anna", "Hans",   "Peter",  "Maria", "Daniel",
                                "Ruth", "Thomas", "Sandra", "Käthi", "Régis"};

QString name(int i) {
    // Many people share a surname; a number makes most full names unique, as in a real field.
    return QString::fromUtf8(Namen[i % 21]) + (i % 7 ? QString::number(i / 21) : QString());
}
QString vorname(int i) {
    return QString::fromUtf8(Vornamen[(i / 3) % 10]);
}

struct CsvDaten {
    QTemporaryDir dir;
    QString datei;
};

CsvDaten& csv() {
    static std::unique_ptr<CsvDaten> d;
    if (d) return *d;
    d = std::make_unique<CsvDaten>();
    QStringList zeilen = {
        QStringLiteral("Name;Vorname;Jahrgang;Geschlecht;Strasse;PLZ_Ort;Email;Verein;Kategorie")};
    for (int i = 0; i < CsvZeilen; ++i)
        zeilen << QStringLiteral(
                      "%1;%2;%3.%4.19%5;%6;Dorfstrasse %7;8400 Winterthur;läufer%7@example.ch;TV Töss;M4 "
                      "Männer 40")
                      .arg(name(i), vorname(i))
                      .arg(1 + i % 28)
                      .arg(1 + i % 12)
                      .arg(40 + i % 60)
                      .arg(i % 2 ? QStringLiteral("Herren") : QStringLiteral("Damen"))
                      .arg(i);
    d->datei = d->dir.filePath(QStringLiteral("anmeldungen.csv"));
    if (!text::writeFileAtomically(d->datei, text::encodeLines(zeilen))) std::abort();
    return *d;
}

void BM_CsvLesen(benchmark::State& state) {
    const QString datei = csv().datei;
    for (auto _ : state) {
        const auto meldungen = anmeldung::ausCsvDatei(TFrmLaufMeldung::DateiEinlesen(datei));
        if (meldungen.size() != CsvZeilen) state.SkipWithError("falsche Anzahl");
        benchmark::DoNotOptimize(meldungen.data());
    }
    state.SetItemsProcessed(state.iterations() * CsvZeilen);
}
BENCHMARK(BM_CsvLesen)->Unit(benchmark::kMillisecond);

// The floor: the same file read, decoded, split into lines and into fields, each field touched.
void BM_CsvBlossLesenUndTeilen(benchmark::State& state) {
    const QString datei = csv().datei;
    for (auto _ : state) {
        const QString text = text::decode(text::dateiLesen(datei));
        qsizetype summe = 0;
        for (const QString& zeile : text::splitLines(text))
            for (QStringView feld : QStringView(zeile).split(QLatin1Char(';')))
                summe += feld.size();
        benchmark::DoNotOptimize(summe);
    }
    state.SetItemsProcessed(state.iterations() * CsvZeilen);
}
BENCHMARK(BM_CsvBlossLesenUndTeilen)->Unit(benchmark::kMillisecond);

struct TabellenDaten {
    QTemporaryDir dir;
    tbl::Table t;
    std::unique_ptr<Personensuche> suche;
};

TabellenDaten& tabelle() {
    static std::unique_ptr<TabellenDaten> d;
    if (d) return *d;
    d = std::make_unique<TabellenDaten>();
    records::leereTabellenAnlegen(d->dir.path());
    tbl::Table& t = d->t;
    t.setFileName(QDir(d->dir.path()).filePath(records::TeilnehmerDatei));
    t.open(tbl::OpenMode::Exclusive);
    std::mt19937 zufall(7);
    std::vector<int> nummern(Teilnehmer);
    for (int i = 0; i < Teilnehmer; ++i)
        nummern[size_t(i)] = i + 1;
    std::shuffle(nummern.begin(), nummern.end(), zufall);
    const tbl::Field fName = t.field(QStringLiteral("NAME")), fVorname = t.field(QStringLiteral("VORNAME")),
                     fListname = t.field(QStringLiteral("LISTNAME")),
                     fJg = t.field(QStringLiteral("JAHRGANG")), fNummer = t.field(QStringLiteral("STARTNUM"));
    for (int i = 0; i < Teilnehmer; ++i) {
        t.append();
        tbl::Field(fName).setAsString(name(i));
        tbl::Field(fVorname).setAsString(vorname(i));
        tbl::Field(fListname).setAsString(name(i) + QLatin1Char(' ') + vorname(i));
        tbl::Field(fJg).setAsString(QString::number(40 + i % 60));
        tbl::Field(fNummer).setAsInteger(nummern[size_t(i)]);
        t.post();
    }
    t.setIndexName(QStringLiteral("LISTNAME"));
    t.first();
    d->suche = std::make_unique<Personensuche>(&t);
    return *d;
}

// Registrations to look up: two of three in the table (most with another year of birth), one
// of three a new person.
struct Anfrage {
    QString name, vorname, jahrgang;
};
std::vector<Anfrage> anfragen() {
    std::vector<Anfrage> a;
    for (int k = 0; k < 999; ++k) {
        const int i = (k * 7919) % Teilnehmer;
        if (k % 3 == 2)
            a.push_back({QStringLiteral("Neu%1").arg(k), QStringLiteral("Nina"), QStringLiteral("88")});
        else
            a.push_back({name(i).toUpper(), vorname(i), QString::number(40 + (i + k % 2) % 60)});
    }
    return a;
}

void BM_F1Personensuche(benchmark::State& state) {
    TabellenDaten& d = tabelle();
    const auto a = anfragen();
    d.suche->meldungSuchen(a[0].name, a[0].vorname, a[0].jahrgang); // the copy is built at the first search
    size_t k = 0;
    for (auto _ : state) {
        const Anfrage& q = a[k++ % a.size()];
        const tbl::Bookmark b = d.suche->meldungSuchen(q.name, q.vorname, q.jahrgang);
        if (b != 0) d.t.gotoBookmark(b);
        benchmark::DoNotOptimize(b);
    }
}
BENCHMARK(BM_F1Personensuche)->Unit(benchmark::kMicrosecond);

// F3 posts the participant before the next F1: the search takes the record in again and reads the
// positions of the current order anew when more than one person qualifies.
void BM_F1NachSpeichern(benchmark::State& state) {
    TabellenDaten& d = tabelle();
    const auto a = anfragen();
    const tbl::Field strasse = d.t.field(QStringLiteral("STRASSE"));
    size_t k = 0;
    for (auto _ : state) {
        d.t.edit();
        tbl::Field(strasse).setAsString(QStringLiteral("Weg %1").arg(k));
        d.t.post();
        const Anfrage& q = a[k++ % a.size()];
        const tbl::Bookmark b = d.suche->meldungSuchen(q.name, q.vorname, q.jahrgang);
        if (b != 0) d.t.gotoBookmark(b);
    }
}
BENCHMARK(BM_F1NachSpeichern)->Unit(benchmark::kMicrosecond);

void BM_LocateStartnummer(benchmark::State& state) {
    TabellenDaten& d = tabelle();
    int n = 1;
    for (auto _ : state) {
        n = n * 7919 % Teilnehmer + 1;
        benchmark::DoNotOptimize(d.t.locate({QStringLiteral("STARTNUM")}, {n}));
    }
}
BENCHMARK(BM_LocateStartnummer)->Unit(benchmark::kMicrosecond);

// Once per opening of the window (and after anything reloads the table): the sorted copy.
void BM_PersonensucheAufbauen(benchmark::State& state) {
    TabellenDaten& d = tabelle();
    for (auto _ : state) {
        d.suche->verwerfen();
        benchmark::DoNotOptimize(d.suche->suchen(QStringLiteral("x")));
    }
}
BENCHMARK(BM_PersonensucheAufbauen)->Unit(benchmark::kMillisecond);

// What the search replaces: the table's case-blind partial locate reads every record.
void BM_DreiTabellenLocates(benchmark::State& state) {
    TabellenDaten& d = tabelle();
    const auto a = anfragen();
    const tbl::LocateOptions opt{true, true};
    size_t k = 0;
    for (auto _ : state) {
        const Anfrage& q = a[k++ % a.size()];
        const QString nv = q.name + QLatin1Char(' ') + q.vorname;
        if (!d.t.locate({QStringLiteral("LISTNAME"), QStringLiteral("JAHRGANG")}, {nv, q.jahrgang}, opt) &&
            !d.t.locate({QStringLiteral("LISTNAME")}, {nv}, opt))
            d.t.locate({QStringLiteral("LISTNAME")}, {q.name}, opt);
    }
}
BENCHMARK(BM_DreiTabellenLocates)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
