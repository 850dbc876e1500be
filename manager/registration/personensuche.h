#pragma once
// The person search of the registration review: the first participant, in the participant table's
// current order and filter, whose LISTNAME begins with a text (and whose JAHRGANG begins with
// another), letter case ignored, as the table's own locate with a partial, case-blind key finds it.
//
// The table's locate finds a case-blind text through a tag, but a search by name and year of birth
// has none. A review of a thousand registrations against a hundred thousand participants runs three
// searches per registration, so this keeps the LISTNAME and JAHRGANG of every visible participant in lower
// case, sorted, and answers by binary search. It follows the table's signals: a posted record is taken in
// again when its name or year changed, a deleted one taken out; an open, close, filter or index change
// (dataReset) rebuilds it when it is next needed. When more than one participant qualifies, the table
// says which row comes first (Table::rowOf).
#include "platform/table/table.h"

#include <QObject>
#include <QString>

#include <vector>

class Personensuche final : public QObject {
    Q_OBJECT
public:
    explicit Personensuche(tbl::Table* teilnehmer, QObject* parent = nullptr);

    // Settles a pending record first, as a locate does. Returns 0 when no participant qualifies.
    // The texts are compared as the table stores them: callers pass text that Windows-1252 holds.
    tbl::Bookmark suchen(const QString& listnameAnfang, const QString& jahrgangAnfang = QString());

    // The review's three searches, each from the start of the current order, the first that finds
    // deciding: name, first name and year of birth; name and first name; name alone.
    tbl::Bookmark meldungSuchen(const QString& name, const QString& vorname, const QString& jahrgang);

    // Drops everything; the next search reads the table again.
    void verwerfen();

    // A text as the table's case-blind locate compares it: letter case aside (the table folds
    // Windows-1252 case; on text the code page holds, Unicode's lower case is the same mapping),
    // trailing blanks not counted.
    static QString falten(const QString& s);

private:
    struct Eintrag {
        QString name; // LISTNAME, lower case, without trailing blanks
        QString jahrgang;
        tbl::Bookmark b;
    };
    void aufbauen();
    std::vector<Eintrag>::iterator finden(tbl::Bookmark b); // end() when b has no entry
    void aufnehmen(tbl::Bookmark b);
    void entfernen(tbl::Bookmark b);
    static bool kleiner(const Eintrag& a, const Eintrag& b);

    tbl::Table* m_t;
    int m_feldName = -1;
    int m_feldJahrgang = -1;
    bool m_gueltig = false;
    std::vector<Eintrag> m_eintraege; // sorted by name, then bookmark
    std::vector<QString> m_nameVon;   // by bookmark, to find a record's entry when it changes
};
