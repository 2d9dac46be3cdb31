/*
 * Drives the numeric entry control through key events, input method commits, direct text changes
 * and spin steps, then checks the text, selection, value and beeps that result. Events are sent
 * straight to the inner text box, so the control need not be shown or focused. Beeps are counted
 * by the scripted port.
 */
#include "store/ui/UcNumeric.h"

#include "store/testing/ScriptedUiPort.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>

#include "common/testing/TestApp.h"

#include <gtest/gtest.h>

namespace {

struct UcNumericTest : ::testing::Test {
    // Runs before any fixture object is made. SetUp would be too late, because the member uc is a
    // widget and needs the application first.
    static void SetUpTestSuite() { mk::test::ensureApp(); }
    // Declared before uc, so it exists before the control is built and outlives it.
    mk::ScriptedUiPort port;
    UcNumeric uc;
    QLineEdit* txt() { return uc.textBox(); }
    void typeText(const QString& text)
    {
        for (const QChar ch : text) {
            // The key code is 0 and only the text is filled in, so the control has to go by the
            // character.
            QKeyEvent ev(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(txt(), &ev);
        }
    }
};

TEST_F(UcNumericTest, StartsAtMinAndOverTypingIsClampedWithOneBeep)
{
    uc.setMin(0);
    uc.setMax(59);
    EXPECT_EQ(txt()->text(), QStringLiteral("0"));
    int changes = 0;
    QObject::connect(&uc, &UcNumeric::Change, [&] { ++changes; });
    // With the old 0 selected, 6 replaces it; the next key makes 60, which is over 59 and is
    // corrected to 59.
    gsbSelectAllText(txt());
    typeText(QStringLiteral("6"));
    typeText(QStringLiteral("0"));
    EXPECT_EQ(txt()->text(), QStringLiteral("59"));
    EXPECT_EQ(txt()->selectedText(), QStringLiteral("59"));
    EXPECT_EQ(port.beeps, 1);
    EXPECT_EQ(changes, 2);  // one per keystroke, none for the correction
    EXPECT_EQ(uc.Value(), 59);
}

TEST_F(UcNumericTest, LettersAreDroppedAndFullWidthDigitsNarrowed)
{
    uc.setMax(59);
    gsbSelectAllText(txt());
    typeText(QStringLiteral("a"));
    EXPECT_EQ(txt()->text(), QStringLiteral("0"));
    // The dropped letter left the selection alone, so this digit replaces the 0 and does not
    // follow it.
    typeText(QStringLiteral("５"));
    EXPECT_EQ(txt()->text(), QStringLiteral("5"));
    EXPECT_EQ(port.beeps, 0);
}

TEST_F(UcNumericTest, CommittedInputMethodTextIsFiltered)
{
    uc.setMax(59);
    gsbSelectAllText(txt());
    QInputMethodEvent ev;
    ev.setCommitString(QStringLiteral("４あ2"));
    QApplication::sendEvent(txt(), &ev);
    EXPECT_EQ(txt()->text(), QStringLiteral("42"));
}

TEST_F(UcNumericTest, HostFormMayChangeTheKey)
{
    uc.setMax(99);
    // The handler gets the key by reference, and setting it to 0 drops the key: 123 arrives as 23.
    QObject::connect(&uc, &UcNumeric::KeyPress, [](int& k) {
        if (k == '1')
            k = 0;
    });
    gsbSelectAllText(txt());
    typeText(QStringLiteral("123"));
    EXPECT_EQ(txt()->text(), QStringLiteral("23"));
}

TEST_F(UcNumericTest, EmptiedFieldReturnsToMinSelected)
{
    uc.setMin(1);
    uc.setMax(12);
    uc.setValue(7);
    txt()->clear();
    EXPECT_EQ(txt()->text(), QStringLiteral("1"));
    EXPECT_EQ(txt()->selectedText(), QStringLiteral("1"));
    EXPECT_EQ(port.beeps, 1);
}

TEST_F(UcNumericTest, PastedTextIsClamped)
{
    uc.setMax(59);
    // setText sends no key events, so the limit must also hold for text that was never typed.
    txt()->setText(QStringLiteral("999999"));
    EXPECT_EQ(txt()->text(), QStringLiteral("59"));
}

TEST_F(UcNumericTest, SpinStepsWithinBoundsAndWraps)
{
    uc.setMax(59);
    uc.setValue(59);
    // Without wrap a step past the maximum stays at 59; with wrap it goes to 0, and back to 59 on
    // the way down.
    uc.spin(+1);
    EXPECT_EQ(uc.Value(), 59);
    uc.setWrap(true);
    uc.spin(+1);
    EXPECT_EQ(uc.Value(), 0);
    uc.spin(-1);
    EXPECT_EQ(uc.Value(), 59);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(txt(), &down);
    EXPECT_EQ(uc.Value(), 58);
    EXPECT_EQ(port.beeps, 0);
}

TEST_F(UcNumericTest, NarrowControlIsWidened)
{
    uc.show();
    uc.resize(10, 40);
    QApplication::processEvents();
    // The asked width of 10 grows to two spin widths, one for the text box, and the height follows
    // the text box, not the asked 40.
    EXPECT_EQ(uc.width(), 2 * UcNumeric::kSpinWidth);
    EXPECT_EQ(txt()->width(), UcNumeric::kSpinWidth);
    EXPECT_EQ(uc.height(), txt()->height());
}

} // namespace
