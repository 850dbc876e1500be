#pragma once
// The one error type of the programs: every exception they throw on purpose carries the German
// message that the user sees. The command wrapper (ui::befehl) shows it in the error box.
#include <QString>

#include <stdexcept>

namespace plat {

class Fehler : public std::runtime_error {
public:
    explicit Fehler(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace plat
