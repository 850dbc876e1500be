#include "manager/registration/anmeldeleser.h"

#include "platform/text/buchstaben.h"
#include "platform/text/cp1252.h"

#include <QStringView>

#include <map>

namespace anmeldung {

namespace {

// A trimmed value; blanks only give no value.
QString wert(QStringView s) {
    return s.trimmed().toString();
}

bool ziffer(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Registration numbers as their digits, ordered as numbers without ever overflowing: a longer
// number (there are no leading zeros) is the larger one.
struct NummerKleiner {
    bool operator()(const QString& a, const QString& b) const {
        if (a.size() != b.size()) return a.size() < b.size();
        return a < b;
    }
};

} // namespace

const std::array<QString, Spalten>& Tags() {
    static const std::array<QString, Spalten> tags = {
        QString(),
        QStringLiteral("Name_"),
        QStringLiteral("Vorname_"),
        QStringLiteral("Jahrgang_"),
        QStringLiteral("Geschlecht_"),
        QStringLiteral("Strasse_"),
        QStringLiteral("PLZ_Ort_"),
        QStringLiteral("Email_"),
        QStringLiteral("Verein_"),
        QStringLiteral("Kategorie_"),
    };
    return tags;
}

std::vector<Meldung> ausZwischenablage(const QString& text) {
    struct Eintrag {
        Meldung m;
        qsizetype vereinZeile = -1; // line of the registration's own Verein_ value
    };
    std::map<QString, Eintrag, NummerKleiner> meldungen;
    QString vereinAlle;
    qsizetype vereinAlleZeile = -1; // line of the last "Verein:", which gives every registration its club
    const QLatin1StringView vereinMarke("Verein:");

    const QStringList zeilen = text::splitLines(text);
    for (qsizetype z = 0; z < zeilen.size(); ++z) {
        const QString& zeile = zeilen[z];
        const qsizetype doppelpunkt = zeile.indexOf(QLatin1Char(':'));
        if (doppelpunkt < 0) continue; // every tag ends in a colon
        QString w;
        bool wertGelesen = false;
        auto zeilenWert = [&]() -> const QString& {
            if (!wertGelesen) {
                w = wert(QStringView(zeile).mid(doppelpunkt + 1));
                wertGelesen = true;
            }
            return w;
        };
        for (int s = Name; s < Spalten; ++s) {
            const QString& tag = Tags()[size_t(s)];
            for (qsizetype pos = zeile.indexOf(tag); pos >= 0; pos = zeile.indexOf(tag, pos + 1)) {
                const qsizetype anfang = pos + tag.size();
                qsizetype ende = anfang;
                while (ende < zeile.size() && ziffer(zeile[ende]))
                    ++ende;
                if (ende == anfang || ende >= zeile.size() || zeile[ende] != QLatin1Char(':')) continue;
                if (zeile[anfang] == QLatin1Char('0')) continue; // numbers start at 1, without leading zeros
                Eintrag& e = meldungen[zeile.mid(anfang, ende - anfang)];
                e.m[size_t(s)] = zeilenWert();
                if (s == Verein) e.vereinZeile = z;
            }
        }
        if (zeile.contains(vereinMarke)) {
            vereinAlle = zeilenWert();
            vereinAlleZeile = z;
        }
    }

    std::vector<Meldung> out;
    out.reserve(meldungen.size());
    for (auto& [nummer, e] : meldungen) {
        if (vereinAlleZeile > e.vereinZeile) e.m[Verein] = vereinAlle;
        if (!e.m[Name].isEmpty()) out.push_back(std::move(e.m));
    }
    return out;
}

std::vector<Meldung> ausCsv(const QString& text) {
    std::vector<Meldung> out;
    // Lines are walked in place: a file of many thousand rows is split once, not copied line by line.
    const QStringView alles(text);
    qsizetype pos = 0;
    auto naechsteZeile = [&](QStringView& zeile) {
        if (pos >= alles.size()) return false;
        qsizetype ende = pos;
        while (ende < alles.size() && alles[ende] != QLatin1Char('\r') && alles[ende] != QLatin1Char('\n'))
            ++ende;
        zeile = alles.mid(pos, ende - pos);
        if (ende < alles.size() && alles[ende] == QLatin1Char('\r') && ende + 1 < alles.size() &&
            alles[ende + 1] == QLatin1Char('\n'))
            ++ende;
        pos = ende + 1;
        return true;
    };

    QStringView kopf;
    if (!naechsteZeile(kopf)) return out;

    // The field in which a name first occurs anywhere in the header line; -1 when it does not occur.
    auto feldVon = [&](QLatin1StringView name) -> int {
        const qsizetype i = kopf.indexOf(name);
        if (i < 0) return -1;
        return int(kopf.left(i).count(QLatin1Char(';')));
    };
    std::array<int, Spalten> feld;
    feld.fill(-1);
    feld[Name] = feldVon(QLatin1StringView("Name"));
    feld[Vorname] = feldVon(QLatin1StringView("Vorname"));
    feld[Jahrgang] = feldVon(QLatin1StringView("Jahrgang"));
    feld[Geschlecht] = feldVon(QLatin1StringView("Geschlecht"));
    feld[Strasse] = feldVon(QLatin1StringView("Strasse"));
    feld[PlzOrt] = feldVon(QLatin1StringView("PLZ_Ort"));
    feld[Email] = feldVon(QLatin1StringView("Email"));
    feld[Verein] = feldVon(QLatin1StringView("Verein"));
    feld[Kategorie] = feldVon(QLatin1StringView("Kategorie"));
    const bool stv = kopf.contains(QLatin1StringView("STV"));
    if (stv) {
        if (feld[Jahrgang] < 0) feld[Jahrgang] = feldVon(QLatin1StringView("Geburtsdatum"));
        if (feld[Verein] < 0) feld[Verein] = feldVon(QLatin1StringView("Vereinsname"));
        if (feld[PlzOrt] < 0) {
            feld[PlzOrt] = feldVon(QLatin1StringView("PLZ"));
            feld[Ort] = feldVon(QLatin1StringView("Ort"));
        }
    }
    if (feld[Name] < 0) return out; // without a name column no row is a registration

    int letztesFeld = 0;
    for (int f : feld)
        letztesFeld = std::max(letztesFeld, f);
    std::vector<QStringView> felder(size_t(letztesFeld) + 1);

    QStringView zeile;
    while (naechsteZeile(zeile)) {
        // Only the fields up to the last one that any column reads are cut out.
        size_t n = 0;
        qsizetype anfang = 0;
        while (n < felder.size()) {
            const qsizetype semikolon = zeile.indexOf(QLatin1Char(';'), anfang);
            felder[n++] = zeile.mid(anfang, semikolon < 0 ? -1 : semikolon - anfang);
            if (semikolon < 0) break;
            anfang = semikolon + 1;
        }
        auto lesen = [&](int spalte) -> QString {
            const int f = feld[size_t(spalte)];
            return f >= 0 && size_t(f) < n ? wert(felder[size_t(f)]) : QString();
        };
        QString name = lesen(Name);
        if (name.isEmpty()) continue; // an empty line or a row without name: no registration
        Meldung m;
        m[Name] = std::move(name);
        for (int s = Vorname; s < Spalten; ++s)
            m[size_t(s)] = lesen(s);
        m[Jahrgang] = jahrgangLesen(m[Jahrgang]);
        if (stv) {
            const QString ort = lesen(Ort);
            if (!ort.isEmpty()) m[PlzOrt] = m[PlzOrt].isEmpty() ? ort : m[PlzOrt] + QLatin1Char(' ') + ort;
        }
        out.push_back(std::move(m));
    }
    return out;
}

std::vector<Meldung> ausCsvDatei(const QByteArray& bytes) {
    return ausCsv(text::decode(bytes));
}

QString jahrgangLesen(const QString& jahrgang) {
    const QString t = jahrgang.trimmed();
    // The groups of digits, as (start, length).
    struct Gruppe {
        qsizetype anfang, laenge;
    };
    std::vector<Gruppe> gruppen;
    for (qsizetype i = 0; i < t.size();) {
        if (!ziffer(t[i])) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < t.size() && ziffer(t[j]))
            ++j;
        gruppen.push_back({i, j - i});
        i = j;
    }
    // A year written in full: "1975", "12.05.1975", "1975-05-12", "05/12/1975".
    for (const Gruppe& g : gruppen)
        if (g.laenge == 4) return t.mid(g.anfang + 2, 2);
    // A date without separators: "19750512" (year first when it starts like a year) or "12051975".
    if (gruppen.size() == 1 && gruppen[0].laenge == 8) {
        const QString g = t.mid(gruppen[0].anfang, 8);
        const bool jahrVorn = g.startsWith(QLatin1StringView("19")) || g.startsWith(QLatin1StringView("20"));
        return jahrVorn ? g.mid(2, 2) : g.mid(6, 2);
    }
    // A short year alone ("75", "Jg. 75") or at the end of a day and month ("12.5.75").
    if (gruppen.size() == 1 && gruppen[0].laenge <= 2) return t.mid(gruppen[0].anfang, gruppen[0].laenge);
    if (gruppen.size() == 3 && gruppen[2].laenge == 2) return t.mid(gruppen[2].anfang, 2);
    return t.size() <= 2 ? t : t.right(2);
}

QString geschlechtLesen(const QString& geschlecht) {
    const QString t = geschlecht.trimmed();
    const QString k = t.toLower();
    static const QStringList frau = {
        QStringLiteral("w"),     QStringLiteral("weiblich"), QStringLiteral("frau"), QStringLiteral("frauen"),
        QStringLiteral("damen"), QStringLiteral("dame"),     QStringLiteral("f"),    QStringLiteral("female"),
    };
    static const QStringList mann = {
        QStringLiteral("m"),      QStringLiteral("männlich"), QStringLiteral("maennlich"),
        QStringLiteral("herr"),   QStringLiteral("herren"),   QStringLiteral("mann"),
        QStringLiteral("männer"), QStringLiteral("maenner"),  QStringLiteral("male"),
    };
    if (frau.contains(k)) return QStringLiteral("w");
    if (mann.contains(k)) return QStringLiteral("m");
    return t;
}

QString kategorieCode(const QString& kategorie) {
    const QString t = text::grossAZ(kategorie + QLatin1Char(' '));
    return t.left(t.indexOf(QLatin1Char(' '))).left(2);
}

} // namespace anmeldung
