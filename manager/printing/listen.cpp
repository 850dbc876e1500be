/*
 * Turns the category selection and a kind of list into index and filter settings on the
 * participant table, then hands the matching report layout to an output object. The commands set
 * index, filter, captions and colours first and call bericht() afterwards, because a layout reads
 * the table as it stands at that moment. Output is either immediate or, for the file printer,
 * collected until abschliessen(). The press ranking bypasses the layouts and writes text lines
 * itself. The commands leave their last index and filter on the participant table.
 */
#include "manager/printing/listen.h"

#include "database/laufdatamodul.h"
#include "database/records.h"
#include "manager/printing/laufreports.h"
#include "platform/report/lineprinter.h"
#include "platform/text/fehler.h"

#include <QPrinter>

#include <algorithm>

namespace listen {

namespace {

// Starts with " and " and so can only be appended to a condition. STARTNUM is compared as text,
// and the strict > leaves out number "0", which the start list and the participant list admit with
// >=.
const QString Nummeriert = QStringLiteral(" and STARTNUM > '0'");
const QString MitLaufzeit = QStringLiteral(" and LAUFZEIT > ' '");

QString ohneWort(const QString& wort) {
    return QStringLiteral(" and LAUFZEIT <> ") + tbl::filterLiteral(wort);
}

// Walks the selected categories (DRUCKEN true) of the category table in stored order, with each
// one as the current record while `tun` runs, so that the layouts print its code and name. The
// category table's filter is off during the walk and comes back afterwards, as does its record.
template <typename F> void ausgewaehlteKategorien(TDM& dm, F tun) {
    // The guard is taken before the filter and index are changed, so that it holds the state to go
    // back to. `tun` must leave the category table's position alone, since next() continues from
    // the current record.
    tbl::Table& k = *dm.TableKategorie;
    tbl::CursorGuard guard(k);
    k.checkBrowseMode();
    if (k.filtered()) k.setFiltered(false);
    if (!k.indexName().isEmpty()) k.setIndexName(QString());
    for (k.first(); !k.eof() && !k.isEmpty(); k.next())
        if (dm.TableKategorieDRUCKEN.asBoolean()) tun(dm.TableKategorieCODE.asString().trimmed());
    guard.restore();
}

// The report stays owned by `reports`. Callers dereference the result at once, so `liste` must be
// one of the five named values.
rpt::Report* layout(TFrmLaufReports& reports, Liste liste) {
    switch (liste) {
    case Liste::Rangliste:
        return reports.qrRangliste;
    case Liste::Zieleinlaufliste:
        return reports.qrZieleinlaufliste;
    case Liste::Zeitkontrollblatt:
        return reports.qrZeitkontrolle;
    case Liste::Startnummernverlosung:
        return reports.qrStartnummernverlosung;
    case Liste::Startliste:
        return reports.qrStartliste;
    }
    return nullptr;
}

// Replaces the former filter text instead of narrowing it, so each category in a loop starts
// afresh.
void filtern(tbl::Table& t, const QString& text) {
    t.setFilter(text);
    t.setFiltered(true);
}

} // namespace

// --- filter texts -------------------------------------------------------------------------------

QString kategorieBedingung(const QString& code) {
    // The engine compares texts exactly (trailing blanks aside), so the rule is spelt out: every
    // way of writing the code in upper and lower case, and, since KATEGORIE holds two characters,
    // a one-character code also behind a blank.
    const QString c = code.trimmed();
    // The single empty form is the seed that the first character extends; an empty list would stay
    // empty. Each letter doubles the forms, a digit does not: "Mw" gives MW, Mw, mW and mw, while
    // "m1" gives M1 and m1.
    QStringList formen{QString()};
    for (const QChar ch : c) {
        QStringList weiter;
        const QChar gross = ch.toUpper(), klein = ch.toLower();
        for (const QString& f : formen) {
            weiter.append(f + gross);
            if (klein != gross) weiter.append(f + klein);
            // Reached only by a character that is neither its own upper nor its own lower case,
            // such as a titlecase digraph.
            if (ch != gross && ch != klein) weiter.append(f + ch);
        }
        formen = weiter;
    }
    // Code "m" ends with four forms: "M", "m", " M" and " m". The loop runs over a copy because it
    // appends to `formen`.
    if (c.size() == 1) {
        const QStringList ohne = formen;
        for (const QString& f : ohne)
            formen.append(QLatin1Char(' ') + f);
    }
    QStringList teile;
    for (const QString& f : formen)
        teile.append(QStringLiteral("KATEGORIE = ") + tbl::filterLiteral(f));
    // The parentheses hold the or-chain together when callers append further " and ..."
    // conditions. An empty code still yields one comparison, with the empty text.
    return QLatin1Char('(') + teile.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

QString aufforderung(Liste liste) {
    switch (liste) {
    case Liste::Rangliste:
        return QStringLiteral("Kategorien für die Ranglisten auswählen");
    case Liste::Zieleinlaufliste:
        return QStringLiteral("Kategorien für die Zieleinlaufliste auswählen");
    case Liste::Zeitkontrollblatt:
        return QStringLiteral("Kategorien für das Zeitkontrollblatt auswählen");
    case Liste::Startnummernverlosung:
        return QStringLiteral("Kategorien für die Startnummernverlosung auswählen");
    case Liste::Startliste:
        return QStringLiteral("Kategorien für die Startliste auswählen");
    }
    return {};
}

bool mitLaufzeiten(Liste liste) {
    return liste != Liste::Startliste;
}

// The finish list is sorted by name like the start list, although its filter asks for a run time;
// the others follow LAUFWERT.
QString index(Liste liste) {
    return liste == Liste::Zieleinlaufliste || liste == Liste::Startliste ? QStringLiteral("NAME")
                                                                          : QStringLiteral("LAUFWERT");
}

// Builds the complete filter for one category; kategorieBedingung() must come first because the
// other parts begin with " and ". For the ranking, ohneZielzeitSichtbar drops the exclusion of
// LaufzeitKeineZeit, so those participants stay in. The draw excludes that word and
// LaufzeitAufgegeben whatever the switch says.
QString filter(Liste liste, const QString& code, const Schalter& schalter) {
    const QString kat = kategorieBedingung(code);
    switch (liste) {
    case Liste::Rangliste:
        return kat + Nummeriert + MitLaufzeit +
               (schalter.ohneZielzeitSichtbar ? QString() : ohneWort(records::LaufzeitKeineZeit));
    case Liste::Zieleinlaufliste:
        return kat + Nummeriert + MitLaufzeit;
    case Liste::Zeitkontrollblatt:
        return kat + Nummeriert;
    case Liste::Startnummernverlosung:
        return kat + Nummeriert + MitLaufzeit + ohneWort(records::LaufzeitKeineZeit) +
               ohneWort(records::LaufzeitAufgegeben);
    case Liste::Startliste:
        return kat + QStringLiteral(" and STARTNUM >= '0'");
    }
    return {};
}

// --- table state --------------------------------------------------------------------------------

Tabellenzustand::Tabellenzustand(TDM& dm) : m_guard(vorbereitet(dm)) {}

// Runs inside the constructor's initializer, so m_guard is built on a table that is already
// unfiltered and in NAME order, not on the state the caller had.
tbl::Table& Tabellenzustand::vorbereitet(TDM& dm) {
    tbl::Table& t = *dm.TableTeilnehmer;
    if (t.filtered()) t.setFiltered(false);
    if (t.indexName() != QLatin1String("NAME")) t.setIndexName(QStringLiteral("NAME"));
    return t;
}

// --- where the runs go --------------------------------------------------------------------------

namespace {
[[noreturn]] void nichtGedruckt(const QString& was) {
    throw plat::Fehler(
        QStringLiteral("%1 wurde nicht gedruckt: der Drucker hat den Auftrag nicht angenommen.").arg(was));
}
} // namespace

// A refused preview throws, which also ends a category walk in progress, so later categories are
// not shown.
void Vorschau::bericht(rpt::Report& report, const QString& was) {
    if (!report.preview(m_parent)) nichtGedruckt(was);
}

// A real printer gets a print call per report. For the file printer the finished run is only
// stored, so that several categories end up in one file; abschliessen() must follow or nothing is
// written.
void Druck::bericht(rpt::Report& report, const QString& was) {
    const int drucker = rpt::currentPrinterIndex();
    if (drucker == rpt::filePrinterIndex) {
        // The report has to run now, while this category's filter and record are still set; the
        // next category replaces both.
        m_datei.push_back(report.run());
        return;
    }
    report.printerSettings = {drucker, m_kopien};
    if (!report.print()) nichtGedruckt(was);
}

// Does nothing when no run was collected, which is the case after printing to a real printer or
// when no category was selected.
void Druck::abschliessen() {
    if (m_datei.empty()) return;
    QPrinter printer(QPrinter::HighResolution);
    rpt::configurePrinter(printer, {rpt::filePrinterIndex, m_kopien});
    const QString datei = printer.outputFileName();
    const bool ok = rpt::render(m_datei, printer);
    // Cleared before the error is thrown, so that a failed write does not carry its runs over into
    // the next command.
    m_datei.clear();
    if (!ok)
        throw plat::Fehler(
            QStringLiteral("Die Datei %1 konnte nicht geschrieben werden; es wurde nichts gedruckt.")
                .arg(datei));
}

// --- the commands -------------------------------------------------------------------------------

void kategorienListen(TDM& dm, TFrmLaufReports& reports, Liste liste, const Schalter& schalter,
                      Ausgabe& ausgabe) {
    // One report per selected category. The index is the same for all of them and is set once;
    // caption, colours and filter change with each category and must be in place before bericht().
    // A category without matching participants is still passed on.
    tbl::Table& t = *dm.TableTeilnehmer;
    rpt::Report& r = *layout(reports, liste);
    t.setIndexName(index(liste));
    ausgewaehlteKategorien(dm, [&](const QString& code) {
        const QString name = dm.TableKategorieKATEGORIE.asString();
        if (liste == Liste::Rangliste) {
            reports.QRLabelRangliste->setCaption(QStringLiteral("Rangliste der Kategorie ") + code +
                                                 QStringLiteral(":  ") + name);
        } else if (liste == Liste::Zieleinlaufliste) {
            // White text is left out of the output. Both colours are set explicitly because the
            // labels keep their setting from the category before.
            const QColor farbe = dm.TableKategorieLAUFZEIT.asBoolean() ? Qt::black : Qt::white;
            reports.QRLabelLaufzeit->setFontColor(farbe);
            reports.QRDBTextLaufzeit->setFontColor(farbe);
        }
        filtern(t, filter(liste, code, schalter));
        ausgabe.bericht(r, QStringLiteral("Kategorie ") + code);
    });
    ausgabe.abschliessen();
}

// Makes one joint ranking: the walk only gathers conditions, and the report runs once after it.
// Codes M1 and W2 give the caption "Rangliste der Kategorien M1+W2".
void rangliste(TDM& dm, TFrmLaufReports& reports, const Schalter& schalter, Ausgabe& ausgabe) {
    tbl::Table& t = *dm.TableTeilnehmer;
    QStringList bedingungen, codes;
    t.setIndexName(QStringLiteral("LAUFWERT"));
    ausgewaehlteKategorien(dm, [&](const QString& code) {
        bedingungen.append(kategorieBedingung(code));
        codes.append(code);
    });
    // Without a selection the joined condition would be an empty pair of parentheses, so the
    // command ends here with no output.
    if (codes.isEmpty()) return;
    filtern(t, QLatin1Char('(') + bedingungen.join(QStringLiteral(" or ")) + QLatin1Char(')') + Nummeriert +
                   MitLaufzeit +
                   (schalter.ohneZielzeitSichtbar ? QString() : ohneWort(records::LaufzeitKeineZeit)));
    reports.QRLabelRangliste->setCaption(QStringLiteral("Rangliste der Kategorien ") +
                                         codes.join(QLatin1Char('+')));
    ausgabe.bericht(*reports.qrRangliste, QStringLiteral("Die Rangliste"));
    ausgabe.abschliessen();
}

void teilnehmerliste(TDM& dm, TFrmLaufReports& reports, Teilnehmerliste art, bool abgebrochen,
                     const Schalter& schalter, Ausgabe& ausgabe) {
    tbl::Table& t = *dm.TableTeilnehmer;
    QStringList bedingungen;
    // The list of non-participants ignores categories, so it needs no walk.
    if (art != Teilnehmerliste::NichtTeilnehmer)
        ausgewaehlteKategorien(dm,
                               [&](const QString& code) { bedingungen.append(kategorieBedingung(code)); });
    reports.StartgeldFarbe(schalter.startgeldSichtbar ? Qt::black : Qt::white);
    t.setIndexName(art == Teilnehmerliste::NachStartnummer ? QStringLiteral("STARTNUM")
                   : art == Teilnehmerliste::NachVerein    ? QStringLiteral("VEREIN")
                                                           : QStringLiteral("NAME"));
    // Both filters split at the same text bound, so a participant numbered "0" belongs to the
    // regular lists. Unlike the joint ranking, an empty selection here means every category, not
    // no output.
    if (art == Teilnehmerliste::NichtTeilnehmer)
        filtern(t, QStringLiteral("STARTNUM < '0'"));
    else if (dm.AlleKategorien || bedingungen.isEmpty())
        filtern(t, QStringLiteral("STARTNUM >= '0'"));
    else
        filtern(t, QLatin1Char('(') + bedingungen.join(QStringLiteral(" or ")) +
                       QStringLiteral(") and STARTNUM >= '0'"));
    // Comes after index, filter and fee colour are set, so a cancelled command still leaves the
    // table in the chosen order and selection. The list of non-participants is output regardless
    // of `abgebrochen`.
    if (abgebrochen && art != Teilnehmerliste::NichtTeilnehmer) return;
    ausgabe.bericht(*reports.qrTeilnehmerliste, QStringLiteral("Die Teilnehmerliste"));
    ausgabe.abschliessen();
}

void kategorienliste(TFrmLaufReports& reports, Ausgabe& ausgabe) {
    ausgabe.bericht(*reports.qrKategorien, QStringLiteral("Die Liste der Kategorien"));
    ausgabe.abschliessen();
}

// --- press ranking ------------------------------------------------------------------------------

QString TextAuffuellen(const QString& text, QChar fuellzeichen, qint8 breite) {
    // A positive width cuts and pads on the right, a negative one pads on the left without
    // cutting: "12" becomes "12  " for 4 and "  12" for -4.
    if (breite > 0) return text.left(breite).leftJustified(breite, fuellzeichen);
    if (breite == 0) return {};
    return text.rightJustified(-int(breite), fuellzeichen);
}

// Reads the records through bookmarks in the index and filter the caller has set, so both must be
// in place before the call.
QStringList presseZeilen(TDM& dm) {
    const tbl::Table& t = *dm.TableTeilnehmer;
    std::vector<tbl::Bookmark> saetze = t.visibleRecords();
    auto feld = [&t](tbl::Bookmark b, const char* name) {
        return t.recordValue(b, t.fieldIndex(QLatin1String(name))).toString();
    };
    // Ranked run times move to the front while each part keeps its index order, so that the ranks
    // below count up without gaps.
    std::stable_partition(saetze.begin(), saetze.end(),
                          [&](tbl::Bookmark b) { return records::laufzeitMitRang(feld(b, "LAUFZEIT")); });
    QStringList zeilen;
    int rang = 0;
    for (const tbl::Bookmark b : saetze) {
        // At most five lines per category. With three ranked and four other records, ranks 1 to 3
        // are followed by two lines with a blank rank.
        if (zeilen.size() == 5) break;
        const QString laufzeit = feld(b, "LAUFZEIT");
        const QString person = feld(b, "LISTNAME") + QStringLiteral(", ") + feld(b, "JAHRGANG") +
                               QStringLiteral(", ") + feld(b, "PLZ_ORT") + QStringLiteral(", ") +
                               feld(b, "VEREIN");
        // The counter advances only for ranked run times; equal times still get consecutive ranks.
        const QString rangText = records::laufzeitMitRang(laufzeit) ? QString::number(++rang) : QString();
        // Rank fills 4 characters and the person exactly 70, cut if longer, so the run time always
        // starts at character 75.
        zeilen.append(TextAuffuellen(rangText, QLatin1Char(' '), 4) +
                      TextAuffuellen(person, QLatin1Char(' '), 70) + laufzeit);
    }
    return zeilen;
}

void presserangliste(TDM& dm, const PresseKopf& kopf, rpt::LinePrinter& drucker) {
    // The first refused line throws and ends the whole ranking, including the category walk.
    auto schreiben = [&drucker](const QString& zeile) {
        if (!drucker.writeLine(zeile))
            throw plat::Fehler(QStringLiteral("Die Presserangliste wurde nicht gedruckt: der Drucker hat "
                                              "den Auftrag nicht angenommen."));
    };
    QFont kopfFont(QStringLiteral("Arial"), 12);
    drucker.setFont(kopfFont);
    schreiben(kopf.veranstalter);
    schreiben(kopf.titel + QStringLiteral(", ") + kopf.datum);
    kopfFont.setBold(true);
    drucker.setFont(kopfFont);
    schreiben(QStringLiteral("Presserangliste"));
    schreiben(QString());
    // The columns line up only in a fixed-pitch font: where Courier New is missing, the system's
    // fixed-pitch font stands in.
    QFont zeilenFont(QStringLiteral("Courier New"), 10);
    zeilenFont.setStyleHint(QFont::TypeWriter);
    zeilenFont.setFixedPitch(true);
    drucker.setFont(zeilenFont);

    tbl::Table& t = *dm.TableTeilnehmer;
    t.setIndexName(QStringLiteral("LAUFWERT"));
    // The filter must be set before presseZeilen() reads the visible records. Participants with
    // LaufzeitKeineZeit are left out here without a switch. A category with no matches still
    // prints its heading and a blank line.
    ausgewaehlteKategorien(dm, [&](const QString& code) {
        filtern(t,
                kategorieBedingung(code) + Nummeriert + MitLaufzeit + ohneWort(records::LaufzeitKeineZeit));
        schreiben(QStringLiteral("Kategorie ") + code + QStringLiteral(": ") +
                  dm.TableKategorieKATEGORIE.asString());
        for (const QString& zeile : presseZeilen(dm))
            schreiben(zeile);
        schreiben(QString());
    });
}

} // namespace listen
