/*
 * Turns an edited layout and a range of numbers into painted start-number sheets, in stages that
 * hand on plain data. druckLayout() and bereich() convert the texts and throw before any table is
 * read; blaetter() then collects one BlattDaten per sheet, and EinzelblattZeichnen() paints from
 * these values without touching the tables. drucken() connects that painting to the page loop in
 * blatt. An empty result from blaetter() is explained to the user by nichtsZuDrucken().
 */
#include "manager/printing/startnummerndruck.h"

#include "database/laufdatamodul.h"
#include "platform/table/cursorguard.h"
#include "platform/table/table.h"
#include "platform/text/fehler.h"

#include <QHash>
#include <QPagedPaintDevice>
#include <QPainter>

#include <cmath>

namespace startnummern {

namespace {

// The captions of the editor, so that a message names the line the user sees.
const QString& zeilenName(int k) {
    // Indexed by layout line, in the same order as the zeilen arrays: 5 is the number, 6 the
    // picture, 7 the barcode, 8 the category code. A change of order here would make error
    // messages name the wrong line.
    static const QString namen[StartnummernLayout::Zeilen] = {
        QStringLiteral("Veranstalter"),          QStringLiteral("Wettkampftitel"),
        QStringLiteral("Wettkampfdatum"),        QStringLiteral("Vorname, Name"),
        QStringLiteral("Kategorie Bezeichnung"), QStringLiteral("Startnummer"),
        QStringLiteral("Grafik / Logo"),         QStringLiteral("Barcode"),
        QStringLiteral("Kategorie Code")};
    return namen[k];
}

} // namespace

DruckLayout druckLayout(const StartnummernLayout& layout, const QImage& bild) {
    DruckLayout d;
    d.zentriert = layout.zentriert;
    d.startnummerMitKategorie = layout.startnumKat;
    // Each line is converted together with its caption, so that a text that is no whole number is
    // reported under the name the user knows.
    for (int k = 0; k < StartnummernLayout::Zeilen; ++k)
        d.zeilen[k] = blatt::druckZeile(layout.zeilen[k], zeilenName(k), k != StartnummernLayout::BildZeile);
    if (layout.zeilen[StartnummernLayout::BildZeile].sichtbar) {
        d.bildBreite = blatt::ganzeZahl(layout.wide6, QStringLiteral("die Grafikbreite"), zeilenName(6));
        d.bildHoehe = blatt::ganzeZahl(layout.high6, QStringLiteral("die Grafikhöhe"), zeilenName(6));
        d.bild = bild;
    }
    return d;
}

Bereich bereich(const QString& von, const QString& bis, Modus modus) {
    const Bereich b = blatt::bereich(von, bis, QStringLiteral("Startnummernbereich"));
    // Numbers of 0 and below never get a sheet; above the highest number a reserve range would
    // only run for a long time over numbers nobody can be given.
    if (modus == Modus::Reserve && b.bis > HoechsteNummer && b.bis >= b.von)
        throw plat::Fehler(
            QStringLiteral("Reservenummern gibt es von 1 bis %1; der Bereich bis %2 ist zu gross.\r"
                           "Es wurde nichts gedruckt.")
                .arg(HoechsteNummer)
                .arg(b.bis));
    return b;
}

// Joins the parts by the rule in the header: "A", "B", year "1980" and an empty club give "A B,
// 1980". An empty string sorts before any blank and is left out as well, and so is a club of a
// single blank, being a shorter prefix of the two blanks.
QString namenZeile(const BlattDaten& d) {
    QString t = d.vorname + QLatin1Char(' ') + d.name;
    // Ordinal comparisons: a year of one blank or a club of two blanks counts as none.
    if (QString::compare(d.jahrgang, QStringLiteral(" "), Qt::CaseSensitive) > 0)
        t += QStringLiteral(", ") + d.jahrgang;
    if (QString::compare(d.verein, QStringLiteral("  "), Qt::CaseSensitive) > 0)
        t += QStringLiteral(", ") + d.verein;
    return t;
}

QString kategorieZeile(const BlattDaten& d) {
    if (d.kategorieName.isEmpty()) return d.kategorie;
    return d.kategorie + QStringLiteral("  ") + d.kategorieName;
}

// --- gathering the sheets ------------------------------------------------------------------------

namespace {

// The column numbers of the participant table, looked up by name once per command and then used
// for each record read.
struct Spalten {
    int nummer, kategorie, vorname, name, jahrgang, verein;
    explicit Spalten(const tbl::Table& t)
        : nummer(t.fieldIndex(QStringLiteral("STARTNUM"))),
          kategorie(t.fieldIndex(QStringLiteral("KATEGORIE"))),
          vorname(t.fieldIndex(QStringLiteral("VORNAME"))), name(t.fieldIndex(QStringLiteral("NAME"))),
          jahrgang(t.fieldIndex(QStringLiteral("JAHRGANG"))), verein(t.fieldIndex(QStringLiteral("VEREIN"))) {
    }
};

// Reads a record through its bookmark, so the table's current record plays no part. kategorieName
// is left empty; the callers fill it, each from its own source.
BlattDaten personAus(const tbl::Table& t, const Spalten& s, tbl::Bookmark b, qint64 nummer) {
    BlattDaten d;
    d.nummer = nummer;
    d.kategorie = t.recordValue(b, s.kategorie).toString();
    d.vorname = t.recordValue(b, s.vorname).toString();
    d.name = t.recordValue(b, s.name).toString();
    d.jahrgang = t.recordValue(b, s.jahrgang).toString();
    d.verein = t.recordValue(b, s.verein).toString();
    return d;
}

// Participants with a start number, in STARTNUM order over the whole table, and their numbers.
struct Nummeriert {
    tbl::Bookmark satz;
    // Kept unrounded: imBereich() compares this value, while the number on the sheet is rounded
    // from it.
    double nummer;
};
// Takes the list of records with filter off and index STARTNUM, then reads the values by bookmark.
// The guard is restored before that reading, so the shared table spends as little time as possible
// in the changed state, and later code meets the user's index and filter again.
std::vector<Nummeriert> nachNummer(tbl::Table& t, const Spalten& s) {
    tbl::CursorGuard guard(t);
    t.setFiltered(false);
    t.setIndexName(QStringLiteral("STARTNUM"));
    const std::vector<tbl::Bookmark> saetze = t.visibleRecords();
    guard.restore();
    std::vector<Nummeriert> ergebnis;
    ergebnis.reserve(saetze.size());
    for (tbl::Bookmark b : saetze) {
        const QVariant v = t.recordValue(b, s.nummer);
        // Records without a value in the number field drop out here. Numbers of 0 and below stay
        // in the list; the callers sort them out.
        if (v.isValid()) ergebnis.push_back({b, v.toDouble()});
    }
    return ergebnis;
}

// Both ends belong to the range. A reversed range such as 5 to 3 matches nothing, which leads to
// an empty result, not an error.
bool imBereich(double nummer, const Bereich& b) {
    return nummer >= b.von && nummer <= b.bis;
}

// The names of the categories by code, each code looked up once by the category rule.
class KategorieNamen {
public:
    // Keeps a reference to the data module, so the object must not outlive it. name() returns a
    // reference into the hash, which a later insertion may invalidate; copy the result before
    // asking for the next code, as blaetter() does. An empty name is cached like any other, so an
    // unknown code is looked up once too.
    explicit KategorieNamen(const TDM& dm) : m_dm(dm) {}
    const QString& name(const QString& code) {
        auto it = m_namen.constFind(code);
        if (it == m_namen.constEnd()) it = m_namen.insert(code, m_dm.KategorieName(code));
        return *it;
    }

private:
    const TDM& m_dm;
    QHash<QString, QString> m_namen;
};

} // namespace

// Each mode fills the same list in its own way. Einzel and Reserve leave the participant table's
// index and filter untouched; Alle and Kategorie go through nachNummer(), which restores them.
// Einzel and Kategorie differ from Alle in where the category name comes from and Einzel does not
// look at the range at all.
std::vector<BlattDaten> blaetter(TDM& dm, Modus modus, const Bereich& bereich) {
    std::vector<BlattDaten> ergebnis;
    tbl::Table& t = *dm.TableTeilnehmer;
    const Spalten s(t);
    switch (modus) {
    case Modus::Einzel: {
        const tbl::Bookmark b = t.bookmark();
        // Bookmark 0 means there is no current record, for example in an empty table; the list
        // then stays empty.
        if (b == 0) break;
        const qint64 n = std::llround(dm.TableTeilnehmerSTARTNUM.asFloat());
        if (n <= 0) break;
        BlattDaten d;
        d.nummer = n;
        d.kategorie = dm.TableTeilnehmerKATEGORIE.asString();
        d.vorname = dm.TableTeilnehmerVORNAME.asString();
        d.name = dm.TableTeilnehmerNAME.asString();
        d.jahrgang = dm.TableTeilnehmerJAHRGANG.asString();
        d.verein = dm.TableTeilnehmerVEREIN.asString();
        d.kategorieName = dm.KategorieName(d.kategorie);
        ergebnis.push_back(d);
        break;
    }
    case Modus::Reserve:
        // Starts at 1 even if the range begins lower: -5 to 3 gives the sheets 1, 2 and 3. The
        // upper end relies on bereich() having refused anything above HoechsteNummer, as each
        // number becomes an entry in memory.
        for (qint64 n = std::max<qint64>(bereich.von, 1); n <= bereich.bis; ++n) {
            BlattDaten d;
            d.nummer = n;
            d.reserve = true;
            ergebnis.push_back(d);
        }
        break;
    case Modus::Alle: {
        KategorieNamen namen(dm);
        for (const Nummeriert& p : nachNummer(t, s)) {
            // A range widened below 1 does not make sheets of the participants still without a
            // number (0) or not taking part (-1): a number of 0 or less never gets a sheet.
            const qint64 n = std::llround(p.nummer);
            if (n <= 0 || !imBereich(p.nummer, bereich)) continue;
            BlattDaten d = personAus(t, s, p.satz, n);
            d.kategorieName = namen.name(d.kategorie);
            ergebnis.push_back(d);
        }
        break;
    }
    case Modus::Kategorie: {
        // One pass in start-number order, grouped by KATEGORIE as the filter "KATEGORIE = 'code'
        // and STARTNUM > '0'" would select them: whole code, letter case counts.
        QHash<QString, std::vector<const Nummeriert*>> nachKategorie;
        // The groups hold pointers into this vector, so it must stay alive and unchanged until the
        // walk over the categories is done.
        const std::vector<Nummeriert> alle = nachNummer(t, s);
        for (const Nummeriert& p : alle)
            if (p.nummer > 0) nachKategorie[t.recordValue(p.satz, s.kategorie).toString()].push_back(&p);
        const tbl::Table& k = *dm.TableKategorie;
        const int code = k.fieldIndex(QStringLiteral("CODE"));
        const int name = k.fieldIndex(QStringLiteral("KATEGORIE"));
        const int drucken = k.fieldIndex(QStringLiteral("DRUCKEN"));
        // The categories set the outer order, the numbers the inner one: with M30 before W20, the
        // M30 numbers 3 and 17 come before W20's number 5. No index is set on the category table
        // here; its present order counts.
        for (tbl::Bookmark kb : k.visibleRecords()) {
            if (!k.recordValue(kb, drucken).toBool()) continue;
            const auto it = nachKategorie.constFind(k.recordValue(kb, code).toString());
            // A ticked category without numbered participants adds no sheets. If that holds for
            // all of them, the caller gets an empty list.
            if (it == nachKategorie.constEnd()) continue;
            // The category being walked is the participants' own: its name is the one printed.
            const QString kategorieName = k.recordValue(kb, name).toString();
            for (const Nummeriert* p : *it) {
                if (!imBereich(p->nummer, bereich)) continue;
                BlattDaten d = personAus(t, s, p->satz, std::llround(p->nummer));
                d.kategorieName = kategorieName;
                ergebnis.push_back(d);
            }
        }
        break;
    }
    }
    return ergebnis;
}

// The cases Reserve and Alle share the range message after the switch; for the range 5 to 3 it
// begins "Von 5 bis 3 gibt es keine Startnummer zu drucken."
QString nichtsZuDrucken(Modus modus, const Bereich& bereich) {
    const QString nichts = QStringLiteral("\rEs wurde nichts gedruckt.");
    switch (modus) {
    case Modus::Einzel:
        return QStringLiteral("Die Startnummer muss >0 sein") + nichts;
    case Modus::Kategorie:
        return QStringLiteral("In den gewählten Kategorien hat niemand eine Startnummer.") + nichts;
    case Modus::Reserve:
    case Modus::Alle:
        break;
    }
    return QStringLiteral("Von %1 bis %2 gibt es keine Startnummer zu drucken.")
               .arg(bereich.von)
               .arg(bereich.bis) +
           nichts;
}

// --- painting ------------------------------------------------------------------------------------

void EinzelblattZeichnen(QPainter& painter, const DruckLayout& layout, const Kopf& kopf,
                         const BlattDaten& d) {
    if (d.nummer <= 0) return;
    // The page size comes from the painter's device, so positions follow the resolution of
    // whichever printer or file is being painted on.
    const blatt::Seitenmodell modell{painter.device()->width(), painter.device()->height(), layout.zentriert};
    const auto& z = layout.zeilen;
    const QString T = QString::number(d.nummer);

    // Measures the text first, because the horizontal position can depend on its width when the
    // layout is centred; the same width then goes to the drawing call.
    auto text = [&](int k, const QString& inhalt) {
        const DruckLayout::Zeile& zeile = z[k];
        const qint64 w = blatt::textBreite(painter, zeile.art.font, inhalt);
        blatt::textZeichnen(painter, modell.PosXInPixel(zeile.x, w), modell.PosYInPixel(zeile.y), zeile.art,
                            inhalt, w);
    };

    // Line 5, the number, with the category code directly before it: both centred as one text,
    // the code in line 8's colour.
    if (z[5].sichtbar) {
        // Reserve sheets have no category, so they print the bare number even when the layout asks
        // for the code. A participant with an empty code takes the same path.
        const bool mitCode = layout.startnummerMitKategorie && !d.reserve;
        if (mitCode && !d.kategorie.isEmpty()) {
            const QFont& f = z[5].art.font;
            const qint64 w = blatt::textBreite(painter, f, d.kategorie + T);
            const qint64 x = modell.PosXInPixel(z[5].x, w);
            const qint64 y = modell.PosYInPixel(z[5].y);
            blatt::textZeichnen(painter, x, y, {f, z[8].art.farbe}, d.kategorie);
            const qint64 versatz = blatt::textBreite(painter, f, d.kategorie);
            blatt::textZeichnen(painter, x + versatz, y, z[5].art, T);
        } else {
            text(5, T);
        }
    }
    if (z[6].sichtbar) {
        const qint64 x = modell.PosXInPixel(z[6].x, layout.bildBreite);
        blatt::bildZeichnen(painter, x, modell.PosYInPixel(z[6].y), layout.bildBreite, layout.bildHoehe,
                            layout.bild);
    }
    // Left out when the code already stands before the number, so that it is not printed twice.
    if (z[8].sichtbar && !d.reserve && !layout.startnummerMitKategorie) text(8, d.kategorie);
    if (z[0].sichtbar) text(0, kopf.veranstalter);
    if (z[1].sichtbar) text(1, kopf.titel);
    if (z[2].sichtbar) text(2, kopf.datum);
    if (z[3].sichtbar && !d.reserve) text(3, namenZeile(d));
    if (z[4].sichtbar && !d.reserve) text(4, kategorieZeile(d));
    // Line 7: "*", the number and "*" in Code 39, drawn as bars where the barcode font stood.
    if (z[7].sichtbar) {
        const blatt::Barcode code = blatt::code39(T);
        const blatt::BarcodeMass mass = blatt::barcodeMass(painter, z[7].art.font);
        const qint64 x = modell.PosXInPixel(z[7].x, mass.breite(code));
        blatt::barcodeZeichnen(painter, x, modell.PosYInPixel(z[7].y), mass, code, z[7].art.farbe);
    }
}

void drucken(QPagedPaintDevice& device, const DruckLayout& layout, const Kopf& kopf,
             const std::vector<BlattDaten>& blaetter, const std::function<void(int)>& fortschritt) {
    // The page loop receives the sheet count and a callback that paints page i, counted from 0.
    // The callback refers to the caller's layout, heading and sheets without copying them, so they
    // must stay unchanged until the call returns. The noun passed along completes its error
    // messages.
    blatt::seitenDrucken(
        device, int(blaetter.size()),
        [&](QPainter& painter, int i) {
            EinzelblattZeichnen(painter, layout, kopf, blaetter[std::size_t(i)]);
        },
        QStringLiteral("der Startnummern"), fortschritt);
}

} // namespace startnummern
