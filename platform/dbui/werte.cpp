/*
 * Checks typed text against a table field, turns field values into display text and writes text
 * into a field. pruefeEingabe looks for characters that Windows-1252 lacks in text fields, then
 * applies the rule of the field's type and last the caller's own check. schreibeText reads
 * logicals and dates with the same parsers as the check, so both agree on what a text means. It
 * does not check numbers or text characters itself, so pruefeEingabe has to come first.
 */
#include "platform/dbui/werte.h"

#include "platform/dbui/dbui.h"
#include "platform/text/buchstaben.h"
#include "platform/text/cp1252.h"

#include <QDate>
#include <QRegularExpression>

namespace dbui {

namespace {

// The converter puts "?" for a character it lacks, so a real question mark has to pass before that
// comparison. Code points above 0xFFFF are refused first, as they would be cut when narrowed to
// one QChar.
bool speicherbar(char32_t c) {
    if (c > 0xFFFF) return false;
    if (c == U'?') return true;
    const QChar q(static_cast<char16_t>(c));
    if (q.isSurrogate()) return false;
    return text::toCp1252(QString(q)) != "?";
}

QString zeichenText(char32_t c) {
    return QString::fromUcs4(&c, 1);
}

// The words stand in capitals because wahrheitswert compares the upper-cased input with them.
const QStringList& wahrWorte() {
    static const QStringList w = {QStringLiteral("WAHR"), QStringLiteral("W"),   QStringLiteral("TRUE"),
                                  QStringLiteral("T"),    QStringLiteral("JA"),  QStringLiteral("J"),
                                  QStringLiteral("Y"),    QStringLiteral("YES"), QStringLiteral("1")};
    return w;
}
const QStringList& falschWorte() {
    static const QStringList w = {QStringLiteral("FALSCH"), QStringLiteral("F"), QStringLiteral("FALSE"),
                                  QStringLiteral("NEIN"),   QStringLiteral("N"), QStringLiteral("NO"),
                                  QStringLiteral("0")};
    return w;
}

// Trailing blanks are not stored in a text field.
QString ohneEndblanks(const QString& s) {
    // Only blanks at the end go; leading blanks and tabs stay and count towards the length.
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

// Returns an empty text when the number fits, else the message. The digits are counted as text, so
// no rounding can hide a surplus decimal place.
QString pruefeZahl(const tbl::FieldDef& def, const QString& roh) {
    const QString s = roh.trimmed();
    if (s.isEmpty()) return {};
    // Point and comma both separate decimals, and either side may be empty: ",5" and "5." match. A
    // lone sign or separator matches too, hence the extra test that at least one group has digits.
    static const QRegularExpression form(QStringLiteral("^([+-]?)(\\d*)(?:[.,](\\d*))?$"));
    const auto m = form.match(s);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty())) {
        if (def.decimals == 0)
            return QStringLiteral("«%1» ist keine ganze Zahl: im Feld %2 sind nur Ziffern erlaubt.")
                .arg(s, def.name);
        return QStringLiteral(
                   "«%1» ist keine Zahl: im Feld %2 sind nur Ziffern und ein Dezimalpunkt erlaubt.")
            .arg(s, def.name);
    }
    // Zeros at the end need no place: "1,50" fits a field with one decimal, and "3,00" passes as a
    // whole number.
    QString nachkomma = m.captured(3);
    while (nachkomma.endsWith(QLatin1Char('0')))
        nachkomma.chop(1);
    if (def.decimals == 0 && !nachkomma.isEmpty())
        return QStringLiteral("«%1» ist keine ganze Zahl: das Feld %2 nimmt keine Dezimalstellen auf.")
            .arg(s, def.name);
    if (nachkomma.size() > def.decimals)
        return QStringLiteral("«%1» hat zu viele Dezimalstellen: das Feld %2 nimmt höchstens %3 auf.")
            .arg(s, def.name, QString::number(def.decimals));
    // Leading zeros do not count either: "007" takes one place. For ",5" a zero is added, as the
    // whole part takes at least one place.
    QString ganz = m.captured(2);
    while (ganz.size() > 1 && ganz.startsWith(QLatin1Char('0')))
        ganz.remove(0, 1);
    if (ganz.isEmpty()) ganz = QStringLiteral("0");
    // A minus takes a place only if the number is not zero: "-0,00" has none, "-0,5" has one.
    const bool negativ =
        m.captured(1) == QLatin1String("-") && (ganz != QLatin1String("0") || !nachkomma.isEmpty());
    // The separator and all decimals of the field count even if they were not typed. With length 6
    // and 2 decimals, "123,4" takes 3 + 3 = 6 and fits; "-123,4" takes 7 and is refused.
    const int breite = int(ganz.size()) + (negativ ? 1 : 0) + (def.decimals > 0 ? 1 + def.decimals : 0);
    if (breite > def.length) {
        const int stellen = def.length - (def.decimals > 0 ? 1 + def.decimals : 0);
        return QStringLiteral(
                   "Die Zahl %1 ist zu gross für das Feld %2 (höchstens %3 Stellen vor dem Komma).")
            .arg(s, def.name, QString::number(stellen));
    }
    return {};
}

// Gives no value for an unknown word and also for an empty text, so callers handle empty input
// first.
std::optional<bool> wahrheitswert(const QString& text) {
    const QString s = text.trimmed().toUpper();
    if (wahrWorte().contains(s)) return true;
    if (falschWorte().contains(s)) return false;
    return std::nullopt;
}

// The first form that yields a valid date wins: "05.03.2024", "5.3.2024", "2024-03-05" and
// "20240305" all give 5 March 2024. If none fits, the result is an invalid date.
QDate datum(const QString& text) {
    const QString s = text.trimmed();
    QDate d = QDate::fromString(s, QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid()) d = QDate::fromString(s, QStringLiteral("d.M.yyyy"));
    if (!d.isValid()) d = QDate::fromString(s, Qt::ISODate);
    if (!d.isValid()) d = QDate::fromString(s, QStringLiteral("yyyyMMdd"));
    return d;
}

// What the field can hold, text characters aside.
QString pruefeForm(const tbl::FieldDef& def, const QString& text) {
    switch (def.type) {
    case tbl::FieldType::Character: {
        const QString s = ohneEndblanks(text);
        if (s.size() > def.length)
            return QStringLiteral("Der Text «%1» ist zu lang: das Feld %2 fasst höchstens %3 Zeichen, "
                                  "eingegeben sind %4.")
                .arg(s, def.name, QString::number(def.length), QString::number(s.size()));
        return {};
    }
    case tbl::FieldType::Numeric:
    case tbl::FieldType::Float:
        return pruefeZahl(def, text);
    case tbl::FieldType::Logical:
        // The optional is tested for holding a value, not for being true, so "Nein" passes as
        // well.
        if (text.trimmed().isEmpty() || wahrheitswert(text)) return {};
        return QStringLiteral("«%1» ist kein Wahrheitswert: bitte «Wahr» oder «Falsch» eingeben.")
            .arg(text.trimmed());
    case tbl::FieldType::Date:
        if (text.trimmed().isEmpty() || datum(text).isValid()) return {};
        return QStringLiteral("«%1» ist kein gültiges Datum: bitte als TT.MM.JJJJ eingeben.")
            .arg(text.trimmed());
    case tbl::FieldType::Memo:
        return {};
    }
    return {};
}

// Only these types get the character check; in the others a foreign character already fails the
// form check.
bool istText(const tbl::FieldDef& def) {
    return def.type == tbl::FieldType::Character || def.type == tbl::FieldType::Memo;
}

} // namespace

// Walks whole code points, so a character made of a surrogate pair is reported once and not as two
// halves.
QString fehlendeZeichen(const QString& text) {
    QString out;
    QList<char32_t> gesehen;
    for (char32_t c : text.toUcs4())
        if (!speicherbar(c) && !gesehen.contains(c)) {
            gesehen.append(c);
            out += zeichenText(c);
        }
    return out;
}

QString ohneAkzente(const QString& text) {
    return text::fuerCp1252(text);
}

Pruefung pruefeEingabe(const tbl::FieldDef& def, const QString& text, const Pruefer& pruefer) {
    Pruefung p;
    // The caller's check runs only on text that already has the right form, so it need not repeat
    // those rules.
    const auto volle = [&](const QString& t) {
        QString m = pruefeForm(def, t);
        if (m.isEmpty() && pruefer) m = pruefer(t);
        return m;
    };
    const QString fehlend = istText(def) ? fehlendeZeichen(text) : QString();
    // With no missing character there is nothing to suggest: meldung and grund are the same and
    // vorschlag stays empty.
    if (fehlend.isEmpty()) {
        p.meldung = volle(text);
        p.grund = p.meldung;
        return p;
    }
    QStringList zeichen;
    for (char32_t c : fehlend.toUcs4())
        zeichen << QStringLiteral("«%1»").arg(zeichenText(c));
    p.grund = zeichen.size() == 1
                  ? QStringLiteral("Das Zeichen %1 kann im Feld %2 nicht gespeichert werden.")
                        .arg(zeichen[0], def.name)
                  : QStringLiteral("Die Zeichen %1 können im Feld %2 nicht gespeichert werden.")
                        .arg(zeichen.join(QStringLiteral(", ")), def.name);
    const QString ersatzText = ohneAkzente(text);
    // A replacement that is blank is not offered, since accepting it would empty the field. It
    // must also pass the form and the caller's check, which have not run on this path yet.
    if (!ohneEndblanks(ersatzText).trimmed().isEmpty() && volle(ersatzText).isEmpty()) {
        p.vorschlag = ersatzText;
        p.meldung =
            p.grund +
            QStringLiteral("\rSoll stattdessen «%1» gespeichert werden?").arg(ohneEndblanks(ersatzText));
    } else {
        // Without a suggestion the message carries no question, so a filled vorschlag tells the
        // caller that there is something to ask.
        p.meldung = p.grund;
    }
    return p;
}

// The message may end in the question about a replacement, but the replacement itself is not
// handed out here.
QString pruefeWert(const tbl::FieldDef& def, const QString& text) {
    return pruefeEingabe(def, text).meldung;
}

QString anzeigeText(const tbl::FieldDef& def, const QVariant& value) {
    if (!value.isValid() || value.isNull()) return {};
    switch (def.type) {
    case tbl::FieldType::Numeric:
    case tbl::FieldType::Float:
        // Whole numbers skip the conversion to double, which would lose digits beyond 2^53.
        if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
            return QString::number(value.toLongLong());
        // The fewest digits that read back as the same double, without an exponent and with a
        // point: 0.1 shows as "0.1".
        return QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    case tbl::FieldType::Logical:
        // wahrheitswert reads both words back, as datum does the date form below, so a shown value
        // can be entered again unchanged.
        return value.toBool() ? QStringLiteral("Wahr") : QStringLiteral("Falsch");
    case tbl::FieldType::Date:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    default:
        return value.toString();
    }
}

void schreibeText(tbl::Field& field, const QString& text) {
    const tbl::FieldDef& def = field.def();
    switch (def.type) {
    case tbl::FieldType::Logical: {
        if (text.trimmed().isEmpty()) {
            field.clear();
            return;
        }
        const auto w = wahrheitswert(text);
        // The same parser decides in pruefeForm, and the text is not empty here, so the exception
        // always has a message.
        if (!w) throw tbl::TableError(pruefeForm(def, text));
        field.setAsBoolean(*w);
        return;
    }
    case tbl::FieldType::Date: {
        if (text.trimmed().isEmpty()) {
            field.clear();
            return;
        }
        const QDate d = datum(text);
        if (!d.isValid()) throw tbl::TableError(pruefeForm(def, text));
        field.setValue(d);
        return;
    }
    case tbl::FieldType::Numeric:
    case tbl::FieldType::Float:
        // Passed on without a check of form or width; a decimal comma goes to the field as typed.
        field.setAsString(text.trimmed());
        return;
    case tbl::FieldType::Character:
        field.setAsString(ohneEndblanks(text));
        return;
    case tbl::FieldType::Memo:
        // Unlike a character field, a memo keeps its blanks at the end.
        field.setAsString(text);
        return;
    }
}

} // namespace dbui
