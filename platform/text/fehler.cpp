#include "platform/text/fehler.h"

#include <cstdio>

namespace plat {

void verschluckt(const char* wobei) noexcept {
    try {
        QString grundText = QStringLiteral("unbekannter Fehler");
        if (const std::exception_ptr fehler = std::current_exception()) {
            try {
                std::rethrow_exception(fehler);
            } catch (const std::exception& e) {
                grundText = grund(e);
            } catch (...) {
                // Not one of ours nor the library's: the text stays "unbekannter Fehler".
            }
        }
        spur(QString::fromUtf8(wobei) + QStringLiteral(": ") + grundText);
    } catch (...) {
        // Out of memory while telling of another failure: nothing more can be said.
    }
}

void spur(const QString& zeile) noexcept {
    try {
        // One line, whatever line breaks the message has for its box.
        QString eineZeile = zeile;
        eineZeile.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QByteArray bytes = eineZeile.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
    } catch (...) {
        // Out of memory while telling of another failure: nothing more can be said.
    }
}

} // namespace plat
