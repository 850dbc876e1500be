#include "platform/text/buchstaben.h"

#include "platform/text/cp1252.h"

namespace text {

namespace {

// Letters with a stroke or bar have no decomposition in Unicode; a reader still sees the base letter.
char32_t ohneStrich(char32_t c) {
    switch (c) {
    case U'ł':
        return U'l';
    case U'Ł':
        return U'L';
    case U'đ':
        return U'd';
    case U'Đ':
        return U'D';
    case U'ø':
        return U'o';
    case U'Ø':
        return U'O';
    case U'ħ':
        return U'h';
    case U'Ħ':
        return U'H';
    case U'ı':
        return U'i';
    case U'ŧ':
        return U't';
    case U'Ŧ':
        return U'T';
    case U'ƀ':
        return U'b';
    case U'ɨ':
        return U'i';
    case U'ƶ':
        return U'z';
    case U'Ƶ':
        return U'Z';
    default:
        return c;
    }
}

bool istMarke(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

void anhaengen(QString& out, char32_t c) {
    if (QChar::requiresSurrogates(c)) {
        out.append(QChar(QChar::highSurrogate(c)));
        out.append(QChar(QChar::lowSurrogate(c)));
    } else {
        out.append(QChar(char16_t(c)));
    }
}

// One character (code point) without its accents.
QString zeichenOhneAkzent(char32_t c) {
    const char32_t s = ohneStrich(c);
    if (s != c) return QString(QChar(char16_t(s)));
    QString einzeln;
    anhaengen(einzeln, c);
    const QString zerlegt = einzeln.normalized(QString::NormalizationForm_KD);
    QString out;
    for (char32_t z : zerlegt.toUcs4())
        if (!istMarke(z)) anhaengen(out, ohneStrich(z));
    return out;
}

bool inCp1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return true;
    // The 32 characters of bytes 0x80..0x9F, as the code page's own decoder gives them.
    static const QString hoch = [] {
        QByteArray b;
        for (int i = 0x80; i < 0xA0; ++i)
            b.append(char(i));
        return fromCp1252(b);
    }();
    return c <= 0xFFFF && hoch.contains(QChar(char16_t(c)));
}

} // namespace

QString ohneAkzente(const QString& s) {
    QString out;
    out.reserve(s.size());
    // Composed first, so that a letter typed as base plus combining mark is one character here.
    for (char32_t c : s.normalized(QString::NormalizationForm_C).toUcs4()) {
        if (c < 0x80)
            out.append(QChar(char16_t(c)));
        else
            out.append(zeichenOhneAkzent(c));
    }
    return out;
}

QString grossAZ(const QString& s) {
    QString out = s;
    for (QChar& c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

QString fuerCp1252(const QString& s, QString* verloren) {
    bool alles = true;
    for (QChar c : s)
        if (c.unicode() >= 0x80 && !inCp1252(c.unicode())) {
            alles = false;
            break;
        }
    if (alles) return s; // the common case costs one pass and no copy

    QString out;
    out.reserve(s.size());
    for (char32_t c : s.normalized(QString::NormalizationForm_C).toUcs4()) {
        if (inCp1252(c)) {
            anhaengen(out, c);
            continue;
        }
        const QString ersatz = zeichenOhneAkzent(c);
        bool passt = !ersatz.isEmpty();
        for (char32_t e : ersatz.toUcs4())
            passt = passt && inCp1252(e);
        if (passt) {
            out.append(ersatz);
        } else if (verloren) {
            anhaengen(*verloren, c);
        }
    }
    return out;
}

} // namespace text
