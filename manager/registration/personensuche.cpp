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
        if (!m_gueltig) return;
        entfernen(b);
        m_positionenGueltig = false;
    });
    connect(m_t, &tbl::Table::recordPosted, this, [this](tbl::Bookmark b, bool) {
        if (!m_gueltig) return;
        if (m_t->filtered()) {
            verwerfen(); // whether the record still passes the filter is the table's to say
            return;
        }
        entfernen(b);
        aufnehmen(b);
        m_positionenGueltig = false;
    });
}

void Personensuche::verwerfen() {
    m_gueltig = false;
    m_positionenGueltig = false;
    m_eintraege.clear();
    m_nameVon.clear();
    m_position.clear();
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

void Personensuche::entfernen(tbl::Bookmark b) {
    if (b >= m_nameVon.size()) return;
    const Eintrag schluessel{m_nameVon[b], QString(), b};
    const auto it = std::lower_bound(m_eintraege.begin(), m_eintraege.end(), schluessel, kleiner);
    if (it != m_eintraege.end() && it->b == b) m_eintraege.erase(it);
}

void Personensuche::aufnehmen(tbl::Bookmark b) {
    if (m_t->isDeleted(b)) return;
    Eintrag e{falten(m_t->recordValue(b, m_feldName).toString()),
              falten(m_t->recordValue(b, m_feldJahrgang).toString()), b};
    if (b >= m_nameVon.size()) m_nameVon.resize(size_t(b) + 1);
    m_nameVon[b] = e.name;
    m_eintraege.insert(std::upper_bound(m_eintraege.begin(), m_eintraege.end(), e, kleiner), std::move(e));
}

void Personensuche::positionenLesen() {
    const std::vector<tbl::Bookmark> sichtbar = m_t->visibleRecords();
    m_position.assign(size_t(m_t->physicalRecordCount()) + 1, 0);
    for (size_t i = 0; i < sichtbar.size(); ++i)
        m_position[sichtbar[i]] = quint32(i + 1);
    m_positionenGueltig = true;
}

tbl::Bookmark Personensuche::suchen(const QString& listnameAnfang, const QString& jahrgangAnfang) {
    m_t->checkBrowseMode(); // a pending record is settled first, as before a locate
    if (!m_gueltig) aufbauen();
    const QString anfang = listnameAnfang.toLower();
    const QString jahrgang = jahrgangAnfang.toLower();
    // Every name that begins with anfang sorts at or after anfang itself, and they stand together.
    const Eintrag schluessel{anfang, QString(), 0};
    tbl::Bookmark gefunden = 0;
    quint32 gefundenPos = 0;
    for (auto it = std::lower_bound(m_eintraege.begin(), m_eintraege.end(), schluessel, kleiner);
         it != m_eintraege.end() && it->name.startsWith(anfang); ++it) {
        if (!it->jahrgang.startsWith(jahrgang)) continue;
        if (gefunden == 0) {
            gefunden = it->b;
            continue;
        }
        // A second candidate: which comes first is the current order's to say.
        if (!m_positionenGueltig) positionenLesen();
        if (gefundenPos == 0) gefundenPos = m_position[gefunden];
        const quint32 p = it->b < m_position.size() ? m_position[it->b] : 0;
        if (p != 0 && p < gefundenPos) {
            gefunden = it->b;
            gefundenPos = p;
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
