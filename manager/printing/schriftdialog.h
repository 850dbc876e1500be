#pragma once
// The font dialog of the layout editors: font name, size in points, the four style switches
// (bold, italic, underline, strikeout) and the colour, exactly what a layout line keeps.
//
// Its own dialog rather than Qt's font dialog: that one picks styles by their translated names,
// so under the German translation it turns a bold font into an italic one. A name the system
// does not have (the layouts' "Arial" on a machine with only its metric twin) is kept as it was
// typed, not replaced by the family that stands in for it.
#include <QColor>
#include <QDialog>
#include <QFont>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;

class SchriftDialog : public QDialog {
    Q_OBJECT
public:
    explicit SchriftDialog(QWidget* parent = nullptr);

    void setzen(const QFont& font, const QColor& farbe);
    QFont schrift() const;
    QColor farbe() const { return m_farbe; }
    void farbeSetzen(const QColor& farbe);

    QFontComboBox* cbSchrift = nullptr;
    QComboBox* cbGroesse = nullptr;
    QCheckBox* cbFett = nullptr;
    QCheckBox* cbKursiv = nullptr;
    QCheckBox* cbUnterstrichen = nullptr;
    QCheckBox* cbDurchgestrichen = nullptr;
    QComboBox* cbFarbe = nullptr; // the named colours, then "Andere Farbe ..."
    QLabel* lbMuster = nullptr;

private:
    void musterZeigen();
    QColor m_farbe = Qt::black;
};

// Shows the dialog preset with font and farbe; on OK both take the choice and true is returned,
// on cancel nothing changes.
bool schriftWaehlen(QWidget* parent, QFont& font, QColor& farbe);
