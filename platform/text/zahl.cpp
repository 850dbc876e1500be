/*
 * Reads a typed number from left to right, collecting its digits in 64 bits and applying the sign
 * last.
 */
#include "platform/text/zahl.h"

#include <limits>

namespace text {

std::optional<qint32> ganzeZahl(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negativ = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negativ = text.at(i) == QLatin1Char('-');
        ++i;
    }
    // Without this, blanks alone or a lone sign would skip the loop and return 0.
    if (i >= text.size()) return std::nullopt;
    qint64 wert = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        wert = wert * 10 + (c.unicode() - u'0');
        // Lets 2147483648 through for the negative minimum, and stops long digit strings before
        // wert can overflow.
        if (wert > qint64(std::numeric_limits<qint32>::max()) + 1) return std::nullopt;
    }
    if (negativ) wert = -wert;
    // Here 2147483648 fails while -2147483648 passes.
    if (wert < std::numeric_limits<qint32>::min() || wert > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(wert);
}

} // namespace text
