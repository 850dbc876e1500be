#include "manager/registration/startnummernzuteilung.h"

#include "database/laufdatamodul.h"
#include "manager/registration/laufselectkategorie.h"
#include "platform/table/bulkguard.h"
#include "platform/table/editguard.h"
#include "platform/text/fehler.h"
#include "platform/ui/messagebox.h"

#include <QHash>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <vector>

namespace startnummern {

namespace {

// The selected categories by position in table order, and which position a participant's
// KATEGORIE leads to. Participants share few distinct codes, so each code is looked up once.
class Kategorien {
public:
    explicit Kategorien(TDM& dm) : m_dm(dm) {
        tbl::Table& k = *dm.TableKategorie;
        const quint32 n = k.physicalRecordCount();
        const int fDrucken = dm.TableKategorieDRUCKEN.index();
        m_position.assign(n + 1, -1);
        for (tbl::Bookmark b = 1; b <= n; ++b) {
            if (k.isDeleted(b)) continue;
            m_position[b] = m_anzahl++;
            m_gewaehlt.push_back(k.recordValue(b, fDrucken).toBool());
        }
    }
    int anzahl() const { return m_anzahl; }
    // The position in table order of the participant's category when it is selected, else -1.
    int gewaehlt(const QString& kategorie) {
        auto it = m_cache.constFind(kategorie);
        if (it == m_cache.constEnd()) {
            const tbl::Bookmark b = m_dm.KategorieVon(kategorie);
            const int pos = b == 0 ? -1 : m_position[b];
            it = m_cache.insert(kategorie, pos >= 0 && m_gewaehlt[size_t(pos)] ? pos : -1);
        }
        return it.value();
    }

private:
    TDM& m_dm;
    std::vector<int> m_position; // bookmark -> position in table order
    std::vector<bool> m_gewaehlt;
    int m_anzahl = 0;
    QHash<QString, int> m_cache;
};

qint64 ganzeZahl(const QVariant& v) {
    return std::llround(v.toDouble());
}

} // namespace

Zuteilung zuteilen(TDM& dm, Folge folge) {
    tbl::Table& t = *dm.TableTeilnehmer;
    tbl::BulkGuard halten(t); // the windows show the numbers once, when all are given
    t.setFiltered(false);     // settles a pending participant
    t.setIndexName(folge == Folge::Club ? QStringLiteral("VEREIN") : QStringLiteral("LISTNAME"));

    Kategorien kategorien(dm);
    const int fNummer = dm.TableTeilnehmerSTARTNUM.index();
    const int fKategorie = dm.TableTeilnehmerKATEGORIE.index();

    // Read pass: the highest number, how many participants each category numbers, and who they
    // are, in the chosen order.
    Zuteilung z;
    std::vector<int> proKategorie(size_t(kategorien.anzahl()), 0);
    struct Kandidat {
        tbl::Bookmark b;
        int kategorie;
        qint64 nummer = 0;
    };
    std::vector<Kandidat> kandidaten;
    for (const tbl::Bookmark b : t.visibleRecords()) {
        const qint64 nummer = ganzeZahl(t.recordValue(b, fNummer));
        if (nummer > z.hoechste) z.hoechste = nummer;
        if (nummer != 0) continue;
        const int k = kategorien.gewaehlt(t.recordValue(b, fKategorie).toString());
        if (k >= 0) {
            ++proKategorie[size_t(k)];
            kandidaten.push_back({b, k});
        }
    }
    z.anzahl = int(kandidaten.size());
    if (z.anzahl == 0) {
        t.first();
        return z;
    }
    // The counter is a signed 32-bit number; nothing is written when the numbers would not fit.
    if (z.hoechste > qint64(INT_MAX) - z.anzahl)
        throw plat::Fehler(QStringLiteral("Es wurden keine Startnummern zugeteilt: Die höchste vergebene "
                                          "Startnummer %1 lässt keinen Platz für %2 weitere Nummern.")
                               .arg(z.hoechste)
                               .arg(z.anzahl));

    // The next number of each category (category order), or one counter for all (club order).
    std::vector<qint64> naechste(proKategorie.size(), 0);
    qint64 zaehler = z.hoechste;
    if (folge == Folge::Kategorie) {
        for (size_t k = 0; k < proKategorie.size(); ++k) {
            naechste[k] = zaehler + 1;
            zaehler += proKategorie[k];
        }
    }
    for (Kandidat& c : kandidaten)
        c.nummer = folge == Folge::Club ? ++zaehler : naechste[size_t(c.kategorie)]++;

    // Writing pass, in the order of the numbers: category by category, or club by club. When a
    // save fails, the numbers given so far are the first of the sequence, without a gap that a
    // later run would never fill. STARTNUM is no part of the VEREIN or LISTNAME key, so the order
    // stays put.
    std::sort(kandidaten.begin(), kandidaten.end(),
              [](const Kandidat& a, const Kandidat& b) { return a.nummer < b.nummer; });
    tbl::Field nummer = dm.TableTeilnehmerSTARTNUM;
    for (const Kandidat& c : kandidaten) {
        t.gotoBookmark(c.b);
        tbl::EditGuard satz(t); // a refused number must not be saved by the next move
        nummer.setAsInteger(c.nummer);
        satz.commit();
    }
    t.first();
    return z;
}

QString auswahlTitel() {
    return QStringLiteral("Kategorien für die Verteilung der Startnummern auswählen");
}

QString frageFolge() {
    return QStringLiteral(
        "Sie möchten nun die Startnummern automatisch zuteilen lassen.\r\r"
        "Die Startnummern können nach Club oder nach Kategorien sortiert zugeteilt werden.\r\r"
        "Ja = Startnummernfolge Club     Nein = Startnummernfolge Kategorie");
}

QString frageUntersteNummer() {
    return QStringLiteral(
        "Ist die unterste Startnummer von Hand eingetragen (falls sie grösser als 1 sein muss)?");
}

void DienstStartnummernClick(const TeilnehmerFensterBezug& bezug) {
    bezug.undFiltern([&] {
        DM->TableKategorie->setFiltered(false);
        DM->TableTeilnehmer->setFiltered(false);
        if (!kategorienAuswaehlen(auswahlTitel())) return;
        const Folge folge = ui::messageBox(ui::Kind::Confirmation, frageFolge(), ui::Buttons::YesNo,
                                           bezug.fenster) == ui::Answer::Yes
                                ? Folge::Club
                                : Folge::Kategorie;
        if (ui::messageBox(ui::Kind::Confirmation, frageUntersteNummer(), ui::Buttons::YesCancel,
                           bezug.fenster) != ui::Answer::Yes)
            return;
        const ui::WaitCursor sanduhr;
        const std::shared_ptr<void> panel = bezug.warten ? bezug.warten() : nullptr;
        zuteilen(*DM, folge);
    });
}

} // namespace startnummern
