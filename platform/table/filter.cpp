#include "platform/table/filter.h"

#include "platform/table/table.h"

#include <functional>

namespace tbl {

QString filterLiteral(const QString& text) {
    QString s = text;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

CompiledFilter compileFilter(const QString& text, const Layout& layout) {
    CompiledFilter out;
    auto fail = [&](const QString& why) -> void {
        throw TableError(QStringLiteral("Ungültiger Filter \"%1\": %2").arg(text, why));
    };
    struct Tok {
        enum K { Ident, Str, Number, Op, LParen, RParen, End } k;
        QString s;
        tbl::Op op = tbl::Op::Eq;
        Tok(K kind, QString text = {}) : k(kind), s(std::move(text)) {}
    };
    std::vector<Tok> toks;
    const int n = int(text.size());
    for (int i = 0; i < n;) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i;
            while (j < n && (text[j].isLetterOrNumber() || text[j] == QLatin1Char('_')))
                ++j;
            toks.push_back({Tok::Ident, text.mid(i, j - i)});
            i = j;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString s;
            int j = i + 1;
            bool closed = false;
            while (j < n) {
                if (text[j] == c) {
                    if (j + 1 < n && text[j + 1] == c) {
                        s += c;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                s += text[j++];
            }
            if (!closed) fail(QStringLiteral("ein Text ist nicht abgeschlossen"));
            toks.push_back({Tok::Str, s});
            i = j;
        } else if (c.isDigit() ||
                   ((c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('.')) && i + 1 < n &&
                    (text[i + 1].isDigit() || text[i + 1] == QLatin1Char('.')))) {
            int j = i + 1;
            while (j < n && (text[j].isDigit() || text[j] == QLatin1Char('.')))
                ++j;
            toks.push_back({Tok::Number, text.mid(i, j - i)});
            i = j;
        } else if (c == QLatin1Char('(')) {
            toks.push_back({Tok::LParen, {}});
            ++i;
        } else if (c == QLatin1Char(')')) {
            toks.push_back({Tok::RParen, {}});
            ++i;
        } else if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>') ||
                   c == QLatin1Char('!')) {
            const QChar d = i + 1 < n ? text[i + 1] : QChar();
            Tok t(Tok::Op);
            int len = 1;
            if (c == QLatin1Char('=')) {
                t.op = Op::Eq;
            } else if (c == QLatin1Char('!')) {
                if (d != QLatin1Char('=')) fail(QStringLiteral("unbekanntes Zeichen \"!\""));
                t.op = Op::Ne;
                len = 2;
            } else if (c == QLatin1Char('<')) {
                t.op = d == QLatin1Char('=') ? Op::Le : (d == QLatin1Char('>') ? Op::Ne : Op::Lt);
                len = (d == QLatin1Char('=') || d == QLatin1Char('>')) ? 2 : 1;
            } else {
                t.op = d == QLatin1Char('=') ? Op::Ge : Op::Gt;
                len = d == QLatin1Char('=') ? 2 : 1;
            }
            toks.push_back(t);
            i += len;
        } else {
            fail(QStringLiteral("unbekanntes Zeichen \"%1\"").arg(c));
        }
    }
    toks.push_back({Tok::End, {}});
    size_t at = 0;
    auto isWord = [&](const char* w) {
        return toks[at].k == Tok::Ident && toks[at].s.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    };
    auto add = [&](FNode nd) {
        out.nodes.push_back(std::move(nd));
        return int(out.nodes.size() - 1);
    };
    std::function<int()> parseOr;
    std::function<int()> parseUnary = [&]() -> int {
        if (out.nodes.size() > 10000) fail(QStringLiteral("der Filter ist zu lang"));
        if (isWord("not")) {
            ++at;
            FNode nd;
            nd.kind = FNode::Not;
            nd.a = parseUnary();
            return add(nd);
        }
        if (toks[at].k == Tok::LParen) {
            ++at;
            const int e = parseOr();
            if (toks[at].k != Tok::RParen) fail(QStringLiteral("eine schliessende Klammer fehlt"));
            ++at;
            return e;
        }
        if (toks[at].k != Tok::Ident) fail(QStringLiteral("ein Feldname wird erwartet"));
        const QString name = toks[at].s;
        const int f = layout.fieldIndex(name);
        if (f < 0) fail(QStringLiteral("das Feld %1 gibt es nicht").arg(name));
        ++at;
        if (toks[at].k != Tok::Op) fail(QStringLiteral("nach %1 wird ein Vergleich erwartet").arg(name));
        FNode nd;
        nd.kind = FNode::Cmp;
        nd.field = f;
        nd.op = toks[at].op;
        ++at;
        const Tok lit = toks[at];
        bool bareBool = false;
        if (lit.k == Tok::Ident && (lit.s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                                    lit.s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0))
            bareBool = true;
        if (lit.k != Tok::Str && lit.k != Tok::Number && !bareBool)
            fail(QStringLiteral("nach dem Vergleich wird ein Wert erwartet"));
        ++at;
        const FieldDef& def = layout.defs[size_t(f)];
        switch (def.type) {
        case FieldType::Numeric:
        case FieldType::Float: {
            const QByteArray b = lit.s.toLatin1();
            double v = 0;
            const Num r = bareBool ? Num::Bad : parseNumber(b.constData(), int(b.size()), v);
            if (r == Num::Bad) fail(QStringLiteral("'%1' ist keine Zahl").arg(lit.s));
            nd.lit = r == Num::Null ? FNode::Blank : FNode::Number;
            nd.num = v;
            break;
        }
        case FieldType::Logical: {
            const QString s = lit.s.trimmed().toUpper();
            if (nd.op != Op::Eq && nd.op != Op::Ne)
                fail(QStringLiteral("logische Felder erlauben nur = und <>"));
            if (s == QLatin1String("T") || s == QLatin1String("TRUE") || s == QLatin1String("Y") ||
                s == QLatin1String("J"))
                nd.bval = true;
            else if (s == QLatin1String("F") || s == QLatin1String("FALSE") || s == QLatin1String("N"))
                nd.bval = false;
            else
                fail(QStringLiteral("'%1' ist kein logischer Wert").arg(lit.s));
            nd.lit = FNode::Bool;
            break;
        }
        case FieldType::Memo:
            fail(QStringLiteral("nach dem Memofeld %1 kann nicht gefiltert werden").arg(def.name));
            break;
        case FieldType::Character:
        case FieldType::Date: {
            QByteArray b = layout.encodeText(lit.s);
            b.truncate(trimmedLength(b.constData(), int(b.size())));
            nd.lit = FNode::Text;
            nd.text = b;
            break;
        }
        }
        return add(nd);
    };
    auto parseAnd = [&]() -> int {
        int l = parseUnary();
        while (isWord("and")) {
            ++at;
            FNode nd;
            nd.kind = FNode::And;
            nd.a = l;
            nd.b = parseUnary();
            l = add(nd);
        }
        return l;
    };
    parseOr = [&]() -> int {
        int l = parseAnd();
        while (isWord("or")) {
            ++at;
            FNode nd;
            nd.kind = FNode::Or;
            nd.a = l;
            nd.b = parseAnd();
            l = add(nd);
        }
        return l;
    };
    if (toks.size() == 1) return out; // empty text: no condition
    out.root = parseOr();
    if (toks[at].k != Tok::End) fail(QStringLiteral("unerwarteter Text \"%1\"").arg(toks[at].s));
    return out;
}

namespace {
bool applyOp(Op op, int c) {
    switch (op) {
    case Op::Eq:
        return c == 0;
    case Op::Ne:
        return c != 0;
    case Op::Lt:
        return c < 0;
    case Op::Le:
        return c <= 0;
    case Op::Gt:
        return c > 0;
    case Op::Ge:
        return c >= 0;
    }
    return false;
}
} // namespace

bool evalFilter(const CompiledFilter& f, int n, const std::vector<FieldInfo>& infos, const char* r) {
    const FNode& nd = f.nodes[size_t(n)];
    switch (nd.kind) {
    case FNode::And:
        return evalFilter(f, nd.a, infos, r) && evalFilter(f, nd.b, infos, r);
    case FNode::Or:
        return evalFilter(f, nd.a, infos, r) || evalFilter(f, nd.b, infos, r);
    case FNode::Not:
        return !evalFilter(f, nd.a, infos, r);
    case FNode::Cmp:
        break;
    }
    const FieldInfo& fi = infos[size_t(nd.field)];
    const char* p = r + fi.offset;
    switch (nd.lit) {
    case FNode::Text:
        return applyOp(
            nd.op, compareBytes(p, trimmedLength(p, fi.length), nd.text.constData(), int(nd.text.size())));
    case FNode::Number: {
        double v = 0;
        // No value (or an unreadable one) matches no comparison but "<>".
        if (parseNumber(p, fi.length, v) != Num::Ok) return nd.op == Op::Ne;
        return applyOp(nd.op, v < nd.num ? -1 : (v > nd.num ? 1 : 0));
    }
    case FNode::Blank: {
        double v = 0;
        // A blank literal stands for "no value", which sorts below every number.
        const bool isNull = parseNumber(p, fi.length, v) != Num::Ok;
        return applyOp(nd.op, isNull ? 0 : 1);
    }
    case FNode::Bool: {
        const char c = p[0];
        const bool t = c == 'T' || c == 't' || c == 'Y' || c == 'y';
        const bool fl = c == 'F' || c == 'f' || c == 'N' || c == 'n';
        if (!t && !fl) return nd.op == Op::Ne;
        return nd.op == Op::Eq ? t == nd.bval : t != nd.bval;
    }
    }
    return false;
}

} // namespace tbl
