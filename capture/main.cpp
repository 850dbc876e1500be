// TirraskoPro, the finish-line capture station. Its data directory is the current directory.
#include "capture/formzeiterfassung.h"
#include "platform/ui/messagebox.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TirraskoPro"));
    ui::installGermanTranslation(app);
    // A second station on the same directory ends here, after its message, having touched nothing.
    const std::unique_ptr<TFormZeiterfassung> FormZeiterfassung = stationOeffnen();
    if (!FormZeiterfassung) return 1;
    FormZeiterfassung->show();
    return QApplication::exec();
}
