/*
 * Writes test records straight into the DBF files, opens the data module over them and can let a
 * forked child hold a table open. kategorie() and teilnehmer() build field maps, the RegTest
 * methods of similar name append them, and oeffnen() creates the module. Until then m_dm is null,
 * so nummern() must come after it.
 */
#include "tests/manager/registration/regfixture.h"

#include "database/records.h"
#include "tests/common/dialoge.h"

#include <QWidget>

#include <cmath>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace regtest {

QVariantMap kategorie(const QString& code, bool drucken, const QString& name) {
    return {{QStringLiteral("CODE"), code},
            {QStringLiteral("SEX"), QStringLiteral("u")},
            {QStringLiteral("KATEGORIE"), name.isEmpty() ? QStringLiteral("Kategorie ") + code : name},
            {QStringLiteral("DRUCKEN"), drucken},
            {QStringLiteral("LAUFZEIT"), true}};
}

// LISTNAME is filled in here because no record rule does it: "Meier" becomes "Meier X", which is
// also the key in nummern().
QVariantMap teilnehmer(const QString& name, const QString& kat, int nummer, const QString& verein) {
    return {{QStringLiteral("NAME"), name},
            {QStringLiteral("VORNAME"), QStringLiteral("X")},
            {QStringLiteral("LISTNAME"), name + QStringLiteral(" X")},
            {QStringLiteral("KATEGORIE"), kat},
            {QStringLiteral("STARTNUM"), nummer},
            {QStringLiteral("VEREIN"), verein}};
}

void mitDialog(const QString& dialog, const std::function<void(QWidget*)>& handeln,
               const std::function<void()>& befehl) {
    testutil::mitDialogen({{dialog, handeln}}, befehl);
}

ZweiterProzess::ZweiterProzess(const QString& dbf) {
    // The child reports through bereit; ende carries no data, only its closing counts. If a pipe
    // fails, the members keep -1 and false, and the destructor does nothing.
    int bereit[2], ende[2];
    if (::pipe(bereit) != 0 || ::pipe(ende) != 0) return;
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(bereit[0]);
        ::close(ende[1]);
        char ok = 0;
        try {
            tbl::Table t;
            t.setFileName(dbf);
            t.open(tbl::OpenMode::Shared);
            ok = 1;
            if (::write(bereit[1], &ok, 1) != 1) ::_exit(3);
            char c;
            // Blocks until the parent closes its end. The child had to close its own copy of
            // ende[1] first, or this read would never end.
            while (::read(ende[0], &c, 1) > 0) {
            }
        } catch (...) {
            if (::write(bereit[1], &ok, 1) != 1) ::_exit(3);
        }
        ::_exit(0);
    }
    ::close(bereit[1]);
    ::close(ende[0]);
    m_ende = ende[1];
    char ok = 0;
    // Waits for the child's report, so the table is already held when the constructor returns. A
    // failed fork ends up as false too.
    m_offen = ::read(bereit[0], &ok, 1) == 1 && ok == 1;
    ::close(bereit[0]);
}

ZweiterProzess::~ZweiterProzess() {
    // Must precede waitpid(), which would otherwise wait forever for a child still reading.
    if (m_ende >= 0) ::close(m_ende);
    if (m_pid > 0) {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
}

void RegTest::SetUp() {
    DatenverzeichnisTest::SetUp();
    tabellenAnlegen();
}

void RegTest::TearDown() {
    m_dm.reset(); // the tables close while the data directory is still current
    DatenverzeichnisTest::TearDown();
}

void RegTest::kategorien(const std::vector<QVariantMap>& saetze) {
    testutil::datensaetzeAnhaengen(pfad(records::KategorienDatei), saetze);
}

void RegTest::teilnehmer(const std::vector<QVariantMap>& saetze) {
    testutil::datensaetzeAnhaengen(pfad(records::TeilnehmerDatei), saetze);
}

void RegTest::oeffnen() {
    m_dm = std::make_unique<TDM>();
    m_dm->DataModuleCreate();
    ASSERT_FALSE(m_dm->TabellenFehler);
}

void RegTest::geteiltOeffnen(tbl::Table* t) {
    t->close();
    t->open(tbl::OpenMode::Shared);
}

std::map<QString, qint64> RegTest::nummern() const {
    std::map<QString, qint64> m;
    tbl::Table& t = *m_dm->TableTeilnehmer;
    const int fName = m_dm->TableTeilnehmerLISTNAME.index();
    const int fNummer = m_dm->TableTeilnehmerSTARTNUM.index();
    // Goes through the physical records, numbered from 1, so filter and index hide nothing. With
    // equal LISTNAMEs the later record wins.
    for (tbl::Bookmark b = 1; b <= t.physicalRecordCount(); ++b)
        if (!t.isDeleted(b))
            m[t.recordValue(b, fName).toString()] = std::llround(t.recordValue(b, fNummer).toDouble());
    return m;
}

} // namespace regtest
