/*
 * Fills the category and participant tables on disk, starts a data module over them and reads
 * stored values back by start number or category code. SetUp prepares the tables, and starten has
 * to run before the reading methods, since they go through m_dm. A table's file access can also be
 * swapped for one that fails after a chosen number of posts.
 */
#include "tests/manager/timing/timingfixture.h"

#include "database/records.h"

#include <QFile>

#include <cerrno>
#include <memory>

namespace timingtest {

Satz satz(std::initializer_list<std::pair<const char*, QVariant>> werte) {
    Satz s;
    for (const auto& [k, v] : werte)
        s.insert(QString::fromLatin1(k), v);
    return s;
}

Satz laeufer(int nummer, const char* kategorie,
             std::initializer_list<std::pair<const char*, QVariant>> weitere) {
    Satz s = satz({{"NAME", QStringLiteral("Muster%1").arg(nummer)},
                   {"VORNAME", QStringLiteral("Hans")},
                   {"LISTNAME", QStringLiteral("Muster%1 Hans").arg(nummer)},
                   {"KATEGORIE", QString::fromLatin1(kategorie)},
                   {"STARTNUM", nummer},
                   {"LAUFWERT", records::LaufwertFehlt}});
    // insert replaces a value already under the key, so weitere wins over the defaults:
    // {"LAUFWERT", 12.5} takes the place of LaufwertFehlt.
    for (const auto& [k, v] : weitere)
        s.insert(QString::fromLatin1(k), v);
    return s;
}

void TimingTest::SetUp() {
    DatenverzeichnisTest::SetUp();
    tabellenAnlegen();
}

void TimingTest::TearDown() {
    m_dm.reset();
    DatenverzeichnisTest::TearDown();
}

void TimingTest::starten(const std::vector<Satz>& kategorien, const std::vector<Satz>& teilnehmer) {
    testutil::datensaetzeAnhaengen(pfad(records::KategorienDatei), kategorien);
    testutil::datensaetzeAnhaengen(pfad(records::TeilnehmerDatei), teilnehmer);
    m_dm = std::make_unique<TDM>();
    m_dm->DataModuleCreate();
    ASSERT_FALSE(m_dm->TabellenFehler);
    m_dm->TableTeilnehmer->setIndexName(QStringLiteral("NAME"));
}

void TimingTest::schreibfehlerNach(tbl::Table& t, int posts) {
    // Shared because both lambdas outlive this call. With posts = 2 the counter reaches 0 at the
    // second recordPosted and writes fail from then on; with 0 the very next write fails.
    auto rest = std::make_shared<int>(posts);
    QObject::connect(&t, &tbl::Table::recordPosted, [rest] { --*rest; });
    tbl::FileAccess io = tbl::FileAccess::system();
    const auto echt = io.pwrite;
    io.pwrite = [rest, echt](int fd, const void* buf, size_t n, off_t off) -> ssize_t {
        if (*rest <= 0) {
            errno = ENOSPC;
            return -1;
        }
        return echt(fd, buf, n, off);
    };
    t.setFileAccess(io);
}

QString TimingTest::feld(int nummer, const char* name) const {
    tbl::Table& t = *m_dm->TableTeilnehmer;
    const int iNum = t.fieldIndex(QStringLiteral("STARTNUM"));
    const int i = t.fieldIndex(QString::fromLatin1(name));
    // Bookmarks count physical records from 1, deleted ones included, so those are skipped; with
    // duplicate start numbers the first record wins.
    for (tbl::Bookmark b = 1; b <= t.physicalRecordCount(); ++b)
        if (!t.isDeleted(b) && t.recordValue(b, iNum).toInt() == nummer)
            return t.recordValue(b, i).toString();
    // Marks the test as failed but lets it run on; laufwert then turns the empty text into 0.
    ADD_FAILURE() << "no participant " << nummer;
    return {};
}

double TimingTest::laufwert(int nummer) const {
    return feld(nummer, "LAUFWERT").toDouble();
}

QString TimingTest::kategorieStart(const char* code) const {
    return m_dm->KategorieWert(m_dm->KategorieVon(QString::fromLatin1(code)), QStringLiteral("STARTZEIT"))
        .toString();
}

void TimingTest::schreiben(const QString& name, const QByteArray& bytes) const {
    testutil::dateiSchreiben(pfad(name), bytes);
}

} // namespace timingtest
