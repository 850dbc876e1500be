#pragma once
// What the layout editors' windows share beside the font dialog: the picture of a layout, chosen
// in the picture-open dialog and read from its file.
#include <QImage>
#include <QString>

class QWidget;

namespace blatt {

// The picture-open dialog, offering every picture format Qt reads, opened in the folder of the
// picture chosen before (bisher). The chosen file's full path in native form, or an empty text when
// the user cancelled.
QString bildWaehlen(QWidget* parent, const QString& bisher);

// The picture in the file at pfad; plat::Fehler (German) when the file is no readable picture.
QImage bildLesen(const QString& pfad);

} // namespace blatt
