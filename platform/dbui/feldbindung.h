#pragma once
// Internal to the data-aware controls: the link between one control and one field. It follows the
// data source, starts the table's edit on the user's first change, checks and writes the text, and
// registers the update handler through which the table collects pending text before a post or a
// settle.
//
// Re-entry: showing a value makes the control emit its own change signals, and starting an edit
// makes the data source announce a state change that would show the old value over what the user
// has just typed. Both are kept out by flags here, so a control never has to guard itself.
#include "platform/dbui/werte.h"
#include "platform/table/table.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace dbui {

class FeldBindung : public QObject {
public:
    explicit FeldBindung(QWidget* widget);
    ~FeldBindung() override;

    // Set by the control.
    std::function<void()> anzeigen;                    // shows field()'s value (or nothing)
    std::function<QString()> eingabe;                  // the text a text control holds
    std::function<void(const QString&)> eingabeSetzen; // shows a text (the one without accents)

    // The control: parent of the message boxes, and shown anew when it comes back into sight.
    void setWidget(QWidget* widget);
    void setSource(tbl::DataSource* source);
    tbl::DataSource* source() const { return m_source; }
    void setFieldName(const QString& name);
    QString fieldName() const { return m_fieldName; }
    void setPruefer(Pruefer pruefer) { m_pruefer = std::move(pruefer); }
    tbl::Field field() const;  // invalid while not bound to an open table with that field
    tbl::Table* table() const; // the source's table, when any

    // The user changed the text of a text control: starts the table's edit when it browses. False,
    // after the error box, when the table refused (the control then shows the field's value again).
    bool aenderungBeginnen();
    bool geaendert() const { return m_geaendert; }

    // Checks text and writes it into the record, starting an edit when needed; asks about a text
    // without accents and shows refusals in a box. False when nothing was written.
    bool schreiben(const QString& text);
    // Writes a value the control produced itself (a check box's tick) without the text checks.
    bool schreibenWert(const std::function<void(tbl::Field&)>& setzen);
    // Writes the pending text of a text control, if any (leaving the control, Enter).
    bool uebernehmen();

    // Shows the field's value again and drops a pending text. A control out of sight (its window
    // hidden or never shown, another page of the window in front) shows it when it comes into
    // sight, and a control of a table that a bulk command holds when the hold ends: a walk would
    // otherwise lay out its text once per record.
    void aktualisieren();
    // Shows the field's value now, in sight or not (dbui::anzeigen).
    void jetztAnzeigen();
    bool zeigtGerade() const { return m_zeigt; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void verbinden();
    void handler();
    bool pruefenUndFragen(QString& text, bool imHandler);

    QPointer<QWidget> m_widget;
    QPointer<tbl::DataSource> m_source;
    QPointer<tbl::Table> m_table;
    int m_handlerId = 0;
    QString m_fieldName;
    Pruefer m_pruefer;
    bool m_geaendert = false;
    bool m_zeigt = false;   // anzeigen() runs: the control's own change signals are no user input
    bool m_beginnt = false; // the edit is starting: its announcement must not overwrite the input
    bool m_prueft = false;  // a box about this control is open: leaving it must not ask again
    bool m_offen = false;   // out of sight, the value shown is stale until the control is shown
    QMetaObject::Connection m_cDaten, m_cFeld, m_cHalt;
};

} // namespace dbui
