#pragma once
// The one error type of the programs: every exception they throw on purpose carries the German
// message that the user sees. The command wrapper (ui::befehl) shows it in the error box.
#include <QString>

#include <exception>
#include <stdexcept>

namespace plat {

class Fehler : public std::runtime_error {
public:
    explicit Fehler(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The text of any exception for a message or a report line: a Fehler's German message, else what
// the library says.
inline QString grund(const std::exception& e) {
    if (const auto* f = dynamic_cast<const Fehler*>(&e)) return f->message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace plat
