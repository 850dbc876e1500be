/*
 * Exercises the message boxes along two paths: real QMessageBox windows, and an interceptor that
 * answers in the window's place. For the real ones, showAndClick starts the call under test, lets
 * a callback read and end the box, and hands back both the returned answer and a snapshot of what
 * was on screen. The last test uses the same dialog helper but presses the default button instead
 * of one chosen by caption. The wait cursor test works on QApplication's override cursor, which is
 * shared by the whole process, as is the interceptor, so each test must leave them as it found
 * them.
 */
#include "platform/ui/messagebox.h"

#include "tests/common/dialoge.h"
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// A copy of what the box showed, taken while it is open, so the tests can compare it after the
// call has returned without touching the widget.
struct Seen {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons; // without "&"
};

// Shows a real box; a timer reads it once it is up and clicks the button whose text is click.
std::pair<ui::Answer, Seen> showAndClick(ui::Kind kind, const QString& text, ui::Buttons buttons,
                                         const QString& click) {
    // Both lambdas below write into these two locals by reference; they are read only after
    // mitDialogen has returned.
    Seen seen;
    ui::Answer answer{};
    testutil::mitDialogen({{QString(),
                            [&](QWidget* w) {
                                auto* box = qobject_cast<QMessageBox*>(w);
                                // A failed ASSERT leaves only this lambda, so showAndClick still
                                // returns, with an empty snapshot.
                                ASSERT_NE(box, nullptr);
                                seen.title = box->windowTitle();
                                seen.text = box->text();
                                seen.icon = box->icon();
                                QAbstractButton* target = nullptr;
                                for (QAbstractButton* b : box->buttons()) {
                                    // Captions can carry a mnemonic mark: "&Ja" becomes "Ja" and
                                    // then matches the caller's plain text.
                                    const QString t = b->text().remove(QLatin1Char('&'));
                                    seen.buttons.append(t);
                                    if (t == click) target = b;
                                }
                                // With no matching caption the box is ended without a button, so a
                                // wrong caption shows up as a wrong answer instead of leaving the
                                // box open.
                                if (target)
                                    target->click();
                                else
                                    box->done(-1);
                            }}},
                          [&] { answer = ui::messageBox(kind, text, buttons); });
    return {answer, seen};
}

} // namespace

TEST(MessageBox, GermanCaptionsButtonsAndAnswers) {
    // One row is one box: what to ask for, which caption to click, and what must come back. Yes/No
    // on a confirmation has two rows, so that both of its answers are checked.
    struct Case {
        ui::Kind kind;
        ui::Buttons buttons;
        QString click;
        ui::Answer answer;
        QString title;
        QMessageBox::Icon icon;
        QStringList texts;
    };
    const QString ja = QStringLiteral("Ja"), nein = QStringLiteral("Nein"), ok = QStringLiteral("OK"),
                  abbrechen = QStringLiteral("Abbrechen");
    const Case cases[] = {
        {ui::Kind::Error,
         ui::Buttons::Ok,
         ok,
         ui::Answer::Ok,
         QStringLiteral("Fehler"),
         QMessageBox::Critical,
         {ok}},
        {ui::Kind::Warning,
         ui::Buttons::OkCancel,
         abbrechen,
         ui::Answer::Cancel,
         QStringLiteral("Warnung"),
         QMessageBox::Warning,
         {ok, abbrechen}},
        {ui::Kind::Information,
         ui::Buttons::Ok,
         ok,
         ui::Answer::Ok,
         QStringLiteral("Information"),
         QMessageBox::Information,
         {ok}},
        {ui::Kind::Confirmation,
         ui::Buttons::YesNo,
         nein,
         ui::Answer::No,
         QStringLiteral("Bestätigen"),
         QMessageBox::Question,
         {ja, nein}},
        {ui::Kind::Confirmation,
         ui::Buttons::YesNo,
         ja,
         ui::Answer::Yes,
         QStringLiteral("Bestätigen"),
         QMessageBox::Question,
         {ja, nein}},
        {ui::Kind::Confirmation,
         ui::Buttons::YesCancel,
         ja,
         ui::Answer::Yes,
         QStringLiteral("Bestätigen"),
         QMessageBox::Question,
         {ja, abbrechen}},
    };
    for (const Case& c : cases) {
        const auto [answer, seen] = showAndClick(c.kind, QStringLiteral("Text"), c.buttons, c.click);
        EXPECT_EQ(answer, c.answer) << c.title.toStdString();
        EXPECT_EQ(seen.title, c.title);
        EXPECT_EQ(seen.icon, c.icon);
        // Sorted copies, because the order of the buttons is not part of the check: "Nein", "Ja"
        // passes for {ja, nein}.
        QStringList got = seen.buttons, want = c.texts;
        got.sort();
        want.sort();
        EXPECT_EQ(got, want) << c.title.toStdString();
    }
}

TEST(MessageBox, CarriageReturnBreaksLineAndTextIsPlain) {
    const auto [answer, seen] = showAndClick(
        ui::Kind::Information,
        QStringLiteral("Sie versuchen das Programm gleichzeitig 2x zu starten,\roder <b>nicht</b>"),
        ui::Buttons::Ok, QStringLiteral("OK"));
    EXPECT_EQ(answer, ui::Answer::Ok);
    // Only the \r differs from the input, having become \n; the tags stay in the text as typed.
    EXPECT_EQ(seen.text,
              QStringLiteral("Sie versuchen das Programm gleichzeitig 2x zu starten,\noder <b>nicht</b>"));
}

// The empty caption matches no button, so showAndClick ends the box with done(-1). The answer is
// then the declining one of the pair, No or Cancel, and not Yes.
TEST(MessageBox, ClosedWithoutButtonGivesHarmlessAnswer) {
    EXPECT_EQ(showAndClick(ui::Kind::Confirmation, QStringLiteral("?"), ui::Buttons::YesNo, QString()).first,
              ui::Answer::No);
    EXPECT_EQ(
        showAndClick(ui::Kind::Confirmation, QStringLiteral("?"), ui::Buttons::YesCancel, QString()).first,
        ui::Answer::Cancel);
}

TEST(MessageBox, InterceptorAnswersInsteadOfWindow) {
    std::vector<std::pair<ui::Kind, QString>> seen;
    ui::setInterceptor([&](ui::Kind k, const QString& t, ui::Buttons) {
        seen.emplace_back(k, t);
        return ui::Answer::Yes;
    });
    EXPECT_TRUE(ui::confirm(QStringLiteral("Wirklich?")));
    ui::error(QStringLiteral("Kaputt"));
    // Removed before the ASSERT, which may leave the test early: the interceptor holds a reference
    // to the local list and must not outlive it.
    ui::setInterceptor({});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, ui::Kind::Confirmation);
    EXPECT_EQ(seen[1].second, QStringLiteral("Kaputt"));
}

TEST(WaitCursor, SetWhileAliveRestoredOnEveryPath) {
    // The starting point has to be clean, since a cursor left over from elsewhere would make the
    // later checks for null fail.
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    {
        ui::WaitCursor w;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    try {
        ui::WaitCursor w;
        // Unwinding destroys w before the handler is entered, so the cursor must already be
        // restored after the catch.
        throw std::runtime_error("x");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Enter on a question that would throw typed data away keeps it; an ordinary question says yes.
TEST(MessageBox, EnterOnADiscardQuestionKeepsTheData) {
    const auto enterDruecken = [](const std::function<bool()>& frage) {
        bool antwort = false;
        testutil::mitDialogen({{QString(),
                                [](QWidget* w) {
                                    auto* box = qobject_cast<QMessageBox*>(w);
                                    ASSERT_TRUE(box && box->defaultButton());
                                    box->defaultButton()->click(); // what Enter does
                                }}},
                              [&] { antwort = frage(); });
        return antwort;
    };
    // The same key press gives opposite results: the default button of confirmDiscard yields
    // false, that of confirm yields true.
    EXPECT_FALSE(enterDruecken([] { return ui::confirmDiscard(QStringLiteral("Eingaben verwerfen?")); }));
    EXPECT_TRUE(enterDruecken([] { return ui::confirm(QStringLiteral("Weiter?")); }));
}
