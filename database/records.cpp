/*
 * Defines the field layouts and index tags of the category and participant tables and the small
 * rules that go with them. leereTabellenAnlegen passes the lists to the table engine for a new
 * pair of files, while the index check and rebuild of the participant table read the same tag
 * list. A repair takes the fields from the damaged table instead, so a changed layout here does
 * not reach a repaired file. The rules work on a text or on the current record of the table passed
 * in and keep no state of their own.
 */
#include "database/records.h"

#include <QDir>

namespace records {

using tbl::FieldDef;
using tbl::FieldType;

// The text is not parsed as a time, and the two words match only in their exact letter case: "
// aufgegeben " gets no rank, but "Aufgegeben" would.
bool laufzeitMitRang(const QString& laufzeit) {
    const QString t = laufzeit.trimmed();
    return !t.isEmpty() && t != LaufzeitKeineZeit && t != LaufzeitAufgegeben;
}

bool kategorieHatCode(tbl::Table& kategorien) {
    return kategorien.field(QStringLiteral("CODE")).asString() > QLatin1String(" ");
}

void KategorieZeileAbschliessen(tbl::Table& kategorien) {
    const tbl::State s = kategorien.state();
    // Returning here keeps CODE from being read when the table is closed or has nothing pending,
    // so callers need not check first.
    if (!kategorien.isOpen() || (s != tbl::State::Edit && s != tbl::State::Insert)) return;
    if (kategorieHatCode(kategorien))
        kategorien.post();
    else
        kategorien.cancel();
}

// CODE and the participants' KATEGORIE are both two characters wide; widening only one would cut
// off or never match longer codes.
std::vector<FieldDef> kategorienFelder() {
    return {
        {QStringLiteral("CODE"), FieldType::Character, 2, 0},
        {QStringLiteral("SEX"), FieldType::Character, 1, 0},
        {QStringLiteral("KATEGORIE"), FieldType::Character, 50, 0},
        {QStringLiteral("DRUCKEN"), FieldType::Logical, 1, 0},
        {QStringLiteral("LAUFZEIT"), FieldType::Logical, 1, 0},
        {QStringLiteral("STARTZEIT"), FieldType::Character, 12, 0},
        {QStringLiteral("STARTGELD"), FieldType::Numeric, 6, 0},
    };
}

// The tag expressions in teilnehmerTags name these fields, so renaming one means changing both
// lists. LAUFWERT needs 19 places for one digit, the point and 17 decimals, which leaves one of
// its 20.
std::vector<FieldDef> teilnehmerFelder() {
    return {
        {QStringLiteral("NAME"), FieldType::Character, 25, 0},
        {QStringLiteral("VORNAME"), FieldType::Character, 25, 0},
        {QStringLiteral("JAHRGANG"), FieldType::Character, 2, 0},
        {QStringLiteral("SEX"), FieldType::Character, 1, 0},
        {QStringLiteral("KATEGORIE"), FieldType::Character, 2, 0},
        {QStringLiteral("STARTNUM"), FieldType::Numeric, 10, 0},
        {QStringLiteral("VEREIN"), FieldType::Character, 25, 0},
        {QStringLiteral("STRASSE"), FieldType::Character, 25, 0},
        {QStringLiteral("PLZ_ORT"), FieldType::Character, 50, 0},
        {QStringLiteral("EMAIL"), FieldType::Character, 50, 0},
        {QStringLiteral("RANGLISTE"), FieldType::Logical, 1, 0},
        {QStringLiteral("LISTNAME"), FieldType::Character, 50, 0},
        {QStringLiteral("BEZAHLT"), FieldType::Logical, 1, 0},
        {QStringLiteral("STARTGELD"), FieldType::Numeric, 6, 0},
        {QStringLiteral("STARTZEIT"), FieldType::Character, 12, 0},
        {QStringLiteral("ZIELZEIT"), FieldType::Character, 12, 0},
        {QStringLiteral("LAUFZEIT"), FieldType::Character, 12, 0},
        // A day fraction below 1 with 17 decimals keeps the double's ordering and every run-time
        // text computed from it.
        {QStringLiteral("LAUFWERT"), FieldType::Float, 20, 17},
        {QStringLiteral("MEMO1"), FieldType::Memo, 10, 0},
    };
}

// TagsNeuAufbauen deletes only tags named here, so renaming an entry leaves the old tag in
// existing files. IndexeNeuAufbauen selects LISTNAME by name afterwards, so that entry has to
// stay.
std::vector<tbl::TagDef> teilnehmerTags() {
    return {
        {QStringLiteral("LISTNAME"), QStringLiteral("LISTNAME")},
        {QStringLiteral("NAME"), QStringLiteral("NAME+VORNAME")},
        {QStringLiteral("STARTNUM"), QStringLiteral("STARTNUM")},
        {QStringLiteral("VEREIN"), QStringLiteral("VEREIN+NAME+VORNAME")},
        {QStringLiteral("LAUFWERT"), QStringLiteral("LAUFWERT")},
    };
}

void leereTabellenAnlegen(const QString& dir) {
    tbl::createTable(QDir(dir).filePath(KategorienDatei), kategorienFelder());
    // When this second call throws, the category table made before it stays in dir.
    tbl::createTable(QDir(dir).filePath(TeilnehmerDatei), teilnehmerFelder(), teilnehmerTags());
}

} // namespace records
