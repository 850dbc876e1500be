#pragma once
// The whole start of QuorvelPro in a data directory, with the previews rendered instead of shown
// and the print dialog's target a PDF file, so that every list command can be run from its menu
// item and its output read back with pdftotext.
#include "database/laufdatamodul.h"
#include "manager/shell/programmstart.h"
#include "platform/report/report.h"
#include "tests/common/dialoge.h"
#include "tests/common/tabellen.h"
#include "tests/platform/report/pdfwords.h"

#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QWidget;

namespace auswertungtest {

using testutil::Meldung;

using testutil::abbrechen;
using testutil::Antwort;
using testutil::dateiWaehlen;

// The category selection: exactly these codes ticked, then "Auswahl übernehmen".
Antwort waehlen(const QStringList& codes);
// The print dialog confirmed as it stands (its target is the fixture's PDF file), or with the
// PDF file datei as its target.
Antwort drucken(const QString& datei = {});

QVariantMap kategorie(const char* code, const char* name, const char* start, bool laufzeit, int geld);
QVariantMap teilnehmer(const char* name, const char* vorname, const char* kat, int nummer,
                       std::initializer_list<std::pair<const char*, QVariant>> weitere = {});

class AuswertungTest : public testutil::DatenverzeichnisTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the records (exactly these values) and starts the program over them.
    void starten(const std::vector<QVariantMap>& kategorien, const std::vector<QVariantMap>& teilnehmer);
    // Triggers the menu item while answering the dialogs in order.
    void ausloesen(QAction* punkt, const std::vector<Antwort>& antworten = {});

    // The previews shown so far, rendered into one PDF (each from a new page) and read back.
    pdfwords::Pdf vorschauen();
    // The PDF file the print dialog targets.
    QString druckDatei() const { return pfad(QStringLiteral("druck.pdf")); }
    pdfwords::Pdf gedruckt() const;
    // The participant table is back in NAME order without filter.
    void tabelleZurueck() const;

    std::vector<rpt::Document> m_vorschauen;
    QStringList m_vorschauTitel;
    std::unique_ptr<ProgrammObjekte> m_objekte;
    rpt::PreviewHandler m_vorher;
};

} // namespace auswertungtest
