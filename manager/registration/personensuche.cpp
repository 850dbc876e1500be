#include "manager/registration/personensuche.h"

#include <algorithm>

QString Personensuche::falten(const QString& s) {
    QString t = s.toLower();
    qsizetype n = t.size();
    while (n > 0 && t[n - 1] == QLatin1Char(' '))
        --n;
    t.truncate(n);
    return t;
}

Personensuche::Personensuche(tbl::Table* teilnehmer, QObject* parent) : QObject(parent), m_t(teilnehmer) {
    connect(m_t, &tbl::Table::dataReset, this, [this] { verwerfen(); });
    connect(m_t, &tbl::Table::recordDeleted, this, [this](tbl::Bookmark b) {
        if (m_gueltig) entfernen(b);
    });
    connect(m_t, &tbl::Table::recordPosted, this, [this](tbl::Bookmark b, bool eingefuegt) {
        if (!m_gueltig) return;
        if (m_t->filtered()) {
            verwerfen(); // whether the record still passes the filter is the table's to say
            return;
        }
        // A bulk command (numbers, times) saves every participant without touching a name: their
        // entries stay where they are, and taking one out and in again would move the whole list
        // behind it twice per record.
        if (!eingefuegt && b < m_nameVon.size()) {
            const auto it = finden(b);
            if (it != m_eintraege.end() && it->name == falten(m_t->recordValue(b, m_feldName).toString()) &&
                it->jahrgang == falten(m_t->recordValue(b, m_feldJahrgang).toString()))
                return;
        }
        entfernen(b);
        aufnehmen(b);
    });
}

void Personensuche::verwerfen() {
    m_gueltig = false;
    m_eintraege = {};
    m_nameVon = {};
}

bool Personensuche::kleiner(const Eintrag& a, const Eintrag& b) {
    const int c = QString::compare(a.name, b.name);
    return c < 0 || (c == 0 && a.b < b.b);
}

void Personensuche::aufbauen() {
    verwerfen();
    m_feldName = m_t->fieldIndex(QStringLiteral("LISTNAME"));
    m_feldJahrgang = m_t->fieldIndex(QStringLiteral("JAHRGANG"));
    if (m_feldName < 0 || m_feldJahrgang < 0)
        throw tbl::TableError(QStringLiteral("Die Teilnehmertabelle hat kein Feld LISTNAME oder JAHRGANG."));
    const std::vector<tbl::Bookmark> sichtbar = m_t->visibleRecords();
    m_nameVon.resize(size_t(m_t->physicalRecordCount()) + 1);
    m_eintraege.reserve(sichtbar.size());
    for (tbl::Bookmark b : sichtbar) {
        Eintrag e{falten(m_t->recordValue(b, m_feldName).toString()),
                  falten(m_t->recordValue(b, m_feldJahrgang).toString()), b};
        m_nameVon[b] = e.name;
        m_eintraege.push_back(std::move(e));
    }
    std::sort(m_eintraege.begin(), m_eintraege.end(), kleiner);
    m_gueltig = true;
}

std::vector<Personensuche::Eintrag>::iterator Personensuche::finden(tbl::Bookmark b) {
    if (b >= m_nameVon.size()) return m_eintraege.end();
    const Eintrag schluessel{m_nameVon[b], QString(), b};
    const auto it = std::lower_bound(m_eintraege.begin(), m_eintraege.end(), schluessel, kleiner);
    return it != m_eintraege.end() && it->b == b ? it : m_eintraege.end();
}

void Personensuche::entfernen(tbl::Bookmark b) {
    const auto it = finden(b);
    if (it != m_eintraege.end()) m_eintraege.erase(it);
}

void Personensuche::aufnehmen(tbl::Bookmark b) {
    if (m_t->isDeleted(b)) return;
    Eintrag e{falten(m_t->recordValue(b, m_feldName).toString()),
              falten(m_t->recordValue(b, m_feldJahrgang).toString()), b};
    if (b >= m_nameVon.size()) m_nameVon.resize(size_t(b) + 1);
    m_nameVon[b] = e.name;
    m_eintraege.insert(std::upper_bound(m_eintraege.begin(), m_eintraege.end(), e, kleiner), std::move(e));
}

tbl::Bookmark Personensuche::suchen(const QString& listnameAnfang, const QString& jahrgangAnfang) {
    m_t->checkBrowseMode(); // a pending record is settled first, as before a locate
    if (!m_gueltig) aufbauen();
    const QString anfang = listnameAnfang.toLower();
    const QString jahrgang = jahrgangAnfang.toLower();
    // Every name that begins with anfang sorts at or after anfang itself, and they stand together.
    const Eintrag schluessel{anfang, QString(), 0};
    tbl::Bookmark gefunden = 0;
    int gefundenZeile = -1;
    for (auto it = std::lower_bound(m_eintraege.begin(), m_eintraege.end(), schluessel, kleiner);
         it != m_eintraege.end() && it->name.startsWith(anfang); ++it) {
        if (!it->jahrgang.startsWith(jahrgang)) continue;
        if (gefunden == 0) {
            gefunden = it->b;
            continue;
        }
        // A second candidate: which comes first is the current order's to say, each row found
        // in O(log n) (a list of every row would be read again after every post).
        if (gefundenZeile < 0) gefundenZeile = m_t->rowOf(gefunden);
        const int zeile = m_t->rowOf(it->b);
        if (zeile >= 0 && (gefundenZeile < 0 || zeile < gefundenZeile)) {
            gefunden = it->b;
            gefundenZeile = zeile;
        }
    }
    return gefunden;
}

tbl::Bookmark Personensuche::meldungSuchen(const QString& name, const QString& vorname,
                                           const QString& jahrgang) {
    const QString nameVorname = name + QLatin1Char(' ') + vorname;
    tbl::Bookmark b = suchen(nameVorname, jahrgang);
    if (b == 0) b = suchen(nameVorname);
    if (b == 0) b = suchen(name);
    return b;
}
