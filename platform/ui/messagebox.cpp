/*
 * Builds modal message boxes and turns what the user did into an Answer. messageBox and
 * confirmDiscard differ in the button they preselect; both go through zeigeBox, which lets an
 * interceptor answer first and otherwise translates kind and buttons into Qt's, runs the box and
 * maps its result back with answerOf. The interceptor is a single object shared by all callers.
 */
#include "platform/ui/messagebox.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTranslator>

namespace ui {

namespace {

// Returns a reference so that setInterceptor can assign through it; the function is empty until
// then.
Interceptor& interceptor() {
    static Interceptor instance;
    return instance;
}

QMessageBox::Icon iconOf(Kind kind) {
    switch (kind) {
    case Kind::Error:
        return QMessageBox::Critical;
    case Kind::Warning:
        return QMessageBox::Warning;
    case Kind::Information:
        return QMessageBox::Information;
    case Kind::Confirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons buttonsOf(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok:
        return QMessageBox::Ok;
    case Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesCancel:
        return QMessageBox::Yes | QMessageBox::Cancel;
    case Buttons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// The programs' messages break their lines with "\r" (or "\r\n", as the files write them); a
// Qt label breaks only at "\n".
QString withLineBreaks(const QString& text) {
    QString t = text;
    // The pair must go first: replacing single "\r" first would turn "A\r\nB" into "A\n\nB", with
    // a blank line between.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

// A box closed without a button (window manager, Esc where no escape button exists) counts as
// the harmless answer: Ok for a single OK button, otherwise the second button.
Answer answerOf(int result, Buttons buttons) {
    switch (result) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    default:
        break;
    }
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::YesNo:
        return Answer::No;
    case Buttons::YesCancel:
    case Buttons::OkCancel:
        return Answer::Cancel;
    }
    return Answer::Cancel;
}

} // namespace

void zeigen(const plat::Meldungen& meldungen, QWidget* parent) {
    // Each helper returns only when its box is answered, so the boxes appear one at a time; an
    // empty list shows nothing.
    for (const plat::Meldung& m : meldungen) {
        switch (m.art) {
        case plat::Meldung::Art::Fehler:
            error(m.text, parent);
            break;
        case plat::Meldung::Art::Warnung:
            warning(m.text, parent);
            break;
        case plat::Meldung::Art::Information:
            information(m.text, parent);
            break;
        }
    }
}

QString caption(Kind kind) {
    switch (kind) {
    case Kind::Error:
        return QStringLiteral("Fehler");
    case Kind::Warning:
        return QStringLiteral("Warnung");
    case Kind::Information:
        return QStringLiteral("Information");
    case Kind::Confirmation:
        return QStringLiteral("Bestätigen");
    }
    return QString();
}

namespace {

Answer zeigeBox(Kind kind, const QString& text, Buttons buttons, QWidget* parent,
                QMessageBox::StandardButton vorbelegt) {
    // The interceptor sees the text as the caller wrote it, "\r" included, and learns nothing of
    // the preselected button or the parent.
    if (interceptor()) return interceptor()(kind, text, buttons);
    QMessageBox box(iconOf(kind), caption(kind), withLineBreaks(text), buttonsOf(buttons), parent);
    // Messages quote user data (names, paths): never read them as rich text.
    box.setTextFormat(Qt::PlainText);
    // vorbelegt must be among the buttons of the box; Qt ignores one that is not.
    box.setDefaultButton(vorbelegt);
    return answerOf(box.exec(), buttons);
}

} // namespace

Answer messageBox(Kind kind, const QString& text, Buttons buttons, QWidget* parent) {
    // Enter agrees by default: Yes where the box has one, otherwise Ok.
    return zeigeBox(kind, text, buttons, parent,
                    buttons == Buttons::YesNo || buttons == Buttons::YesCancel ? QMessageBox::Yes
                                                                               : QMessageBox::Ok);
}

bool confirmDiscard(const QString& text, QWidget* parent) {
    // Closing the box without a choice comes back from answerOf as No, so the data is kept in that
    // case too.
    return zeigeBox(Kind::Confirmation, text, Buttons::YesNo, parent, QMessageBox::No) == Answer::Yes;
}

void installGermanTranslation(QApplication& app) {
    // Deleted with its application, so a later application installs a new one.
    static QPointer<QTranslator> installed;
    if (installed) return;
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QApplication::installTranslator(translator)) {
        installed = translator;
    } else {
        // installed stays null after a failure, so the next call tries again; until then Qt's
        // texts stay as they were.
        delete translator;
    }
}

void setInterceptor(Interceptor i) {
    interceptor() = std::move(i);
}

WaitCursor::WaitCursor() {
    // Override cursors need a QApplication; without one, or with a plain QCoreApplication, the
    // cast gives null and nothing is set.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor() {
    // Qt stacks override cursors, so nested objects each take back one level and the hourglass
    // stays until the outermost ends.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::restoreOverrideCursor();
}

} // namespace ui
