// The layouts' data from the data module. Kept apart from the layouts so that a program or test
// that supplies its own data does not link the data module.
#include "database/laufdatamodul.h"
#include "database/records.h"
#include "manager/printing/laufreports.h"
#include "manager/printing/tabellenzeilen.h"

namespace {

class DMDaten final : public LaufReportDaten {
public:
    DMDaten()
        : m_teilnehmer(DM->TableTeilnehmer), m_kategorien(DM->TableKategorie),
          m_rangliste(DM->TableTeilnehmer, QStringLiteral("LAUFZEIT"), records::laufzeitMitRang) {}
    rpt::RowSource& teilnehmerZeilen() override { return m_teilnehmer; }
    rpt::RowSource& ranglistenZeilen() override { return m_rangliste; }
    rpt::RowSource& kategorieZeilen() override { return m_kategorien; }
    QVariant teilnehmer(const QString& feld) const override { return m_teilnehmer.wert(feld); }
    QVariant kategorie(const QString& feld) const override { return m_kategorien.wert(feld); }
    QString titel() const override { return DM->Titel; }
    QString veranstalter() const override { return DM->Veranstalter; }
    QString datum() const override { return DM->Datum; }

private:
    TabellenZeilen m_teilnehmer;
    TabellenZeilen m_kategorien;
    GeteilteZeilen m_rangliste;
};

} // namespace

std::unique_ptr<LaufReportDaten> laufReportDatenAusDM() {
    return std::make_unique<DMDaten>();
}
