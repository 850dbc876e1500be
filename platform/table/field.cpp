// Field values: the bytes of a record (or of the edit buffer) read as values, and the Field handle
// that reads and assigns them. Assigning writes only the buffer; posting.cpp writes the record.
#include "platform/table/table_impl.h"

#include <QDate>

#include <cmath>

namespace tbl {

// For the edit buffer, a memo text assigned but not yet posted takes precedence over the block
// reference in the record. For other bytes, or a memo field not assigned since, the reference is
// decoded and the text read from the memo file.
QByteArray Table::Impl::memoBytes(const char* data, int f) const {
    // The edit buffer is recognised by its address, so data must be the start of edit.buf itself.
    // A copy of those bytes would show the stored text instead of the pending one.
    if (data == edit.buf.constData() && (state == State::Edit || state == State::Insert)) {
        auto it = edit.memoEdits.find(f);
        if (it != edit.memoEdits.end()) return it->second;
    }
    const char* field = data + layout.infos[size_t(f)].offset;
    const int length = layout.infos[size_t(f)].length;
    bool bad = false;
    const quint32 ref = memoRef(field, length, &bad);
    // A damaged block number is no empty memo: its text is lost, and the repair must count it.
    if (bad)
        damaged(QStringLiteral("der Verweis \"%1\" des Memofelds %2 ist keine Blocknummer.")
                    .arg(QString::fromLatin1(field, length).trimmed(), layout.defs[size_t(f)].name));
    if (ref == 0) return {};
    return memo.read(ref);
}

// A null data pointer, meaning no record, counts as null for each field type. A number counts as
// null only when parseNumber reports Null; an unreadable one is not null here, and value() throws
// for it.
bool Table::Impl::isNull(const char* data, int f) const {
    if (!data) return true;
    const FieldDef& def = layout.defs[size_t(f)];
    const FieldInfo& fi = layout.infos[size_t(f)];
    const char* p = data + fi.offset;
    switch (def.type) {
    case FieldType::Character:
        // A character field has no null state: one full of blanks is an empty text.
        return false;
    case FieldType::Numeric:
    case FieldType::Float: {
        double v = 0;
        return parseNumber(p, fi.length, v) == Num::Null;
    }
    case FieldType::Date:
        // Only blanks make a date null here. Whether other content forms a real date is decided in
        // value().
        return trimmedLength(p, fi.length) == 0;
    case FieldType::Logical:
        // Any byte outside T, Y, F and N in either case means that no value was set, for instance
        // a blank or a question mark.
        return !(p[0] == 'T' || p[0] == 't' || p[0] == 'Y' || p[0] == 'y' || p[0] == 'F' || p[0] == 'f' ||
                 p[0] == 'N' || p[0] == 'n');
    case FieldType::Memo:
        return memoBytes(data, f).isEmpty();
    }
    return true;
}

// Turns the raw bytes of one field into a typed value; an invalid QVariant stands for "no value".
// Of the field contents judged here, only an unreadable number throws, so that it cannot pass for
// an empty field.
QVariant Table::Impl::value(const char* data, int f) const {
    if (!data) return {};
    const FieldDef& def = layout.defs[size_t(f)];
    const FieldInfo& fi = layout.infos[size_t(f)];
    const char* p = data + fi.offset;
    switch (def.type) {
    case FieldType::Character:
        // fromRawData wraps the record's bytes without copying them, so the temporary must not
        // outlive data. The blanks that pad the field are cut off first.
        return layout.decodeText(QByteArray::fromRawData(p, trimmedLength(p, fi.length)));
    case FieldType::Numeric:
    case FieldType::Float: {
        double v = 0;
        switch (parseNumber(p, fi.length, v)) {
        case Num::Null:
            return {};
        case Num::Bad:
            throw TableError(QStringLiteral("'%1' ist kein gültiger Zahlenwert im Feld %2.")
                                 .arg(QString::fromLatin1(p, fi.length).trimmed(), def.name));
        case Num::Ok:
            break;
        }
        // Whole numbers of a field without decimals come back as LongLong, others as double. The
        // bound lies below 2^53 (about 9.007e15), up to which a double holds each integer exactly.
        // So "42" gives the integer 42 with 0 decimals, but the double 42.0 with 2 decimals.
        // asString() and asInteger() branch on this type.
        if (def.decimals == 0 && std::fabs(v) < 9.0e15 && v == std::floor(v)) return QVariant(qlonglong(v));
        return QVariant(v);
    }
    case FieldType::Logical:
        if (p[0] == 'T' || p[0] == 't' || p[0] == 'Y' || p[0] == 'y') return QVariant(true);
        if (p[0] == 'F' || p[0] == 'f' || p[0] == 'N' || p[0] == 'n') return QVariant(false);
        return {};
    case FieldType::Date: {
        const QDate d = QDate::fromString(QString::fromLatin1(p, fi.length), QStringLiteral("yyyyMMdd"));
        // Text that is no calendar date, blanks included, gives an invalid QVariant and no
        // exception.
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case FieldType::Memo: {
        const QByteArray m = memoBytes(data, f);
        if (m.isEmpty()) return {};
        return layout.decodeText(m);
    }
    }
    return {};
}

// ============================================================================================
// Field

Field::Field(Table* table, QString name) : m_table(table), m_name(std::move(name)) {}

const FieldDef& Field::def() const {
    if (!m_table) throw TableError(QStringLiteral("Das Feldobjekt ist an keine Tabelle gebunden."));
    return m_table->fieldDefs()[size_t(index())];
}

// Finds the field's position by name and keeps it together with the table's generation. While the
// generation stays the same the kept position is returned; once it differs, requireField() looks
// the name up again, so a handle does not go on using a position from another generation.
int Field::index() const {
    if (!m_table) throw TableError(QStringLiteral("Das Feldobjekt ist an keine Tabelle gebunden."));
    const auto& d = m_table->d;
    if (m_generation == d->generation && m_index >= 0) return m_index;
    m_index = d->requireField(m_name);
    m_generation = d->generation;
    return m_index;
}

bool Field::isNull() const {
    const int i = index();
    auto& d = m_table->d;
    d->requireOpen();
    // A null pointer from currentData() is allowed: Impl::isNull() reports true for it, and
    // Impl::value() returns an invalid QVariant.
    return d->isNull(d->currentData(), i);
}

QVariant Field::value() const {
    const int i = index();
    auto& d = m_table->d;
    d->requireOpen();
    return d->value(d->currentData(), i);
}

// Gives the display form, with an empty string for "no value". The forms for dates and logicals
// can be given back to setAsString(): 5 March 2024 reads "05.03.2024", and "True" is accepted in
// any case.
QString Field::asString() const {
    const QVariant v = value();
    if (!v.isValid()) return {};
    switch (def().type) {
    case FieldType::Numeric:
    case FieldType::Float:
        return v.typeId() == QMetaType::LongLong ? QString::number(v.toLongLong())
                                                 : shortestNumber(v.toDouble());
    case FieldType::Logical:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Date:
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    default:
        return v.toString();
    }
}

qint64 Field::asInteger() const {
    const QVariant v = value();
    if (!v.isValid()) return 0;
    switch (def().type) {
    case FieldType::Numeric:
    case FieldType::Float:
        // llround rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
        return v.typeId() == QMetaType::LongLong ? v.toLongLong() : qint64(std::llround(v.toDouble()));
    case FieldType::Logical:
        return v.toBool() ? 1 : 0;
    default: {
        // Text has to be a whole number once trimmed: " 12 " gives 12, "12.5" throws, and blank
        // text gives 0 as a missing value does.
        const QString s = v.toString().trimmed();
        if (s.isEmpty()) return 0;
        bool ok = false;
        const qint64 n = s.toLongLong(&ok);
        if (!ok) throw TableError(QStringLiteral("'%1' ist kein gültiger Integerwert.").arg(s));
        return n;
    }
    }
}

double Field::asFloat() const {
    const QVariant v = value();
    if (!v.isValid()) return 0;
    switch (def().type) {
    case FieldType::Numeric:
    case FieldType::Float:
        return v.toDouble();
    case FieldType::Logical:
        return v.toBool() ? 1 : 0;
    default: {
        const QByteArray s = v.toString().toLatin1();
        double x = 0;
        // Text goes through the same parser as numeric fields, so both follow one notation. Blank
        // text gives 0.
        const Num n = parseNumber(s.constData(), int(s.size()), x);
        if (n == Num::Null) return 0;
        if (n == Num::Bad)
            throw TableError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert.").arg(v.toString()));
        return x;
    }
    }
}

// A missing value and blank text are false, and a number is true when it is not 0. Text outside
// the accepted words throws, so a typing error is not silently read as false.
bool Field::asBoolean() const {
    const QVariant v = value();
    if (!v.isValid()) return false;
    switch (def().type) {
    case FieldType::Logical:
        return v.toBool();
    case FieldType::Numeric:
    case FieldType::Float:
        return v.toDouble() != 0;
    default: {
        const QString s = v.toString().trimmed().toUpper();
        if (s.isEmpty()) return false;
        if (s == QLatin1String("T") || s == QLatin1String("TRUE") || s == QLatin1String("Y") ||
            s == QLatin1String("J"))
            return true;
        if (s == QLatin1String("F") || s == QLatin1String("FALSE") || s == QLatin1String("N")) return false;
        throw TableError(QStringLiteral("'%1' ist kein gültiger logischer Wert.").arg(v.toString()));
    }
    }
}

// Converts text to the field's own type and stores it in the edit buffer. For numbers, logicals
// and dates the text is checked before anything is written, so a refused value leaves the field's
// bytes as they were, and blank text clears the field.
void Field::setAsString(const QString& v) {
    const int i = index();
    auto& d = m_table->d;
    const FieldDef& fd = d->layout.defs[size_t(i)];
    switch (fd.type) {
    case FieldType::Character: {
        char* p = d->fieldBuf(i);
        const int w = d->layout.infos[size_t(i)].length;
        const QByteArray b = d->layout.encodeText(v);
        // Text longer than the field is cut without an error, and shorter text is padded with
        // blanks so nothing of the old value remains. With a width of 4, "ABCDE" is stored as
        // "ABCD" and "AB" as "AB" plus two blanks. The width counts encoded bytes.
        const int n = std::min(int(b.size()), w);
        std::memcpy(p, b.constData(), size_t(n));
        std::memset(p + n, ' ', size_t(w - n));
        d->changed(i);
        return;
    }
    case FieldType::Numeric:
    case FieldType::Float: {
        const QByteArray s = v.toLatin1();
        double x = 0;
        const Num n = parseNumber(s.constData(), int(s.size()), x);
        if (n == Num::Null) {
            clear();
            return;
        }
        if (n == Num::Bad)
            throw TableError(
                QStringLiteral("'%1' ist kein gültiger Zahlenwert für das Feld %2.").arg(v, fd.name));
        // Parsed text takes the path of setAsFloat(), so fitting a number to width and decimals is
        // done in one place.
        setAsFloat(x);
        return;
    }
    case FieldType::Logical: {
        const QString s = v.trimmed().toUpper();
        if (s.isEmpty()) {
            clear();
            return;
        }
        if (s == QLatin1String("T") || s == QLatin1String("TRUE") || s == QLatin1String("Y") ||
            s == QLatin1String("J") || s == QLatin1String("JA"))
            setAsBoolean(true);
        else if (s == QLatin1String("F") || s == QLatin1String("FALSE") || s == QLatin1String("N") ||
                 s == QLatin1String("NEIN"))
            setAsBoolean(false);
        else
            throw TableError(
                QStringLiteral("'%1' ist kein gültiger logischer Wert für das Feld %2.").arg(v, fd.name));
        return;
    }
    case FieldType::Date: {
        if (v.trimmed().isEmpty()) {
            clear();
            return;
        }
        // The formats are tried in turn: "05.03.2024", "2024-03-05" and "20240305" all end as the
        // same date. setValue() then writes it in the stored form.
        QDate date = QDate::fromString(v.trimmed(), QStringLiteral("dd.MM.yyyy"));
        if (!date.isValid()) date = QDate::fromString(v.trimmed(), Qt::ISODate);
        if (!date.isValid()) date = QDate::fromString(v.trimmed(), QStringLiteral("yyyyMMdd"));
        if (!date.isValid()) throw TableError(QStringLiteral("'%1' ist kein gültiges Datum.").arg(v));
        setValue(date);
        return;
    }
    case FieldType::Memo:
        // The returned pointer is not needed, because a memo's text does not go into the record's
        // bytes. It waits in memoEdits, where memoBytes() finds it, and the block reference in the
        // buffer is not touched here.
        d->fieldBuf(i);
        d->edit.memoEdits[i] = d->layout.encodeText(v);
        d->changed(i);
        return;
    }
}

// Integers have their own path to the buffer, since a qint64 beyond 2^53 could lose digits on the
// way through setAsFloat().
void Field::setAsInteger(qint64 v) {
    const int i = index();
    auto& d = m_table->d;
    const FieldDef& fd = d->layout.defs[size_t(i)];
    switch (fd.type) {
    case FieldType::Numeric:
    case FieldType::Float: {
        char tmp[256];
        // formatInteger lays the digits out for the field's width and decimals and reports whether
        // they fit. That answer goes to putNumber() along with the plain number text.
        const bool fits = formatInteger(v, d->layout.infos[size_t(i)].length, fd.decimals, tmp);
        d->putNumber(i, fits, tmp, QString::number(v));
        return;
    }
    case FieldType::Logical:
        setAsBoolean(v != 0);
        return;
    default:
        // The remaining types take the digits as text. A date field therefore accepts 20240305
        // through the yyyyMMdd form, and throws for 5.
        setAsString(QString::number(v));
    }
}

void Field::setAsFloat(double v) {
    const int i = index();
    auto& d = m_table->d;
    const FieldDef& fd = d->layout.defs[size_t(i)];
    switch (fd.type) {
    case FieldType::Numeric:
    case FieldType::Float: {
        char tmp[256];
        const bool fits = formatNumber(v, d->layout.infos[size_t(i)].length, fd.decimals, tmp);
        d->putNumber(i, fits, tmp, shortestNumber(v));
        return;
    }
    case FieldType::Logical:
        setAsBoolean(v != 0);
        return;
    default:
        setAsString(shortestNumber(v));
    }
}

// Logical fields store T or F, numeric fields 1 or 0, and other types get the letter as text,
// which a date field refuses. The calls between this method and setAsString() cannot loop:
// setAsString() comes here only for logical fields, and those are written directly.
void Field::setAsBoolean(bool v) {
    const int i = index();
    auto& d = m_table->d;
    const FieldDef& fd = d->layout.defs[size_t(i)];
    if (fd.type == FieldType::Logical) {
        char* p = d->fieldBuf(i);
        p[0] = v ? 'T' : 'F';
        d->changed(i);
        return;
    }
    if (fd.type == FieldType::Numeric || fd.type == FieldType::Float) {
        setAsInteger(v ? 1 : 0);
        return;
    }
    setAsString(v ? QStringLiteral("T") : QStringLiteral("F"));
}

// Chooses the setter by the type the variant holds, and an invalid or null variant clears the
// field. Types not listed are assigned through their text form.
void Field::setValue(const QVariant& v) {
    if (!v.isValid() || v.isNull()) {
        clear();
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        setAsBoolean(v.toBool());
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        setAsInteger(v.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        setAsFloat(v.toDouble());
        return;
    case QMetaType::QDate: {
        const int i = index();
        auto& d = m_table->d;
        if (d->layout.defs[size_t(i)].type == FieldType::Date) {
            char* p = d->fieldBuf(i);
            const QByteArray s = v.toDate().toString(QStringLiteral("yyyyMMdd")).toLatin1();
            // An invalid date formats to an empty string and a negative year gains a minus sign,
            // so both are refused before the copy, which takes exactly 8 bytes. Nothing has been
            // written to the field at this point.
            if (s.size() != 8) throw TableError(QStringLiteral("Das Datum ist ungültig."));
            std::memcpy(p, s.constData(), 8);
            d->changed(i);
            return;
        }
        setAsString(v.toDate().toString(QStringLiteral("dd.MM.yyyy")));
        return;
    }
    default:
        setAsString(v.toString());
    }
}

// Fills the field with blanks, which isNull() reads as "no value" for numbers, dates and logicals.
// A character field becomes an empty text and still does not count as null.
void Field::clear() {
    const int i = index();
    auto& d = m_table->d;
    if (d->layout.defs[size_t(i)].type == FieldType::Memo) {
        d->fieldBuf(i);
        // The empty entry has to be stored, not removed: without an entry memoBytes() would follow
        // the old block reference and return the old text.
        d->edit.memoEdits[i] = QByteArray();
        d->changed(i);
        return;
    }
    char* p = d->fieldBuf(i);
    std::memset(p, ' ', size_t(d->layout.infos[size_t(i)].length));
    d->changed(i);
}

} // namespace tbl
