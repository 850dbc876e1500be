#pragma once
// What a field can hold, and how its value reads as text in a control or a grid cell. No widgets:
// the controls, the grid and their tests share these rules.
#include "platform/table/table.h"

#include <QString>
#include <QVariant>

#include <functional>

namespace dbui {

// A check that a window adds to a field beyond what the field can hold (a readable time text, a
// whole start number): returns an empty text when the value is good, else the German message.
using Pruefer = std::function<QString(const QString& text)>;

// The outcome of checking a typed text against a field. An empty meldung means the text fits.
// When the text fails only because Windows-1252 lacks some of its characters and the text without
// accents fits, vorschlag holds that text and meldung ends in the question whether to store it;
// grund is then the refusal without the question (for a caller that cannot ask).
struct Pruefung {
    QString meldung;
    QString vorschlag;
    QString grund;
    bool gut() const { return meldung.isEmpty(); }
};
Pruefung pruefeEingabe(const tbl::FieldDef& def, const QString& text, const Pruefer& pruefer = {});

// The characters of text that Windows-1252 cannot store, each once, in order of appearance.
QString fehlendeZeichen(const QString& text);

// The text a control or a grid cell shows for a value of the field (as read by Field::value() or
// Table::recordValue): numbers without needless zeros, dates as dd.MM.yyyy, logicals as "Wahr" and
// "Falsch", no value as "".
QString anzeigeText(const tbl::FieldDef& def, const QVariant& value);

// Writes a checked text into the field of the record buffer (the table is in Edit or Insert):
// "" clears a number, a logical or a date; logicals take the words anzeigeText shows and the
// usual short forms. Throws tbl::TableError when the engine refuses.
void schreibeText(tbl::Field& field, const QString& text);

} // namespace dbui
