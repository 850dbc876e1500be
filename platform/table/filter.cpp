/*
 * Turns a filter text into a tree of conditions and tests record bytes against it. The tokenizer
 * cuts the text up, and the parser checks field names and literals against the table's layout and
 * stores the tree as a vector of nodes linked by index. A filter is compiled once and can then be
 * evaluated for many records without touching its text again. Errors in the text surface as
 * TableError while compiling; evaluation has no error path of its own and gives unreadable field
 * contents a fixed result.
 */
#include "platform/table/filter.h"

#include "platform/table/table.h"

namespace tbl {

// Quotes a text for use inside a filter and doubles the quotes within it, which
// Tokenizer::quoted() undoes: O'Neil becomes 'O''Neil'. Without the doubling the literal would end
// after the O.
QString filterLiteral(const QString& text) {
    QString s = text;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

namespace {

// Filter texts are read in two steps: the text is cut into tokens, then a recursive descent over
//   or         := and { "or" and }
//   and        := unary { "and" unary }
//   unary      := "not" unary | "(" or ")" | comparison
//   comparison := FIELD op literal
// builds the tree, one node per rule that matched. Every failure names the whole text.

struct Token {
    enum Kind { Ident, Str, Number, Op, LParen, RParen, End } k;
    // Holds the word, the unquoted text or the digits, and stays empty for operators and
    // parentheses. op counts only when k is Op.
    QString s;
    tbl::Op op = tbl::Op::Eq;
    Token(Kind kind, QString text = {}) : k(kind), s(std::move(text)) {}
};

[[noreturn]] void failFilter(const QString& text, const QString& why) {
    throw TableError(QStringLiteral("Ungültiger Filter \"%1\": %2").arg(text, why));
}

// Walks the text once with m_i as the shared cursor. Each helper starts at m_i, appends one token
// and moves m_i behind it. The text is held by reference and must outlive the object, and run()
// works only once because it gives its token list away.
class Tokenizer {
public:
    explicit Tokenizer(const QString& text) : m_text(text), m_n(int(text.size())) {}

    std::vector<Token> run() {
        while (m_i < m_n) {
            const QChar c = m_text[m_i];
            if (c.isSpace())
                ++m_i;
            else if (c.isLetter() || c == QLatin1Char('_'))
                identifier();
            else if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
                quoted(c);
            else if (startsNumber(c))
                number();
            else if (c == QLatin1Char('(') || c == QLatin1Char(')'))
                paren(c);
            else if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>') ||
                     c == QLatin1Char('!'))
                comparisonOperator(c);
            else
                failFilter(m_text, QStringLiteral("unbekanntes Zeichen \"") + c + QLatin1Char('"'));
        }
        // The closing End token lets the parser look at the current token without checking bounds,
        // as no rule steps past it.
        m_toks.push_back({Token::End, {}});
        return std::move(m_toks);
    }

private:
    // Beyond the end this gives a null character, which equals no quote or operator, so looking
    // ahead needs no check of its own.
    QChar at(int i) const { return i < m_n ? m_text[i] : QChar(); }

    bool startsNumber(QChar c) const {
        if (c.isDigit()) return true;
        const bool sign = c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('.');
        // A sign or a point starts a number only when a digit or a point follows, as in -5, .5 or
        // -.5. A lone minus is reported as an unknown character.
        return sign && m_i + 1 < m_n && (m_text[m_i + 1].isDigit() || m_text[m_i + 1] == QLatin1Char('.'));
    }

    void identifier() {
        int j = m_i;
        while (j < m_n && (m_text[j].isLetterOrNumber() || m_text[j] == QLatin1Char('_')))
            ++j;
        // Keywords are not told apart from field names here; the parser decides by where the word
        // stands.
        m_toks.push_back({Token::Ident, m_text.mid(m_i, j - m_i)});
        m_i = j;
    }

    // A text in the quote it starts with; the quote doubled stands for itself.
    void quoted(QChar quote) {
        QString s;
        int j = m_i + 1;
        bool closed = false;
        while (j < m_n) {
            if (m_text[j] == quote) {
                if (at(j + 1) == quote) {
                    s += quote;
                    j += 2;
                    continue;
                }
                closed = true;
                ++j;
                break;
            }
            s += m_text[j++];
        }
        if (!closed) failFilter(m_text, QStringLiteral("ein Text ist nicht abgeschlossen"));
        m_toks.push_back({Token::Str, s});
        m_i = j;
    }

    void number() {
        int j = m_i + 1;
        // Takes any run of digits and points unchecked. Whether it is a number is decided in
        // numberLiteral(), since a text field may be compared with the same token.
        while (j < m_n && (m_text[j].isDigit() || m_text[j] == QLatin1Char('.')))
            ++j;
        m_toks.push_back({Token::Number, m_text.mid(m_i, j - m_i)});
        m_i = j;
    }

    void paren(QChar c) {
        m_toks.push_back({c == QLatin1Char('(') ? Token::LParen : Token::RParen, {}});
        ++m_i;
    }

    // = != <> < <= > >=
    void comparisonOperator(QChar c) {
        const QChar next = at(m_i + 1);
        Token t(Token::Op);
        int len = 1;
        if (c == QLatin1Char('=')) {
            t.op = Op::Eq;
        } else if (c == QLatin1Char('!')) {
            if (next != QLatin1Char('=')) failFilter(m_text, QStringLiteral("unbekanntes Zeichen \"!\""));
            t.op = Op::Ne;
            len = 2;
        } else if (c == QLatin1Char('<')) {
            // The longer operator wins, so "<=" is not read as "<" followed by "=". "<>" gives the
            // same operator as "!=".
            t.op = next == QLatin1Char('=') ? Op::Le : (next == QLatin1Char('>') ? Op::Ne : Op::Lt);
            len = (next == QLatin1Char('=') || next == QLatin1Char('>')) ? 2 : 1;
        } else {
            t.op = next == QLatin1Char('=') ? Op::Ge : Op::Gt;
            len = next == QLatin1Char('=') ? 2 : 1;
        }
        m_toks.push_back(t);
        m_i += len;
    }

    const QString& m_text;
    const int m_n;
    int m_i = 0;
    std::vector<Token> m_toks;
};

// Recursive descent with m_at as the shared position: each parse method consumes its tokens and
// returns the index of the node it built. The text and the layout are only referenced and have to
// outlive the parser.
class Parser {
public:
    Parser(const QString& text, const Layout& layout, std::vector<Token> toks)
        : m_text(text), m_layout(layout), m_toks(std::move(toks)) {}

    CompiledFilter run() {
        if (m_toks.size() == 1) return std::move(m_out); // empty text: no condition
        m_out.root = parseOr();
        // A complete condition has to use up the text: in "A = 1 B = 2" parsing stops at B, which
        // is refused here.
        if (m_toks[m_at].k != Token::End)
            failFilter(m_text, QStringLiteral("unerwarteter Text \"") + m_toks[m_at].s + QLatin1Char('"'));
        return std::move(m_out);
    }

private:
    [[noreturn]] void fail(const QString& why) const { failFilter(m_text, why); }

    // Keywords match in any case. A quoted 'and' is a Str token and is therefore never taken for
    // one.
    bool isWord(const char* w) const {
        return m_toks[m_at].k == Token::Ident &&
               m_toks[m_at].s.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }

    // Nodes refer to each other by index because the vector may move them as it grows. Children
    // are stored before their parent, so the root is the last node.
    int add(FNode nd) {
        m_out.nodes.push_back(std::move(nd));
        return int(m_out.nodes.size() - 1);
    }

    int join(FNode::Kind kind, int a, int b) {
        FNode nd;
        nd.kind = kind;
        nd.a = a;
        nd.b = b;
        return add(nd);
    }

    // "or" binds weaker than "and" because its operands are whole "and" chains. "A=1 or B=2 and
    // C=3" stores the comparisons as nodes 0, 1 and 2, the "and" of 1 and 2 as node 3, and the
    // "or" of 0 and 3 as node 4, the root.
    int parseOr() {
        int l = parseAnd();
        while (isWord("or")) {
            ++m_at;
            l = join(FNode::Or, l, parseAnd());
        }
        return l;
    }

    int parseAnd() {
        int l = parseUnary();
        while (isWord("and")) {
            ++m_at;
            l = join(FNode::And, l, parseUnary());
        }
        return l;
    }

    int parseUnary() {
        if (m_out.nodes.size() > 10000) fail(QStringLiteral("der Filter ist zu lang"));
        if (isWord("not")) {
            ++m_at;
            // "not" takes only the next operand, so "not A=1 and B=2" means (not A=1) and B=2. The
            // -1 fills the unused second child, which evalFilter() does not read for this kind.
            return join(FNode::Not, parseUnary(), -1);
        }
        if (m_toks[m_at].k == Token::LParen) {
            ++m_at;
            const int e = parseOr();
            if (m_toks[m_at].k != Token::RParen) fail(QStringLiteral("eine schliessende Klammer fehlt"));
            ++m_at;
            // Parentheses leave no node of their own; they only decide which nodes are joined.
            return e;
        }
        return parseComparison();
    }

    int parseComparison() {
        if (m_toks[m_at].k != Token::Ident) fail(QStringLiteral("ein Feldname wird erwartet"));
        const QString name = m_toks[m_at].s;
        // The name is resolved to an index while compiling, so no record test has to search for
        // it.
        const int f = m_layout.fieldIndex(name);
        if (f < 0) fail(QStringLiteral("das Feld ") + name + QStringLiteral(" gibt es nicht"));
        ++m_at;
        if (m_toks[m_at].k != Token::Op)
            fail(QStringLiteral("nach ") + name + QStringLiteral(" wird ein Vergleich erwartet"));
        FNode nd;
        nd.kind = FNode::Cmp;
        nd.field = f;
        nd.op = m_toks[m_at].op;
        ++m_at;
        const Token lit = m_toks[m_at];
        // An unquoted true or false arrives as an identifier and is the only bare word allowed as
        // a value. Logical fields read its meaning, character and date fields take it as text, and
        // numeric fields refuse it.
        const bool bareBool =
            lit.k == Token::Ident && (lit.s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                                      lit.s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
        if (lit.k != Token::Str && lit.k != Token::Number && !bareBool)
            fail(QStringLiteral("nach dem Vergleich wird ein Wert erwartet"));
        ++m_at;
        const FieldDef& def = m_layout.defs[size_t(f)];
        switch (def.type) {
        case FieldType::Numeric:
        case FieldType::Float:
            numberLiteral(nd, lit.s, bareBool);
            break;
        case FieldType::Logical:
            logicalLiteral(nd, lit.s);
            break;
        case FieldType::Memo:
            fail(QStringLiteral("nach dem Memofeld ") + def.name +
                 QStringLiteral(" kann nicht gefiltert werden"));
        case FieldType::Character:
        case FieldType::Date:
            textLiteral(nd, lit.s);
            break;
        }
        return add(nd);
    }

    // A number, quoted or bare; a blank text stands for "no value".
    void numberLiteral(FNode& nd, const QString& s, bool bareBool) const {
        const QByteArray b = s.toLatin1();
        double v = 0;
        const Num r = bareBool ? Num::Bad : parseNumber(b.constData(), int(b.size()), v);
        if (r == Num::Bad) fail(QLatin1Char('\'') + s + QStringLiteral("' ist keine Zahl"));
        // A blank literal gets its own kind, so that "no value" is not confused with the number 0.
        nd.lit = r == Num::Null ? FNode::Blank : FNode::Number;
        nd.num = v;
    }

    void logicalLiteral(FNode& nd, const QString& s) const {
        const QString u = s.trimmed().toUpper();
        // Logical values have no order, so the operators for less and greater are refused before
        // the literal is looked at.
        if (nd.op != Op::Eq && nd.op != Op::Ne) fail(QStringLiteral("logische Felder erlauben nur = und <>"));
        if (u == QLatin1String("T") || u == QLatin1String("TRUE") || u == QLatin1String("Y") ||
            u == QLatin1String("J"))
            nd.bval = true;
        else if (u == QLatin1String("F") || u == QLatin1String("FALSE") || u == QLatin1String("N"))
            nd.bval = false;
        else
            fail(QLatin1Char('\'') + s + QStringLiteral("' ist kein logischer Wert"));
        nd.lit = FNode::Bool;
    }

    // Compared as the record stores it: Windows-1252, trailing blanks not counted.
    void textLiteral(FNode& nd, const QString& s) const {
        QByteArray b = m_layout.encodeText(s);
        // evalFilter() trims the record's side in the same way, so padding never decides a
        // comparison. A date literal is not converted and has to be written as stored, like
        // '20240305'; in that form the order of the text is also the order of the dates.
        b.truncate(trimmedLength(b.constData(), int(b.size())));
        nd.lit = FNode::Text;
        nd.text = b;
    }

    const QString& m_text;
    const Layout& m_layout;
    std::vector<Token> m_toks;
    size_t m_at = 0;
    CompiledFilter m_out;
};

} // namespace

CompiledFilter compileFilter(const QString& text, const Layout& layout) {
    // The tokenizer and the parser live only for this expression. The result keeps field indexes
    // and converted literals, so text may go away afterwards, but the indexes hold only for this
    // layout.
    return Parser(text, layout, Tokenizer(text).run()).run();
}

namespace {
// c tells how the record's value compares with the literal: negative for smaller, 0 for equal,
// positive for greater. With c = -1, "<", "<=" and "<>" hold.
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

// Tests the record starting at r against node n and its children, skipping the right side when the
// left already decides. infos must belong to the layout the filter was compiled with. An empty
// filter has no nodes, so the caller must not evaluate it.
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
        // With a blank literal, "=" and "<=" find the records without a value, "<>" and ">" those
        // with one, ">=" finds all and "<" none.
        return applyOp(nd.op, isNull ? 0 : 1);
    }
    case FNode::Bool: {
        const char c = p[0];
        const bool t = c == 'T' || c == 't' || c == 'Y' || c == 'y';
        const bool fl = c == 'F' || c == 'f' || c == 'N' || c == 'n';
        // A field that is neither true nor false matches only "<>", whichever value the literal
        // has, just as a missing number does.
        if (!t && !fl) return nd.op == Op::Ne;
        return nd.op == Op::Eq ? t == nd.bval : t != nd.bval;
    }
    }
    return false;
}

} // namespace tbl
