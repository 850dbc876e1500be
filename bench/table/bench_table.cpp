// The table engine against SQLite on the participant table with its five indexes, at 100,000
// records and at the 1,000,000 that the program states as its capacity, and a post against a bare
// pwrite() of the same record bytes. Each benchmark also gives the peak memory of the process
// while it ran (peak_MB, the high-water mark of resident memory, reset before each), beside the
// size of the table's files (files_MB).
//
// Both sides hand every change to the OS before it returns and sync nothing: the engine's post is
// a pwrite(), and SQLite runs with journal_mode=WAL and synchronous=OFF, where every commit writes
// its pages into the log with write() and no fsync. That is the same promise: a change survives a
// killed program, not a power loss. (synchronous=NORMAL would add syncs at each checkpoint, FULL
// one per commit; the engine makes neither.) SQLite has an index for each of the table's five tags,
// and each query is served by the index a good schema gives it: the filtered walk by
// (kategorie, listname), in a copy of the database of its own so that the posts do not pay for an
// index the engine does not keep.
//   build/bin/bench_table [--benchmark_filter=...]      (/1000000 for the large table alone)
#include "bench/common/wachstum.h"
#include "database/records.h"
#include "platform/table/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int Klein = 100000;
constexpr int Gross = 1000000;
const QString FilterCode = QStringLiteral("M3");

struct Data {
    int participants = 0;
    QTemporaryDir dir;
    QString dbf;
    QString sqlite;
    QString sqliteWalk; // with the index that serves the filtered walk
    QString bareCopy;
};

void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

void exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string m = err ? err : "?";
        sqlite3_free(err);
        throw std::runtime_error(m);
    }
}

// Participants with German names, 20 categories, unique start numbers, 500 clubs; the same rows go
// into the dBase table and into SQLite. One set per size, made when first needed.
Data& data(int participants) {
    static std::map<int, std::unique_ptr<Data>> sets;
    std::unique_ptr<Data>& d = sets[participants];
    if (d) return *d;
    d = std::make_unique<Data>();
    d->participants = participants;
    const int Participants = participants;
    d->dbf = d->dir.filePath(records::TeilnehmerDatei);
    d->sqlite = d->dir.filePath(QStringLiteral("teilnehmer.sqlite"));
    tbl::createTable(d->dbf, records::teilnehmerFelder(), records::teilnehmerTags());

    const QStringList surnames = {
        QStringLiteral("Müller"),    QStringLiteral("Meier"),   QStringLiteral("Schmid"),
        QStringLiteral("Keller"),    QStringLiteral("Weber"),   QStringLiteral("Huber"),
        QStringLiteral("Schneider"), QStringLiteral("Meyer"),   QStringLiteral("Steiner"),
        QStringLiteral("Fischer"),   QStringLiteral("Gerber"),  QStringLiteral("Brunner"),
        QStringLiteral("Baumann"),   QStringLiteral("Frei"),    QStringLiteral("Zimmermann"),
        QStringLiteral("Moser"),     QStringLiteral("Widmer"),  QStringLiteral("Wyss"),
        QStringLiteral("Graf"),      QStringLiteral("Roth"),    QStringLiteral("Ägerter"),
        QStringLiteral("Bühler"),    QStringLiteral("Küng"),    QStringLiteral("Lüthi"),
        QStringLiteral("Schärer"),   QStringLiteral("Zürcher"), QStringLiteral("Hänni"),
        QStringLiteral("Jäggi")};
    const QStringList firstNames = {
        QStringLiteral("Anna"),   QStringLiteral("Hans"),   QStringLiteral("Urs"),    QStringLiteral("Eva"),
        QStringLiteral("Beat"),   QStringLiteral("Jürg"),   QStringLiteral("Käthi"),  QStringLiteral("René"),
        QStringLiteral("Sandra"), QStringLiteral("Peter"),  QStringLiteral("Marco"),  QStringLiteral("Lea"),
        QStringLiteral("Nina"),   QStringLiteral("Jonas"),  QStringLiteral("Luca"),   QStringLiteral("Mia"),
        QStringLiteral("Noah"),   QStringLiteral("Laura"),  QStringLiteral("Sven"),   QStringLiteral("Jörg"),
        QStringLiteral("Andrea"), QStringLiteral("Thomas"), QStringLiteral("Chantal")};
    QRandomGenerator rng(2024);
    std::vector<int> numbers(Participants);
    for (int i = 0; i < Participants; ++i)
        numbers[size_t(i)] = i + 1;
    std::shuffle(numbers.begin(), numbers.end(), std::mt19937(7));

    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(d->sqlite).constData(), &db);
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "CREATE TABLE teilnehmer (name TEXT, vorname TEXT, jahrgang TEXT, sex TEXT, kategorie TEXT, "
             "startnum INTEGER, verein TEXT, strasse TEXT, plz_ort TEXT, email TEXT, rangliste INTEGER, "
             "listname TEXT, bezahlt INTEGER, startgeld INTEGER, startzeit TEXT, zielzeit TEXT, "
             "laufzeit TEXT, laufwert REAL, memo1 TEXT)");
    exec(db, "BEGIN");
    sqlite3_stmt* ins = nullptr;
    check(sqlite3_prepare_v2(
              db,
              "INSERT INTO teilnehmer (name, vorname, jahrgang, sex, kategorie, startnum, verein, "
              "strasse, plz_ort, email, rangliste, listname, bezahlt, startgeld, startzeit, "
              "zielzeit, laufzeit, laufwert) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,"
              "?14,?15,?16,?17,?18)",
              -1, &ins, nullptr),
          db, "prepare");

    tbl::Table t;
    t.setFileName(d->dbf);
    t.open(tbl::OpenMode::Exclusive);
    for (int i = 0; i < Participants; ++i) {
        const QString name = surnames[int(rng.bounded(surnames.size()))];
        const QString vorname = firstNames[int(rng.bounded(firstNames.size()))];
        const QString kat = QStringLiteral("%1%2")
                                .arg(QChar('A' + int(rng.bounded(4)) * 4 + (i % 3 == 0 ? 12 : 0)))
                                .arg(rng.bounded(5) + 1);
        const QString code = i % 20 == 0 ? FilterCode : kat;
        const QString verein = QStringLiteral("Verein %1").arg(rng.bounded(500));
        const QString jahrgang = QString::number(50 + rng.bounded(50));
        const QString sex = rng.bounded(2) ? QStringLiteral("m") : QStringLiteral("w");
        const double laufwert = i % 7 == 0 ? 0.999999 : 0.01 + rng.generateDouble() * 0.05;
        const QStringList values = {name,
                                    vorname,
                                    jahrgang,
                                    sex,
                                    code,
                                    QString(),
                                    verein,
                                    QStringLiteral("Hauptstrasse 1"),
                                    QStringLiteral("3000 Bern"),
                                    QStringLiteral("laeufer@example.ch"),
                                    QString(),
                                    name + QStringLiteral(" ") + vorname,
                                    QString(),
                                    QString(),
                                    QStringLiteral("09:00:00:000"),
                                    QStringLiteral("09:41:07:052"),
                                    QStringLiteral("0:41:07.052")};
        t.append();
        for (int f = 0; f < values.size(); ++f)
            if (!values[f].isNull()) t.fieldByIndex(f).setAsString(values[f]);
        t.field(QStringLiteral("STARTNUM")).setAsInteger(numbers[size_t(i)]);
        t.field(QStringLiteral("RANGLISTE")).setAsBoolean(false);
        t.field(QStringLiteral("BEZAHLT")).setAsBoolean(true);
        t.field(QStringLiteral("STARTGELD")).setAsInteger(25);
        t.field(QStringLiteral("LAUFWERT")).setAsFloat(laufwert);
        t.post();

        sqlite3_reset(ins);
        for (int f = 0; f < values.size(); ++f) {
            const QByteArray u = values[f].toUtf8();
            sqlite3_bind_text(ins, f + 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        }
        sqlite3_bind_int(ins, 6, numbers[size_t(i)]);
        sqlite3_bind_int(ins, 11, 0);
        sqlite3_bind_int(ins, 13, 1);
        sqlite3_bind_int(ins, 14, 25);
        sqlite3_bind_double(ins, 18, laufwert);
        check(sqlite3_step(ins), db, "insert");
    }
    t.close(); // writes the .MDX
    sqlite3_finalize(ins);
    exec(db, "COMMIT");
    exec(db, "CREATE INDEX i_listname ON teilnehmer(listname)");
    exec(db, "CREATE INDEX i_name ON teilnehmer(name, vorname)");
    exec(db, "CREATE INDEX i_startnum ON teilnehmer(startnum)");
    exec(db, "CREATE INDEX i_verein ON teilnehmer(verein, name, vorname)");
    exec(db, "CREATE INDEX i_laufwert ON teilnehmer(laufwert)");
    exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_close(db);

    d->sqliteWalk = d->dir.filePath(QStringLiteral("teilnehmer-walk.sqlite"));
    QFile::copy(d->sqlite, d->sqliteWalk);
    check(sqlite3_open(QFile::encodeName(d->sqliteWalk).constData(), &db), db, "open");
    exec(db, "CREATE INDEX i_kategorie_listname ON teilnehmer(kategorie, listname)");
    exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_close(db);

    d->bareCopy = d->dir.filePath(QStringLiteral("bare.dbf"));
    QFile::copy(d->dbf, d->bareCopy);
    return *d;
}

// The peak of the process's resident memory while a benchmark runs: the kernel's high-water mark
// is reset at the start and read at the end (wachstum::Spitze).
struct Messung {
    benchmark::State& state;
    const Data& data;
    bool sqlite;
    QString sqliteFile;
    wachstum::PerfSteuerung perf;
    Messung(benchmark::State& s, const Data& d, bool sqliteFiles = false, QString file = QString())
        : state(s), data(d), sqlite(sqliteFiles), sqliteFile(file.isEmpty() ? d.sqlite : file) {
        wachstum::rueckstauSchreiben();
        wachstum::Spitze::zuruecksetzen();
        perf.an();
    }
    ~Messung() {
        perf.aus();
        state.counters["peak_MB"] = double(wachstum::statusKb("VmHWM:")) / 1024.0;
        qint64 bytes = 0;
        if (sqlite)
            bytes = QFileInfo(sqliteFile).size();
        else
            for (const char* ext : {".DBF", ".DBT", ".MDX"})
                bytes += QFileInfo(data.dbf.left(data.dbf.size() - 4) + QLatin1String(ext)).size();
        state.counters["files_MB"] = double(bytes) / (1024.0 * 1024.0);
    }
};

sqlite3* openSqlite(const QString& file) {
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db,
          "open");
    exec(db, "PRAGMA synchronous=OFF");
    return db;
}

// --- open ---------------------------------------------------------------------------------------

void BM_Table_Open(benchmark::State& state) {
    Data& d = data(int(state.range(0)));
    Messung messung(state, d);
    const QString path = d.dbf;
    for (auto _ : state) {
        tbl::Table t;
        t.setFileName(path);
        t.open(tbl::OpenMode::Shared);
        benchmark::DoNotOptimize(t.field(QStringLiteral("NAME")).asString());
        t.close();
    }
}

// Opening the database and reading the first name that the query gives, the comparison of an
// open that shows its first record.
void sqliteOeffnenUndErsteZeile(benchmark::State& state, const char* sql) {
    Data& d = data(int(state.range(0)));
    Messung messung(state, d, true);
    for (auto _ : state) {
        sqlite3* db = openSqlite(d.sqlite);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        sqlite3_step(s);
        benchmark::DoNotOptimize(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))));
        sqlite3_finalize(s);
        sqlite3_close(db);
    }
}

void BM_Sqlite_Open(benchmark::State& state) {
    sqliteOeffnenUndErsteZeile(state, "SELECT name FROM teilnehmer LIMIT 1");
}

// Opening and showing the first record in index order. The exclusive close that wrote the table
// left a fingerprint in the .MDX, so its order is taken as it stands and read a leaf at a time.
void BM_Table_OpenIndexed(benchmark::State& state) {
    Data& d = data(int(state.range(0)));
    Messung messung(state, d);
    const QString path = d.dbf;
    for (auto _ : state) {
        tbl::Table t;
        t.setFileName(path);
        t.open(tbl::OpenMode::Shared);
        t.setIndexName(QStringLiteral("NAME"));
        t.first();
        benchmark::DoNotOptimize(t.field(QStringLiteral("NAME")).asString());
        t.close();
    }
}

// The same after another program wrote to the table (here: a new modification time): the
// fingerprint no longer matches, and the .MDX is checked against every record.
void BM_Table_OpenIndexedUnverified(benchmark::State& state) {
    Data& d = data(int(state.range(0)));
    Messung messung(state, d);
    const QString path = d.dbf;
    const QByteArray native = QFile::encodeName(path);
    for (auto _ : state) {
        state.PauseTiming();
        ::utimensat(AT_FDCWD, native.constData(), nullptr, 0);
        state.ResumeTiming();
        tbl::Table t;
        t.setFileName(path);
        t.open(tbl::OpenMode::Shared); // a shared close leaves the fingerprint void
        t.setIndexName(QStringLiteral("NAME"));
        t.first();
        benchmark::DoNotOptimize(t.field(QStringLiteral("NAME")).asString());
        t.close();
    }
    // An exclusive session checks the orders once more and puts the fingerprint back.
    tbl::Table t;
    t.setFileName(path);
    t.open(tbl::OpenMode::Exclusive);
    t.close();
}

void BM_Sqlite_OpenIndexed(benchmark::State& state) {
    sqliteOeffnenUndErsteZeile(state, "SELECT name FROM teilnehmer ORDER BY name, vorname LIMIT 1");
}

// --- locate by start number, in NAME order ---------------------------------------------------------

void BM_Table_LocateStartnum(benchmark::State& state) {
    Data& d = data(int(state.range(0)));
    Messung messung(state, d);
    tbl::Table t;
    t.setFileName(d.dbf);
    t.open(tbl::OpenMode::Shared);
    t.setIndexName(QStringLiteral("NAME"));
    const QStringList fields{QStringLiteral("STARTNUM")};
    QRandomGenerator rng(1);
    for (auto _ : state) {
        const bool found = t.locate(fields, {int(rng.bounded(d.participants)) + 1});
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(t.field(QStringLiteral("NAME")).asString());
    }
}

void BM_Sqlite_LocateStartnum(benchmark::State& state) {
    Data& d = data(int(state.range(0)));
    Messung messung(state, d, true);
    sqlite3* db = openSqlite(d.sqlite);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(
        db, "SELECT rowid, name FROM teilnehmer WHERE startnum = ?1 ORDER BY name, vorname LIMIT 1", -1, &s,
        nullptr);
    QRandomGenerator rng(1);
    for (auto _ : state) {
        sqlite3_reset(s);
        sqlite3_bind_int(s, 1, int(rng.bounded(d.participants)) + 1);
        benchmark::DoNotOptimize(sqlite3_step(s));
        benchmark::DoNotOptimize(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 1))));
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// --- ordered walk under a filter ---------------------------------------------------------------------

void BM_Table_WalkFiltered(benchmark::State& state) {
    Data& d = data(int(state.range(0)));
    Messung messung(state, d);
    tbl::Table t;
    t.setFileName(d.dbf);
    t.open(tbl::OpenMode::Shared);
    tbl::Field listname = t.field(QStringLiteral("LISTNAME"));
    tbl::Field startnum = t.field(QStringLiteral("STARTNUM"));
    const QString filter = QStringLiteral("KATEGORIE = '%1'").arg(FilterCode);
    int rows = 0;
    for (auto _ : state) {
        t.setIndexName(QStringLiteral("LISTNAME"));
        t.setFilter(filter);
        t.setFiltered(true);
        rows = 0;
        for (t.first(); !t.eof(); t.next()) {
            benchmark::DoNotOptimize(listname.asString());
            benchmark::DoNotOptimize(startnum.asInteger());
            ++rows;
        }
    }
    state.counters["rows"] = rows;
}

// Served by the index on (kategorie, listname): the rows of the category come in list order.
void BM_Sqlite_WalkFiltered(benchmark::State& state) {
    Data& d = data(int(state.range(0)));
    Messung messung(state, d, true, d.sqliteWalk);
    sqlite3* db = openSqlite(d.sqliteWalk);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT listname, startnum FROM teilnehmer WHERE kategorie = ?1 ORDER BY listname",
                       -1, &s, nullptr);
    const QByteArray code = FilterCode.toUtf8();
    {
        // Shows which index serves the query, e.g. "SEARCH teilnehmer USING INDEX i_kategorie_listname".
        sqlite3_stmt* plan = nullptr;
        sqlite3_prepare_v2(
            db,
            "EXPLAIN QUERY PLAN SELECT listname, startnum FROM teilnehmer WHERE kategorie = ?1 "
            "ORDER BY listname",
            -1, &plan, nullptr);
        QString text;
        while (sqlite3_step(plan) == SQLITE_ROW)
            text += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)));
        sqlite3_finalize(plan);
        state.SetLabel(text.toStdString());
    }
    int rows = 0;
    for (auto _ : state) {
        sqlite3_reset(s);
        sqlite3_bind_text(s, 1, code.constData(), int(code.size()), SQLITE_STATIC);
        rows = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            benchmark::DoNotOptimize(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))));
            benchmark::DoNotOptimize(sqlite3_column_int64(s, 1));
            ++rows;
        }
    }
    state.counters["rows"] = rows;
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// --- post of one changed record ----------------------------------------------------------------------

// A change outside the keys (a finish time), as the time reading makes thousands of.
void BM_Table_Post(benchmark::State& state) {
    Data& d = data(int(state.range(0)));
    Messung messung(state, d);
    tbl::Table t;
    t.setFileName(d.dbf);
    t.open(tbl::OpenMode::Exclusive);
    t.setIndexName(QStringLiteral("NAME"));
    tbl::Field ziel = t.field(QStringLiteral("ZIELZEIT"));
    tbl::Field lauf = t.field(QStringLiteral("LAUFZEIT"));
    QRandomGenerator rng(3);
    int i = 0;
    for (auto _ : state) {
        t.gotoBookmark(rng.bounded(d.participants) + 1);
        t.edit();
        ziel.setAsString(i % 2 ? QStringLiteral("09:41:07:052") : QStringLiteral("09:42:00:000"));
        lauf.setAsString(i % 2 ? QStringLiteral("0:41:07.052") : QStringLiteral("0:42:00.000"));
        t.post();
        t.flush();
        ++i;
    }
}

// A whole session of the finish line: open exclusively, one finish time, close. The close checks
// every order against the records and leaves the fingerprint for the next open.
void BM_Table_SessionOnePost(benchmark::State& state) {
    Data& d = data(int(state.range(0)));
    Messung messung(state, d);
    const QString path = d.dbf;
    QRandomGenerator rng(4);
    int i = 0;
    for (auto _ : state) {
        tbl::Table t;
        t.setFileName(path);
        t.open(tbl::OpenMode::Exclusive);
        t.gotoBookmark(rng.bounded(d.participants) + 1);
        t.edit();
        t.field(QStringLiteral("ZIELZEIT"))
            .setAsString(i++ % 2 ? QStringLiteral("09:41:07:052") : QStringLiteral("09:42:00:000"));
        t.post();
        t.close();
    }
}

void BM_Sqlite_Post(benchmark::State& state) {
    Data& d = data(int(state.range(0)));
    Messung messung(state, d, true);
    sqlite3* db = openSqlite(d.sqlite);
    exec(db, "PRAGMA journal_mode=WAL");
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "UPDATE teilnehmer SET zielzeit = ?1, laufzeit = ?2 WHERE rowid = ?3", -1, &s,
                       nullptr);
    QRandomGenerator rng(3);
    int i = 0;
    for (auto _ : state) {
        sqlite3_reset(s);
        sqlite3_bind_text(s, 1, i % 2 ? "09:41:07:052" : "09:42:00:000", -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 2, i % 2 ? "0:41:07.052" : "0:42:00.000", -1, SQLITE_STATIC);
        sqlite3_bind_int(s, 3, int(rng.bounded(d.participants)) + 1);
        check(sqlite3_step(s), db, "update");
        ++i;
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// The floor: one pwrite() of a record's bytes at its place in a copy of the table.
void BM_BareWrite_Post(benchmark::State& state) {
    Data& d = data(int(state.range(0)));
    Messung messung(state, d);
    const int fd = ::open(QFile::encodeName(d.bareCopy).constData(), O_RDWR);
    const int headerLen = 32 + 32 * int(records::teilnehmerFelder().size()) + 1;
    int recLen = 1;
    for (const tbl::FieldDef& f : records::teilnehmerFelder())
        recLen += f.length;
    std::vector<char> record(static_cast<size_t>(recLen), ' ');
    QRandomGenerator rng(3);
    for (auto _ : state) {
        const off_t at = off_t(headerLen) + off_t(rng.bounded(d.participants)) * recLen;
        if (::pwrite(fd, record.data(), record.size(), at) != ssize_t(record.size()))
            state.SkipWithError("pwrite");
    }
    ::close(fd);
}

// A session of the key-change benchmark: the table opened exclusively in NAME order, and one change
// of key fields (the record moves in three of the five indexes), as each iteration makes one.
struct SchluesselSitzung {
    tbl::Table t;
    tbl::Field name, listname, vorname;
    QRandomGenerator rng{5};
    int i = 0;
    explicit SchluesselSitzung(const QString& dbf) {
        t.setFileName(dbf);
        t.open(tbl::OpenMode::Exclusive);
        t.setIndexName(QStringLiteral("NAME"));
        name = t.field(QStringLiteral("NAME"));
        listname = t.field(QStringLiteral("LISTNAME"));
        vorname = t.field(QStringLiteral("VORNAME"));
        // The session's first write completes every order and its keys (a pass over the .MDX,
        // about a second at a million records): once per session, no part of any figure here.
        t.gotoBookmark(1);
        t.edit();
        t.field(QStringLiteral("ZIELZEIT")).setAsString(t.field(QStringLiteral("ZIELZEIT")).asString());
        t.post();
    }
    void schritt() {
        t.gotoBookmark(rng.bounded(int(t.physicalRecordCount())) + 1);
        t.edit();
        // Always another name than the record holds: the runs before changed records of this table
        // too, and a post that changes no key would pay neither the move nor a first change.
        const QString n =
            name.asString() == QLatin1String("Aebi") ? QStringLiteral("Zwahlen") : QStringLiteral("Aebi");
        name.setAsString(n);
        listname.setAsString(n + QLatin1Char(' ') + vorname.asString());
        t.post();
        ++i;
    }
};

// A change of key fields: the record moves in three of the five indexes. The session's first such
// change takes the orders it touches over from the file and builds their maps of records (most of
// a second at a million): made before the clock and measured on its own line below.
void BM_Table_PostKeyChange(benchmark::State& state) {
    Data& d = data(int(state.range(0)));
    SchluesselSitzung s(d.dbf);
    s.schritt();
    Messung messung(state, d);
    for (auto _ : state)
        s.schritt();
}

// The session's first key change alone, after the session's first write: each iteration opens the
// table again (not timed) and makes one.
void BM_Table_PostKeyChange_Erste(benchmark::State& state) {
    Data& d = data(int(state.range(0)));
    Messung messung(state, d);
    int sitzungen = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<SchluesselSitzung>(d.dbf);
        s->rng.seed(quint32(++sitzungen) + 11); // another record each time
        state.ResumeTiming();
        s->schritt();
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
}

void BM_Sqlite_PostKeyChange(benchmark::State& state) {
    Data& d = data(int(state.range(0)));
    Messung messung(state, d, true);
    sqlite3* db = openSqlite(d.sqlite);
    exec(db, "PRAGMA journal_mode=WAL");
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "UPDATE teilnehmer SET name = ?1, listname = ?1 || ' ' || vorname WHERE rowid = ?2",
                       -1, &s, nullptr);
    QRandomGenerator rng(5);
    int i = 0;
    for (auto _ : state) {
        sqlite3_reset(s);
        sqlite3_bind_text(s, 1, i % 2 ? "Aebi" : "Zwahlen", -1, SQLITE_STATIC);
        sqlite3_bind_int(s, 2, int(rng.bounded(d.participants)) + 1);
        check(sqlite3_step(s), db, "update");
        ++i;
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// --- append of one new participant ---------------------------------------------------------------

// The values of appended participant i, the same on both sides; the start numbers follow the
// table's.
QStringList neueZeile(int participants, int i) {
    static const QStringList namen = {QStringLiteral("Aebi"), QStringLiteral("Zwahlen"),
                                      QStringLiteral("Küng"), QStringLiteral("Meier"),
                                      QStringLiteral("Schärer")};
    const QString name = namen[i % namen.size()];
    const QString vorname = i % 2 ? QStringLiteral("Lea") : QStringLiteral("Jürg");
    return {name,
            vorname,
            QString::number(50 + i % 50),
            i % 2 ? QStringLiteral("w") : QStringLiteral("m"),
            QStringLiteral("B%1").arg(i % 5 + 1),
            QString::number(participants + i + 1),
            QStringLiteral("Verein %1").arg(i % 500),
            QStringLiteral("Hauptstrasse 1"),
            QStringLiteral("3000 Bern"),
            QStringLiteral("laeufer@example.ch"),
            QStringLiteral("0"),
            name + QLatin1Char(' ') + vorname,
            QStringLiteral("1"),
            QStringLiteral("25")};
}

// A copy of the table files for one run of the append benchmark, so that the records it adds do
// not change the table of the other benchmarks or of the next repetition.
struct Kopie {
    QTemporaryDir dir;
    QString dbf;
    explicit Kopie(const Data& d) {
        const QString base = d.dbf.left(d.dbf.size() - 4);
        for (const char* ext : {".DBF", ".DBT", ".MDX"})
            if (QFile::exists(base + QLatin1String(ext)))
                QFile::copy(base + QLatin1String(ext),
                            dir.filePath(QStringLiteral("Teilnehmer") + QLatin1String(ext)));
        dbf = dir.filePath(records::TeilnehmerDatei);
    }
};

// A session of the append benchmark on a copy of the table, in NAME order as the participant
// window keeps it; each step appends one participant and posts it: the record goes to the file,
// into all five tags and into the view.
struct AnhaengeSitzung {
    tbl::Table t;
    std::vector<int> felder;
    std::vector<QStringList> zeilen; // made beforehand on both sides: the append is measured
    std::size_t i = 0;
    AnhaengeSitzung(const QString& dbf, int participants) {
        t.setFileName(dbf);
        t.open(tbl::OpenMode::Exclusive);
        t.setIndexName(QStringLiteral("NAME"));
        for (const char* f : {"NAME", "VORNAME", "JAHRGANG", "SEX", "KATEGORIE", "STARTNUM", "VEREIN",
                              "STRASSE", "PLZ_ORT", "EMAIL", "RANGLISTE", "LISTNAME", "BEZAHLT", "STARTGELD"})
            felder.push_back(t.fieldIndex(QLatin1String(f)));
        for (int k = 0; k < 4096; ++k)
            zeilen.push_back(neueZeile(participants, k));
        // The session's first write completes the copy's orders (the copy has a new inode, so its
        // fingerprint does not match): no part of any figure here.
        t.gotoBookmark(1);
        t.edit();
        t.field(QStringLiteral("ZIELZEIT")).setAsString(t.field(QStringLiteral("ZIELZEIT")).asString());
        t.post();
    }
    void schritt() {
        const QStringList& z = zeilen[i++ % zeilen.size()];
        t.append();
        for (std::size_t f = 0; f < felder.size(); ++f) {
            tbl::Field feld = t.fieldByIndex(felder[f]);
            if (feld.def().type == tbl::FieldType::Logical)
                feld.setAsBoolean(z[qsizetype(f)] == QLatin1String("1"));
            else
                feld.setAsString(z[qsizetype(f)]);
        }
        t.post();
    }
};

// One participant appended and posted. The session's first append takes the orders over from the
// file and builds what a later one reuses: made before the clock and measured on its own line.
void BM_Table_Append(benchmark::State& state) {
    Data& d = data(int(state.range(0)));
    Kopie kopie(d);
    AnhaengeSitzung s(kopie.dbf, d.participants);
    s.schritt();
    Messung messung(state, d);
    for (auto _ : state)
        s.schritt();
    state.counters["records"] = double(s.t.physicalRecordCount());
}

// The session's first append alone, after the session's first write: each iteration opens a copy of
// the table again (not timed) and appends one participant.
void BM_Table_Append_Erste(benchmark::State& state) {
    Data& d = data(int(state.range(0)));
    Messung messung(state, d);
    for (auto _ : state) {
        state.PauseTiming();
        auto kopie = std::make_unique<Kopie>(d);
        auto s = std::make_unique<AnhaengeSitzung>(kopie->dbf, d.participants);
        wachstum::rueckstauSchreiben();
        state.ResumeTiming();
        s->schritt();
        state.PauseTiming();
        s.reset();
        kopie.reset();
        state.ResumeTiming();
    }
}

// The same participant inserted into a copy of the database, one row per transaction (autocommit),
// each with its five indexes.
void BM_Sqlite_Append(benchmark::State& state) {
    Data& d = data(int(state.range(0)));
    QTemporaryDir kopie;
    const QString datei = kopie.filePath(QStringLiteral("teilnehmer.sqlite"));
    QFile::copy(d.sqlite, datei);
    sqlite3* db = openSqlite(datei);
    exec(db, "PRAGMA journal_mode=WAL");
    sqlite3_stmt* ins = nullptr;
    check(sqlite3_prepare_v2(
              db,
              "INSERT INTO teilnehmer (name, vorname, jahrgang, sex, kategorie, startnum, verein, "
              "strasse, plz_ort, email, rangliste, listname, bezahlt, startgeld) VALUES "
              "(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14)",
              -1, &ins, nullptr),
          db, "prepare");
    std::vector<std::vector<QByteArray>> zeilen;
    for (int i = 0; i < 4096; ++i) {
        std::vector<QByteArray> z;
        for (const QString& w : neueZeile(d.participants, i))
            z.push_back(w.toUtf8());
        zeilen.push_back(std::move(z));
    }
    Messung messung(state, d, true, datei);
    std::size_t i = 0;
    for (auto _ : state) {
        const std::vector<QByteArray>& z = zeilen[i++ % zeilen.size()];
        sqlite3_reset(ins);
        for (std::size_t f = 0; f < z.size(); ++f)
            if (f == 5 || f == 10 || f == 12 || f == 13)
                sqlite3_bind_int(ins, int(f) + 1, z[f].toInt());
            else
                sqlite3_bind_text(ins, int(f) + 1, z[f].constData(), int(z[f].size()), SQLITE_STATIC);
        check(sqlite3_step(ins), db, "insert");
    }
    sqlite3_finalize(ins);
    sqlite3_close(db);
}

} // namespace

BENCHMARK(BM_Table_Open)->Arg(Klein)->Arg(Gross)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sqlite_Open)->Arg(Klein)->Arg(Gross)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Table_OpenIndexed)->Arg(Klein)->Arg(Gross)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Table_OpenIndexedUnverified)->Arg(Klein)->Arg(Gross)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite_OpenIndexed)->Arg(Klein)->Arg(Gross)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Table_LocateStartnum)->Arg(Klein)->Arg(Gross)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sqlite_LocateStartnum)->Arg(Klein)->Arg(Gross)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Table_WalkFiltered)->Arg(Klein)->Arg(Gross)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite_WalkFiltered)->Arg(Klein)->Arg(Gross)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Table_Post)->Arg(Klein)->Arg(Gross)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Table_SessionOnePost)->Arg(Klein)->Arg(Gross)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite_Post)->Arg(Klein)->Arg(Gross)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareWrite_Post)->Arg(Klein)->Arg(Gross)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Table_PostKeyChange)->Arg(Klein)->Arg(Gross)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Table_PostKeyChange_Erste)->Arg(Klein)->Arg(Gross)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Sqlite_PostKeyChange)->Arg(Klein)->Arg(Gross)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Table_Append)->Arg(Klein)->Arg(Gross)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Table_Append_Erste)->Arg(Klein)->Arg(Gross)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Sqlite_Append)->Arg(Klein)->Arg(Gross)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
