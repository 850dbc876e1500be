#pragma once
// Filter texts (the language is described at Table::setFilter): compiled once against a table's
// layout into a small tree, then evaluated on record bytes. Both are pure functions of their
// arguments, so they can be tested and timed without a table. Internal to the table engine.
#include "platform/table/dbf.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace tbl {

enum class Op { Eq, Ne, Lt, Le, Gt, Ge };

struct FNode {
    enum Kind { And, Or, Not, Cmp } kind = Cmp;
    int a = -1, b = -1;
    int field = -1;
    Op op = Op::Eq;
    enum Lit { Text, Number, Bool, Blank } lit = Text;
    QByteArray text; // Windows-1252, trailing blanks removed
    double num = 0;
    bool bval = false;
};

struct CompiledFilter {
    std::vector<FNode> nodes;
    int root = -1; // -1: no condition (an empty text)
};

// TableError "Ungültiger Filter ..." for an unknown field or a malformed text.
CompiledFilter compileFilter(const QString& text, const Layout& layout);

// Whether the record bytes rec pass node n of f (its root for the whole filter).
bool evalFilter(const CompiledFilter& f, int n, const std::vector<FieldInfo>& infos, const char* rec);

} // namespace tbl
