#pragma once
// The font dialog of the layout editors: Qt's font choice (name, style, size, underline,
// strikeout) with a colour choice below it, as the layout lines keep colour with the font.
#include <QColor>
#include <QDialog>
#include <QFont>

class QComboBox;
class QFontDialog;
class QLabel;

class SchriftDialog : public QDialog {
    Q_OBJECT
public:
    explicit SchriftDialog(QWidget* parent = nullptr);

    void setzen(const QFont& font, const QColor& farbe);
    QFont schrift() const;
    QColor farbe() const { return m_farbe; }
    void farbeSetzen(const QColor& farbe);

    QFontDialog* Auswahl = nullptr;
    QComboBox* cbFarbe = nullptr; // the named colours, then "Andere Farbe ..."
    QLabel* lbMuster = nullptr;

private:
    void musterZeigen();
    QColor m_farbe = Qt::black;
};

// Shows the dialog preset with font and farbe; on OK both take the choice and true is returned,
// on cancel nothing changes.
bool schriftWaehlen(QWidget* parent, QFont& font, QColor& farbe);
