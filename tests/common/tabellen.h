#pragma once
// Tests that work on the competition tables: a temporary data directory that is the current
// directory while a test runs (the programs take their data directory from it), message boxes
// recorded instead of shown, and tables filled without the record rules, so that a test can put
// in exactly the values it needs, also the empty ones the rules would fill.
#include "platform/ui/messagebox.h"
#include "tests/common/testutil.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace testutil {

// One message box as it would have been shown.
struct Meldung {
    ui::Kind kind;
    QString text;
    bool operator==(const Meldung&) const = default;
};
void PrintTo(const Meldung& m, std::ostream* os);

// Appends records through a table without hooks: exactly the values given, nothing else.
void datensaetzeAnhaengen(const QString& dbf, const std::vector<QVariantMap>& saetze);

class DatenverzeichnisTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override; // a fixture that owns tables closes them before calling this

    QString pfad(const QString& name) const;
    void tabellenAnlegen(); // the empty pair of tables of the real schema

    QTemporaryDir m_dir;
    QString m_altesVerzeichnis;
    std::vector<Meldung> m_meldungen;
    ui::Answer m_antwort = ui::Answer::Ok; // what every recorded box answers
};

} // namespace testutil
