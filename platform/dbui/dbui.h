#pragma once
// Data-aware controls: widgets bound to a field of a tbl::DataSource, so that a window shows and
// edits the table's current record without copying values by hand. They sit on Qt's model/view
// and know nothing of running competitions.
//
// How a control follows and writes its table:
//   - It shows the current record's value of its field, and refreshes on every dataChanged() of
//     its data source (a move, a reset, a post, a state change) and on fieldChanged() of its field.
//   - Only while it can be seen. A control out of sight (its window hidden, shown or not, or
//     another page of the window in front) sets nothing: it notes that it is stale and shows the
//     record once when it comes into sight. A caller that reads controls of a hidden window (a
//     test) calls anzeigen() first.
//   - The first change the user makes starts an edit of the table (edit(); on an empty view that is
//     an insert). The typed text is written into the record buffer when the control loses focus,
//     when Enter is pressed in a one-line control, and in any case before the table posts or settles
//     (a move, a filter or index switch): each control registers an update handler with the table.
//     A click on a check box, a radio button or a list item writes at once.
//   - A value the field cannot hold (a text too long, a letter in a number field, a character that
//     Windows-1252 cannot store) is refused with a German message box and nothing is written; the
//     control keeps the text so that the user can mend it, and a post or move that needed it does
//     not happen (the update handler throws ui-free: tbl::TableError with the same message).
//     For a character Windows-1252 lacks, the message offers the text with the nearest letters
//     without accents ("Dvořák" -> "Dvorak"), as a person would write it on a form.
//   - Controls never post on their own; the table's rules (moving away, the window's commands) do.
//
// The grid (DBGrid over RecordModel) reads the table's view lazily: rows are the records of the
// current order and filter, cells are read through Table::recordValue when painted. A post is
// announced for one record (Table::recordPosted), so the grid repaints that row and keeps its
// scroll position and selection; only a real reset (open, close, filter, index, empty) reloads.
// A grid out of sight follows as little as a control: it reloads once when it is shown.
//
// Bulk commands: a command that posts record after record holds its table (tbl::BulkGuard,
// platform/table/bulkguard.h). Meanwhile no control, navigator, lookup list or grid of that table
// does anything for a post or a move, in sight or not; when the outermost guard ends (also by an
// exception) each model resets once, each grid selects the cursor's row once and each control
// shows the record once. Editing by hand is not held: in sight, everything follows every post and
// every move of the cursor at once.
#include "platform/dbui/werte.h"
#include "platform/table/table.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QAbstractButton;
class QToolButton;

namespace dbui {

// --- values ----------------------------------------------------------------------------------

// What a field can hold. pruefeWert returns an empty text when text fits def, otherwise the German
// message to show; for characters that Windows-1252 cannot store the message names them and
// offers ohneAkzente(text).
QString pruefeWert(const tbl::FieldDef& def, const QString& text);
// The text with every character that Windows-1252 cannot store replaced by the nearest letter
// without its accent ("č" -> "c", "ł" -> "l", "ő" -> "o"); characters with no such letter become
// nothing. Characters Windows-1252 has ("ä", "é", "ß") stay. (text::fuerCp1252.)
QString ohneAkzente(const QString& text);

// Pruefer (a window's own check of a field) and pruefeEingabe (the checks with the text without
// accents apart) are in werte.h.

// --- the link between one control and one field --------------------------------------------

class FeldBindung; // internal: follows the data source, registers the update handler

// Bound controls, navigators and grids out of sight show nothing new until they come into sight,
// and those of a table that a bulk command holds nothing until the hold ends (see the top of this
// file). A caller that reads them in a window that is hidden (a test looking at its controls)
// calls this first: every bound control, navigator and grid in bereich, bereich included, then
// shows the table as it now is. The rule stays: out of sight, they wait again from then on.
void anzeigen(QWidget* bereich);

// Every bound control has these; set the data source and then the field name.
class DatenFeld {
public:
    virtual ~DatenFeld();
    void setDataSource(tbl::DataSource* source);
    tbl::DataSource* dataSource() const;
    void setDataField(const QString& fieldName);
    QString dataField() const;
    tbl::Field field() const; // invalid while no source or no field is set
    void setPruefer(Pruefer pruefer);
    // Writes the control's pending text into the record now (as on leaving the control). Returns
    // false, after the message box, when the value was refused.
    bool uebernehmen();

protected:
    DatenFeld();
    std::unique_ptr<FeldBindung> m_bindung;

private:
    friend void anzeigen(QWidget* bereich);
};

// A one-line text: the text is written on leaving the control and on Enter.
class DBEdit : public QLineEdit, public DatenFeld {
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr);
    ~DBEdit() override;

protected:
    void focusOutEvent(QFocusEvent* event) override;
};

class DBMemo : public QPlainTextEdit, public DatenFeld {
    Q_OBJECT
public:
    explicit DBMemo(QWidget* parent = nullptr);
    ~DBMemo() override;

protected:
    void focusOutEvent(QFocusEvent* event) override;
};

// A logical field: ticked is true, unticked false.
class DBCheckBox : public QCheckBox, public DatenFeld {
    Q_OBJECT
public:
    explicit DBCheckBox(const QString& text, QWidget* parent = nullptr);
    ~DBCheckBox() override;
};

// Radio buttons in a titled box; item texts and stored values apart ("weiblich" stores "w"). A
// value that matches no item shows no button checked. The box emits verlassen() when the focus
// leaves it for a widget outside the box.
class DBRadioGroup : public QGroupBox, public DatenFeld {
    Q_OBJECT
public:
    explicit DBRadioGroup(const QString& title, QWidget* parent = nullptr);
    ~DBRadioGroup() override;
    void setItems(const QStringList& texts, const QStringList& values);
    int itemIndex() const; // -1 when none is checked
    QAbstractButton* button(int index) const;
    void setSpalten(int spalten); // buttons side by side in that many columns (default 1)

Q_SIGNALS:
    void verlassen();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Free text with a drop-down list of suggestions (any text may be typed).
class DBComboBox : public QComboBox, public DatenFeld {
    Q_OBJECT
public:
    explicit DBComboBox(QWidget* parent = nullptr);
    ~DBComboBox() override;
    void setItems(const QStringList& items);

protected:
    void focusOutEvent(QFocusEvent* event) override;
};

// Lists the rows of another table as that table is filtered (its current view), shows one of
// its fields and stores another (the key) in the bound field. Typing the beginning of a shown
// value chooses the first row that begins with it. The list follows the list source: a filter
// switch on it refills the list at once.
class DBLookupComboBox : public QComboBox, public DatenFeld {
    Q_OBJECT
public:
    explicit DBLookupComboBox(QWidget* parent = nullptr);
    ~DBLookupComboBox() override;
    void setListSource(tbl::DataSource* source);
    void setListField(const QString& fieldName); // shown, e.g. "CODE" or "KATEGORIE"
    void setKeyField(const QString& fieldName);  // stored, e.g. "CODE"

Q_SIGNALS:
    // The user chose a row (from the list or by typing); the bound field already holds its key.
    // Emitted also when the same row is chosen again.
    void gewaehlt(const QString& key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fuellen();      // the list as the list source shows it now, then the bound value
    bool listeFuellen(); // the list alone; false when it holds the same rows as before
    struct Impl;
    std::unique_ptr<Impl> d;
};

// --- the grid --------------------------------------------------------------------------------

// One column per field of the table in field order, titled by the field names. Row r is the r-th
// record of the table's current order and filter. Editable: a cell edit starts an edit of the
// table on that record and writes the field; the table's rules post it.
class RecordModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RecordModel(tbl::DataSource* source, QObject* parent = nullptr);
    ~RecordModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Row of a record in the current view, -1 when it is not in it; the record of a row.
    // While the table is in Insert the new record is shown as an extra last row, whose record is
    // 0 (as Table::bookmark() then is).
    int rowOf(tbl::Bookmark record) const;
    tbl::Bookmark recordAt(int row) const;
    void setPruefer(const QString& fieldName, Pruefer pruefer);
    // The parent of the message boxes of setData (the grid sets itself).
    void setFenster(QWidget* fenster);
    // True while the model inserts, moves or removes rows or resets: a view's current row that
    // moves meanwhile is no choice of the user.
    bool aendertZeilen() const;

    // Whether the model follows the table post by post (the default). A grid out of sight sets it
    // off: the model then sends nothing for a post, a move or a reset, keeps the rows its views
    // know, and only notes that it is behind; set on again, it resets once when it is. While the
    // table's bulk hold lasts (tbl::BulkGuard) it does the same, and resets once when the hold
    // ends, if it follows by then.
    void setFolgen(bool folgen);
    bool folgt() const;

Q_SIGNALS:
    // The cursor's mark in the row header moved from one row to another, or changed its sign in
    // one row (-1: no row). Only the two row headers need painting.
    void zeigerBewegt(int alteZeile, int neueZeile);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A QTableView over a RecordModel whose current row follows the table cursor both ways: moving
// the cursor selects the row, selecting a row moves the cursor (settling a pending record first).
// A move scrolls only as far as needed to bring the row into sight, and not at all when it is in
// sight. A grid out of sight (its window hidden or never shown, or another page of it in front)
// follows the table no further: its model sends no row changes (RecordModel::setFolgen) and the
// grid selects nothing. When it is shown it resets once and selects the cursor's row. While a bulk
// command holds the table (tbl::BulkGuard) a grid in sight waits the same way and catches up
// once when the hold ends.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);
    ~DBGrid() override;
    void setDataSource(tbl::DataSource* source);
    tbl::DataSource* dataSource() const;
    RecordModel* recordModel() const;
    void setPruefer(const QString& fieldName, Pruefer pruefer);

    // Keys as a data grid has them: Insert adds a record, Ctrl+Del deletes the current one after
    // "Datensatz löschen?", Down on the last row adds a record, Esc cancels the row's edit.
    // A new record starts in the first column. Tab and Shift+Tab move only within the current
    // row and leave the grid at its ends: only a row the user chooses (arrow keys, page keys, a
    // click) gets the typing, never one reached by running past the end of another row.
protected:
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // A scroll that follows the table looks for no mouse hovering over a new row: Qt asks the
    // display server where the pointer is, a round trip per record of a bulk command's walk.
    void verticalScrollbarValueChanged(int value) override;

private:
    friend void anzeigen(QWidget* bereich);
    // Selects the cursor's row and scrolls it into sight; hidden, only notes that it is owed.
    void folgen();
    void folgenJetzt(); // the same, in sight or not
    void spaltenBreiten();
    struct Impl;
    std::unique_ptr<Impl> d;
};

// --- the navigator ---------------------------------------------------------------------------

// The ten buttons of a record navigator, each with its German hint. Delete asks "Datensatz
// löschen?" first. vorAktion runs before a button acts (the window may switch filters off), and
// geklickt is emitted after it has acted.
class DBNavigator : public QWidget {
    Q_OBJECT
public:
    enum class Knopf { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
    static constexpr int AnzahlKnoepfe = 10;

    explicit DBNavigator(QWidget* parent = nullptr);
    ~DBNavigator() override;
    void setDataSource(tbl::DataSource* source);
    QToolButton* knopf(Knopf k) const;
    void ausfuehren(Knopf k); // as a click on the button

    std::function<void(Knopf)> vorAktion;

Q_SIGNALS:
    void geklickt(dbui::DBNavigator::Knopf knopf);

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend void anzeigen(QWidget* bereich);
    void folgen();        // the table changed: the buttons now, or when in sight and not held
    void aktualisieren(); // which buttons can act
    static void aktualisiereDaten(tbl::Table& table);
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace dbui
