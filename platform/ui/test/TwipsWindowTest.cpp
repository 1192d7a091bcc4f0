// A window laid out in twips: sizes at the screen's resolution, tab order, clicks,
// a read-only text box.
#include <platform/ui/TwipsWindow.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

// Builds a three-control form. In each control entry the four numbers after the text are left,
// top, width and height in twips, as the geometry checks below confirm. The next value orders tab
// stops: Command2's 0 comes before Text1's 1. The last flag is set only on Text1, which the click
// test finds to be read-only.
TwipsWindowLayout ChipIdForm()
{
    TwipsWindowLayout layout;
    layout.name = "Form1";
    layout.caption = "ChipIdTool";
    layout.width = 8925;
    layout.height = 1080;
    layout.maximizeButton = false;
    layout.centred = true;
    layout.controls = {
        {"Label1", TwipsControlKind::Label, "锁芯片唯一ID：", 120, 457, 1260, 180, 2, false},
        {"Text1", TwipsControlKind::TextBox, "", 1440, 360, 4215, 375, 1, true},
        {"Command2", TwipsControlKind::Button, "取锁的ID号并复制到粘贴板中", 5760, 300, 2895, 495, 0, false},
    };
    return layout;
}

}  // namespace

TEST(Twips, ToPixelsAtAResolution)
{
    // A twip is 1/1440 inch, so pixels are twips × dpi / 1440: 1440 × 96 / 1440 = 96, and 8925 ×
    // 96 / 1440 = 595 exactly.
    EXPECT_EQ(TwipsToPixels(1440, 96), 96);
    EXPECT_EQ(TwipsToPixels(8925, 96), 595);
    EXPECT_EQ(TwipsToPixels(375, 96), 25);
    // 457 × 96 / 1440 = 30.47 and 2175 × 120 / 1440 = 181.25 both drop their fraction; both
    // fractions are below one half, so these cases do not tell truncation from rounding to
    // nearest.
    EXPECT_EQ(TwipsToPixels(457, 96), 30);     // 30.47
    EXPECT_EQ(TwipsToPixels(2175, 120), 181);  // 181.25
    EXPECT_EQ(TwipsToPixels(0, 144), 0);
}

TEST(TwipsWindow, ControlsSitAtTheirTwipsAndFollowTheTabOrder)
{
    TwipsWindow window(ChipIdForm());
    window.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.Widget()));
    // Expected pixels come from the primary screen's logical DPI, read separately for each axis,
    // so the test holds at any resolution: lefts and widths use the horizontal value, tops and
    // heights the vertical one.
    double dpiX = QGuiApplication::primaryScreen()->logicalDotsPerInchX();
    double dpiY = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    EXPECT_EQ(window.Widget()->size(), QSize(TwipsToPixels(8925, dpiX), TwipsToPixels(1080, dpiY)));
    EXPECT_EQ(window.Widget()->windowTitle(), QStringLiteral("ChipIdTool"));
    // The layout's maximizeButton = false must clear the window's maximize hint.
    EXPECT_FALSE(window.Widget()->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(window.ControlWidget("Text1")->geometry(), QRect(TwipsToPixels(1440, dpiX), TwipsToPixels(360, dpiY),
                                                               TwipsToPixels(4215, dpiX), TwipsToPixels(375, dpiY)));
    EXPECT_EQ(window.ControlWidget("Command2")->geometry(), QRect(TwipsToPixels(5760, dpiX), TwipsToPixels(300, dpiY),
                                                                  TwipsToPixels(2895, dpiX), TwipsToPixels(495, dpiY)));
    // Command2 first, then Text1; the label takes no focus.
    EXPECT_EQ(window.Widget()->focusWidget(), window.ControlWidget("Command2"));
    QTest::keyClick(window.ControlWidget("Command2"), Qt::Key_Tab);
    EXPECT_EQ(window.Widget()->focusWidget(), window.ControlWidget("Text1"));
    // A second Tab from the last stop wraps round to the first stop instead of leaving focus on
    // Text1.
    QTest::keyClick(window.ControlWidget("Text1"), Qt::Key_Tab);
    EXPECT_EQ(window.Widget()->focusWidget(), window.ControlWidget("Command2"));
    EXPECT_EQ(window.ControlWidget("Label1")->focusPolicy(), Qt::NoFocus);
    window.Close();
    EXPECT_FALSE(window.IsVisible());
}

TEST(TwipsWindow, ClicksRunTheirHandlerAndAReadOnlyBoxTakesNoTyping)
{
    TwipsWindow window(ChipIdForm());
    int clicks = 0;
    // The handler runs on the click and writes into the read-only box through SetText, so code can
    // still change what typing cannot.
    window.OnClick("Command2", [&] {
        ++clicks;
        window.SetText("Text1", "00112233445566778899AABBCCDDEEFF");
    });
    bool unloaded = false;
    window.OnUnload([&] { unloaded = true; });
    window.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.Widget()));
    // A real mouse click on the button widget, not a direct call, covers the wiring from the
    // button's click to the registered handler.
    QTest::mouseClick(qobject_cast<QPushButton*>(window.ControlWidget("Command2")), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(window.Text("Text1"), "00112233445566778899AABBCCDDEEFF");
    auto* text = qobject_cast<QLineEdit*>(window.ControlWidget("Text1"));
    text->setFocus();
    // Keys typed into the focused read-only box must leave the text exactly as SetText put it.
    QTest::keyClicks(text, "typed");
    EXPECT_EQ(window.Text("Text1"), "00112233445566778899AABBCCDDEEFF");
    EXPECT_TRUE(text->isReadOnly());
    // An unknown name yields null from Control instead of failing.
    EXPECT_EQ(window.Control("Nothing"), nullptr);
    window.Close();
    // Close runs the handler given to OnUnload.
    EXPECT_TRUE(unloaded);
}

TEST(TwipsWindow, TheWindowTextColourReachesLabelsNotButtons)
{
    TwipsWindowLayout layout = ChipIdForm();
    // The colour's low byte holds red, so 0x0000FF is read as pure red, matching QColor(255, 0, 0)
    // below.
    layout.foreColor = 0x0000FFu;  // red
    TwipsWindow window(layout);
    EXPECT_EQ(window.ControlWidget("Label1")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // Buttons keep their own text colour; the window's foreColor reaches labels only.
    EXPECT_NE(window.ControlWidget("Command2")->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
}
