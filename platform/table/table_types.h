#pragma once
// The engine's error type and the description of a field: what the file layers (dbf, memo, mdx,
// fileaccess) share with the public table.h, without the cursor, so that they need not include it.
#include "platform/text/fehler.h"

#include <QString>

namespace tbl {

// Every error of the engine; its message is German and can be shown to the user.
class TableError : public plat::Fehler {
public:
    explicit TableError(const QString& message);
};

// Thrown by close() when the records and memos are on disk but the .MDX could not be written (a
// full disk): the tables are whole, the index on disk is the old one with its fingerprint voided,
// and the next open rebuilds it from the records.
class IndexNotSavedError : public TableError {
public:
    using TableError::TableError;
};

enum class FieldType : char {
    Character = 'C',
    Numeric = 'N',
    Float = 'F',
    Logical = 'L',
    Memo = 'M',
    Date = 'D'
};

struct FieldDef {
    QString name; // upper case, at most 10 characters
    FieldType type = FieldType::Character;
    int length = 0;
    int decimals = 0;
};

} // namespace tbl
