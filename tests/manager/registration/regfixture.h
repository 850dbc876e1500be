#pragma once
// The registration tests: a data directory with both tables, the data module over it, records put
// in without the record rules, a second process that holds a table, and answers for the modal
// dialogs a command opens.
#include "database/laufdatamodul.h"
#include "tests/common/tabellen.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QWidget;

namespace regtest {

using testutil::Meldung;

QVariantMap kategorie(const QString& code, bool drucken, const QString& name = {});
QVariantMap teilnehmer(const QString& name, const QString& kat, int nummer, const QString& verein = {});

// Runs handeln on the dialog of that object name once it is the active modal widget, while befehl
// runs; fails the test when the dialog never came.
void mitDialog(const QString& dialog, const std::function<void(QWidget*)>& handeln,
               const std::function<void()>& befehl);

// Another program that has a table open for shared use (a forked child), until destroyed.
class ZweiterProzess {
public:
    explicit ZweiterProzess(const QString& dbf);
    ~ZweiterProzess();
    ZweiterProzess(const ZweiterProzess&) = delete;
    ZweiterProzess& operator=(const ZweiterProzess&) = delete;
    bool haeltTabelle() const { return m_offen; }

private:
    int m_pid = -1;
    int m_ende = -1; // write end: closing it lets the child end
    bool m_offen = false;
};

class RegTest : public testutil::DatenverzeichnisTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void kategorien(const std::vector<QVariantMap>& saetze);
    void teilnehmer(const std::vector<QVariantMap>& saetze);
    void oeffnen(); // the data module over the data directory, both tables exclusive as at start
    // Opens a table of the data module again for shared use, as after an index rebuild.
    static void geteiltOeffnen(tbl::Table* t);

    // STARTNUM by LISTNAME over the whole table ("Name Vorname" -> number).
    std::map<QString, qint64> nummern() const;
    QString dbf(const QString& name) const { return pfad(name); }

    std::unique_ptr<TDM> m_dm;
};

} // namespace regtest
