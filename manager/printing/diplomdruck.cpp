/*
 * Gathers the diplomas for a choice of ranks or one start number and paints one page for each. The
 * participants are grouped by category in run order and ranked by counting within the group, which
 * gives a list of plain records that no longer depends on the tables. Separately the editor's
 * texts are converted into a print layout, so a bad number is reported before a job is begun. The
 * painting code then combines layout, heading and one record per page, and a further function
 * words the message for a choice that yields no diploma.
 */
#include "manager/printing/diplomdruck.h"

#include "database/laufdatamodul.h"
#include "database/records.h"
#include "platform/table/cursorguard.h"
#include "platform/table/table.h"
#include "platform/text/fehler.h"

#include <QHash>
#include <QPagedPaintDevice>
#include <QPainter>

#include <cmath>
#include <map>

namespace diplom {

namespace {

// The captions of the editor, so that a message names the line the user sees.
const QString& zeilenName(int k) {
    // The order must match the cases of zeilenText, since both are indexed by the same line
    // number. The array is static, so the returned reference stays valid, and k must lie below
    // DiplomLayout::Zeilen.
    static const QString namen[DiplomLayout::Zeilen] = {
        QStringLiteral("Veranstalter"),  QStringLiteral("Wettkampftitel"), QStringLiteral("Wettkampfdatum"),
        QStringLiteral("Vorname, Name"), QStringLiteral("Kategorie"),      QStringLiteral("Rang"),
        QStringLiteral("Laufzeit"),      QStringLiteral("Grafik")};
    return namen[k];
}

} // namespace

// Throws at the first ticked line whose text is no whole number. The picture's width and height
// are checked under the same rule as the positions: they matter only when its line is ticked, and
// otherwise no image is taken over either.
DruckLayout druckLayout(const DiplomLayout& layout, const QImage& bild) {
    DruckLayout d;
    d.zentriert = layout.zentriert;
    for (int k = 0; k < DiplomLayout::Zeilen; ++k)
        d.zeilen[k] = blatt::druckZeile(layout.zeilen[k], zeilenName(k), k != DiplomLayout::BildZeile);
    if (layout.zeilen[DiplomLayout::BildZeile].sichtbar) {
        const QString& wo = zeilenName(DiplomLayout::BildZeile);
        d.bildBreite = blatt::ganzeZahl(layout.wide7, QStringLiteral("die Grafikbreite"), wo);
        d.bildHoehe = blatt::ganzeZahl(layout.high7, QStringLiteral("die Grafikhöhe"), wo);
        d.bild = bild;
    }
    return d;
}

// The numbers are ranks within a category, which diplome compares with its running count.
Bereich bereich(const QString& von, const QString& bis) {
    return blatt::bereich(von, bis, QStringLiteral("Diplome für folgende Platzierungen"));
}

// An empty result means that the line is left out on this diploma. The rank line uses this: rank 3
// gives "den 3. Rang belegt", while 0, the mark for a participant without a rank, gives nothing.
// The picture line has no text and falls through to the end.
QString zeilenText(int k, const Kopf& kopf, const DiplomDaten& d) {
    switch (k) {
    case 0:
        return kopf.veranstalter;
    case 1:
        return kopf.titel;
    case 2:
        return kopf.datum;
    case 3:
        return d.vorname + QLatin1Char(' ') + d.name;
    case 4:
        return QStringLiteral("hat in der Kategorie ") + d.kategorie + QStringLiteral(", ") + d.kategorieName;
    case 5:
        return d.rang > 0 ? QStringLiteral("den ") + QString::number(d.rang) + QStringLiteral(". Rang belegt")
                          : QString();
    case 6:
        return QStringLiteral("mit einer Laufzeit von ") + d.laufzeit;
    }
    return {};
}

// --- gathering the diplomas ----------------------------------------------------------------------

namespace {

// Looks up the column positions once per table, so the loops over records read by index and not by
// name.
struct Spalten {
    int nummer, kategorie, vorname, name, laufzeit;
    explicit Spalten(const tbl::Table& t)
        : nummer(t.fieldIndex(QStringLiteral("STARTNUM"))),
          kategorie(t.fieldIndex(QStringLiteral("KATEGORIE"))),
          vorname(t.fieldIndex(QStringLiteral("VORNAME"))), name(t.fieldIndex(QStringLiteral("NAME"))),
          laufzeit(t.fieldIndex(QStringLiteral("LAUFZEIT"))) {}
};

// The participants with a start number above 0 in LAUFWERT order, grouped by their category
// record (by the category rule, whatever filter either table has). The shared cursor is put back.
std::map<tbl::Bookmark, std::vector<tbl::Bookmark>> nachKategorie(TDM& dm, const Spalten& s) {
    tbl::Table& t = *dm.TableTeilnehmer;
    // The guard has to be taken before the filter and index are changed, as it holds the state to
    // go back to. The bookmarks are copied out first; after restore the records are read by
    // bookmark, so the cursor is not moved again.
    tbl::CursorGuard guard(t);
    t.setFiltered(false);
    t.setIndexName(QStringLiteral("LAUFWERT"));
    const std::vector<tbl::Bookmark> saetze = t.visibleRecords();
    guard.restore();

    std::map<tbl::Bookmark, std::vector<tbl::Bookmark>> gruppen;
    QHash<QString, tbl::Bookmark> kategorien; // each code looked up once
    for (tbl::Bookmark b : saetze) {
        const QVariant nummer = t.recordValue(b, s.nummer);
        // Participants dropped here are in no group, so they take no rank from those behind them.
        if (!nummer.isValid() || nummer.toDouble() <= 0) continue;
        const QString code = t.recordValue(b, s.kategorie).toString();
        auto it = kategorien.constFind(code);
        if (it == kategorien.constEnd()) it = kategorien.insert(code, dm.KategorieVon(code));
        // A record number of 0 means that the code has no category, and such participants are left
        // out. Appending keeps the LAUFWERT order inside each group, on which the ranks in diplome
        // depend.
        if (*it != 0) gruppen[*it].push_back(b);
    }
    return gruppen;
}

// The field is compared as a rounded number, so a stored 12.0 matches 12. An empty field matches
// no number, not even 0.
bool hatNummer(const tbl::Table& t, const Spalten& s, tbl::Bookmark b, qint32 nummer) {
    const QVariant v = t.recordValue(b, s.nummer);
    return v.isValid() && std::llround(v.toDouble()) == qint64(nummer);
}

} // namespace

std::vector<DiplomDaten> diplome(TDM& dm, const Auswahl& auswahl) {
    std::vector<DiplomDaten> ergebnis;
    const tbl::Table& t = *dm.TableTeilnehmer;
    const tbl::Table& k = *dm.TableKategorie;
    const Spalten s(t);
    const auto gruppen = nachKategorie(dm, s);
    const int drucken = k.fieldIndex(QStringLiteral("DRUCKEN"));
    const int name = k.fieldIndex(QStringLiteral("KATEGORIE"));
    // The categories in table order: the groups are keyed by record number.
    for (const auto& [kategorie, teilnehmer] : gruppen) {
        // A category's DRUCKEN mark counts only when printing by rank; a single start number is
        // found in an unmarked category too.
        if (!auswahl.einzel && !k.recordValue(kategorie, drucken).toBool()) continue;
        const QString kategorieName = k.recordValue(kategorie, name).toString();
        qint32 rang = 0;
        for (tbl::Bookmark b : teilnehmer) {
            const QString laufzeit = t.recordValue(b, s.laufzeit).toString();
            const bool gewertet = records::laufzeitMitRang(laufzeit);
            // The rank is counted before the choice is applied, so those not printed still take
            // their place. If the first and third of a group have a time that ranks and the second
            // does not, they get ranks 1 and 2, and the range 2 to 2 picks the third. Equal times
            // get successive ranks.
            if (gewertet) ++rang;
            // This flag hides the column index of the same name from the outer scope. A single
            // start number needs no ranking time, whereas a range does, because an unranked
            // participant would otherwise be judged by the rank of the one before.
            const bool drucken = auswahl.einzel
                                     ? hatNummer(t, s, b, auswahl.startnummer)
                                     : gewertet && auswahl.bereich.von <= rang && rang <= auswahl.bereich.bis;
            if (!drucken) continue;
            DiplomDaten d;
            d.vorname = t.recordValue(b, s.vorname).toString();
            d.name = t.recordValue(b, s.name).toString();
            d.kategorie = t.recordValue(b, s.kategorie).toString();
            d.kategorieName = kategorieName;
            d.rang = gewertet ? rang : 0;
            d.laufzeit = laufzeit;
            ergebnis.push_back(d);
        }
    }
    return ergebnis;
}

// Meant for a choice for which diplome returned nothing, as it does not repeat that search. For a
// start number it looks for a holder whose category code is unknown, the case nachKategorie drops
// silently, and otherwise reports that nobody has the number.
QString nichtsZuDrucken(TDM& dm, const Auswahl& auswahl) {
    if (!auswahl.einzel)
        return QStringLiteral("In den gewählten Kategorien hat niemand einen Rang von %1 bis %2 "
                              "mit einer Laufzeit.\rEs wurde kein Diplom gedruckt.")
            .arg(auswahl.bereich.von)
            .arg(auswahl.bereich.bis);
    const tbl::Table& t = *dm.TableTeilnehmer;
    const Spalten s(t);
    const std::vector<tbl::Bookmark> alle = [&] {
        std::vector<tbl::Bookmark> v;
        // Walks the physical records from 1 to the count, independent of filter and index, and
        // skips the deleted ones. Numbering starts at 1.
        const quint32 n = t.physicalRecordCount();
        for (tbl::Bookmark b = 1; b <= n; ++b)
            if (!t.isDeleted(b)) v.push_back(b);
        return v;
    }();
    for (tbl::Bookmark b : alle) {
        if (!hatNummer(t, s, b, auswahl.startnummer)) continue;
        const QString code = t.recordValue(b, s.kategorie).toString();
        if (dm.KategorieVon(code) == 0)
            return QStringLiteral("Die Kategorie \"%1\" der Startnummer %2 gibt es nicht in der Tabelle der "
                                  "Kategorien.\rEs wurde kein Diplom gedruckt.")
                .arg(code.trimmed(), QString::number(auswahl.startnummer));
    }
    return QStringLiteral("Die Startnummer %1 hat niemand.\rEs wurde kein Diplom gedruckt.")
        .arg(auswahl.startnummer);
}

// --- painting ------------------------------------------------------------------------------------

void DiplomZeichnen(QPainter& painter, const DruckLayout& layout, const Kopf& kopf, const DiplomDaten& d) {
    // The measures come from the device being painted on, so the same layout fits any resolution.
    // The values are given in the order of the struct's fields: width, height, alignment.
    const blatt::Seitenmodell modell{painter.device()->width(), painter.device()->height(), layout.zentriert};
    const auto& z = layout.zeilen;
    // The picture first, so that every text lies over it.
    const DruckLayout::Zeile& bild = z[DiplomLayout::BildZeile];
    if (bild.sichtbar)
        blatt::bildZeichnen(painter, modell.PosXInPixel(bild.x, layout.bildBreite),
                            modell.PosYInPixel(bild.y), layout.bildBreite, layout.bildHoehe, layout.bild);
    // Lines are painted in ascending order, so where two overlap, the one with the higher number
    // lies on top.
    for (int k = 0; k < DiplomLayout::TextZeilen; ++k) {
        const DruckLayout::Zeile& zeile = z[k];
        if (!zeile.sichtbar) continue;
        const QString text = zeilenText(k, kopf, d);
        // Without this an empty text would go on to be measured and drawn for nothing.
        if (text.isEmpty()) continue;
        // Measured once and used twice: to centre the line and as the width of its white cell.
        const qint64 w = blatt::textBreite(painter, zeile.art.font, text);
        blatt::textZeichnen(painter, modell.PosXInPixel(zeile.x, w), modell.PosYInPixel(zeile.y), zeile.art,
                            text, w);
    }
}

// The lambda holds references to the layout, heading and list, which is sound because
// seitenDrucken paints all pages before it returns. Page i shows diplome[i], so the sheets come
// out in the order of the list, and an empty list begins no job.
void drucken(QPagedPaintDevice& device, const DruckLayout& layout, const Kopf& kopf,
             const std::vector<DiplomDaten>& diplome, const std::function<void(int)>& fortschritt) {
    blatt::seitenDrucken(
        device, int(diplome.size()),
        [&](QPainter& painter, int i) { DiplomZeichnen(painter, layout, kopf, diplome[std::size_t(i)]); },
        QStringLiteral("der Diplome"), fortschritt);
}

} // namespace diplom
