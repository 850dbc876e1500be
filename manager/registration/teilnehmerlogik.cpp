#include "manager/registration/teilnehmerlogik.h"

#include "database/laufdatamodul.h"
#include "database/zeittext.h"
#include "platform/table/table.h"

#include <QStringList>
#include <QVariantList>

namespace teilnehmer {

namespace {

const QString Listname = QStringLiteral("LISTNAME");

// Puts the participant table's new-record hook back however the append ends.
class HookZurueck {
public:
    explicit HookZurueck(tbl::Table& t) : m_t(t), m_alt(t.onNewRecord) {}
    ~HookZurueck() { m_t.onNewRecord = m_alt; }
    HookZurueck(const HookZurueck&) = delete;
    HookZurueck& operator=(const HookZurueck&) = delete;
    const std::function<void(tbl::Table&)>& alt() const { return m_alt; }

private:
    tbl::Table& m_t;
    std::function<void(tbl::Table&)> m_alt;
};

} // namespace

QString KategorienFilterText(const QString& sex) {
    return QStringLiteral("SEX = ") + tbl::filterLiteral(sex.toLower()) + QStringLiteral(" or SEX = ") +
           tbl::filterLiteral(QStringLiteral("u"));
}

void KategorienFiltern(TDM& dm) {
    tbl::Table& k = *dm.TableKategorie;
    k.setFiltered(false);
    // The same text again needs no new parse; the switches below are what the lists follow.
    const QString text = KategorienFilterText(dm.TableTeilnehmerSEX.asString());
    if (k.filter() != text) k.setFilter(text);
    k.setFiltered(true);
}

QString TeilnehmerFilterText() {
    return QStringLiteral("STARTNUM >= ") + tbl::filterLiteral(QStringLiteral("0"));
}

void TeilnehmerFiltern(TDM& dm, bool ausblenden) {
    tbl::Table& t = *dm.TableTeilnehmer;
    t.setFiltered(false);
    if (ausblenden) {
        t.setFilter(TeilnehmerFilterText());
        t.setFiltered(true);
    }
}

void Oeffnen(TDM& dm, bool ausblenden) {
    dm.TableTeilnehmer->setIndexName(Listname);
    TeilnehmerFiltern(dm, ausblenden);
    KategorienFiltern(dm);
}

void NachSchliessen(TDM& dm) {
    dm.TableTeilnehmer->setIndexName(QStringLiteral("NAME"));
    dm.TableTeilnehmer->setFiltered(false);
    dm.TableKategorie->setFiltered(false);
}

bool NameZaehlt(const QString& text) {
    // Below the blank lie only control characters, which Windows-1252 and UTF-16 order alike.
    return text > QStringLiteral(" ");
}

Schliessen SchliessenRegel(const TDM& dm) {
    const tbl::Table& t = *dm.TableTeilnehmer;
    if (t.state() != tbl::State::Edit && t.state() != tbl::State::Insert) return Schliessen::NichtsOffen;
    if (NameZaehlt(dm.TableTeilnehmerNAME.asString()) && NameZaehlt(dm.TableTeilnehmerVORNAME.asString()))
        return Schliessen::Speichern;
    return t.modified() ? Schliessen::Fragen : Schliessen::Verwerfen;
}

void NeuerTeilnehmer(TDM& dm, bool mitAdresse) {
    tbl::Table& t = *dm.TableTeilnehmer;
    t.checkBrowseMode();
    dm.TableKategorie->setFiltered(false);

    // From the participant that is current now (none in an empty view: empty values).
    const QString sex = dm.TableTeilnehmerSEX.asString();
    QList<std::pair<tbl::Field, QString>> kopie;
    if (mitAdresse) {
        for (const tbl::Field& f :
             {dm.TableTeilnehmerNAME, dm.TableTeilnehmerSTRASSE, dm.TableTeilnehmerPLZ_ORT,
              dm.TableTeilnehmerVEREIN, dm.TableTeilnehmerEMAIL})
            kopie.append({f, f.asString()});
    }

    HookZurueck zurueck(t);
    t.onNewRecord = [&](tbl::Table& tb) {
        if (zurueck.alt()) zurueck.alt()(tb);
        tbl::Field(dm.TableTeilnehmerSEX).setAsString(sex);
        for (auto& [feld, wert] : kopie)
            feld.setAsString(wert);
    };
    t.append();
}

void StartgeldUebernehmen(TDM& dm, const QString& code) {
    const tbl::Bookmark kategorie = dm.KategorieVon(code);
    if (!kategorie) return;
    tbl::Table& t = *dm.TableTeilnehmer;
    if (t.state() == tbl::State::Browse) t.edit();
    dm.TableTeilnehmerSTARTGELD.setAsInteger(
        dm.KategorieWert(kategorie, QStringLiteral("STARTGELD")).toLongLong());
}

bool SucheName(TDM& dm, const QString& text) {
    tbl::Table& t = *dm.TableTeilnehmer;
    t.setIndexName(Listname);
    return t.locate({Listname}, {text}, {.caseInsensitive = true, .partialKey = true});
}

bool SucheStartnummer(TDM& dm, qint64 nummer) {
    tbl::Table& t = *dm.TableTeilnehmer;
    t.setIndexName(Listname);
    // Among equal numbers the STARTNUM order keeps record order: the lowest record is the first.
    const tbl::Bookmark treffer =
        t.firstRecordMatching({QStringLiteral("STARTNUM")}, {QVariant(static_cast<double>(nummer))});
    if (!treffer) return false;
    t.gotoBookmark(treffer);
    return true;
}

bool SucheVerein(TDM& dm, const QString& verein) {
    tbl::Table& t = *dm.TableTeilnehmer;
    t.setIndexName(QStringLiteral("VEREIN"));
    return t.locate({QStringLiteral("VEREIN")}, {verein}, {.caseInsensitive = true, .partialKey = true});
}

QString VereinSuchenText(const TDM& dm) {
    return QStringLiteral("Verein = ") + dm.TableTeilnehmerVEREIN.asString();
}

QString ZeitPruefen(const QString& text) {
    if (text.trimmed().isEmpty()) return {};
    try {
        zeit::ZeitAusText(text);
        return {};
    } catch (const zeit::KonvertierungsFehler& e) {
        return e.message() + QStringLiteral("\rEine Zeit wird als hh:nn:ss:zzz geschrieben, zum Beispiel "
                                            "09:30:00:000.");
    }
}

QString StartnummerPruefen(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty() || GanzeZahl(t)) return {};
    return QStringLiteral("'%1' ist keine gültige Startnummer.\rDie Startnummer muss eine ganze Zahl sein "
                          "(0 = automatische Zuteilung, -1 = inaktiv).")
        .arg(t);
}

} // namespace teilnehmer
