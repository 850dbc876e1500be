#pragma once
// The data directory of tests/common/tabellen.h with the data module started in it, and short ways
// to put in categories and participants and to read back what the timing code stored.
#include "database/laufdatamodul.h"
#include "tests/common/tabellen.h"

#include <QVariantMap>

#include <initializer_list>
#include <memory>
#include <utility>

namespace timingtest {

using testutil::dateiInhalt;
using testutil::Meldung;

using Satz = QVariantMap;
Satz satz(std::initializer_list<std::pair<const char*, QVariant>> werte);

// A participant with a start number, name and category; further fields as given.
Satz laeufer(int nummer, const char* kategorie,
             std::initializer_list<std::pair<const char*, QVariant>> weitere = {});

class TimingTest : public testutil::DatenverzeichnisTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the records into the closed tables (exactly these values), then starts the data module.
    void starten(const std::vector<Satz>& kategorien, const std::vector<Satz>& teilnehmer);
    // A field of the participant with this start number, read without moving the cursor.
    QString feld(int nummer, const char* name) const;
    double laufwert(int nummer) const;
    QString kategorieStart(const char* code) const;
    void schreiben(const QString& name, const QByteArray& bytes) const;
    // From the table's next post on, after `posts` more posts went through, every write to its
    // files fails with ENOSPC (the disk is full); FileAccess::system() mends it.
    static void schreibfehlerNach(tbl::Table& t, int posts);

    std::unique_ptr<TDM> m_dm;
};

} // namespace timingtest
