// The framework's message boxes: caption rules, icons and buttons, recorded through
// the prompt service; MessageBoxA of the platform reaches the same service.
#include "DemoDialog.h"

#include <platform/ansi.h>
#include <platform/ui/MessageBox.h>
#include <platform/ui/ScriptedPrompts.h>

#include <gtest/gtest.h>

using namespace platform::ui;

// Captions follow the application object: before one exists, the executable's name; while CDemoApp
// lives, its name Demo. An explicit caption wins and an empty one falls back to Demo.
TEST(MessageBoxes, CaptionIsTheProgramsNameUnlessOneIsGiven)
{
    ScriptedPrompts prompts;
    ScopedPrompts scope(prompts);
    // No application object: the executable's name.
    AfxMessageBox("返回ID错误");
    {
        demo::CDemoApp app;
        // Constructing the app makes it the one AfxGetApp returns; its destructor clears that
        // again, as checked after the block.
        EXPECT_EQ(AfxGetApp(), &app);
        AfxMessageBox("未找到加密锁,请插入加密锁后，再进行操作。", MB_ICONERROR);
        AfxMessageBox("已成功对加密狗进行了更新。", MB_ICONINFORMATION);
        // ShowMessageBox with no style records no icon, and all five boxes have only an OK button.
        ShowMessageBox("系统中存在多把加密锁，只对默认的锁进行操作。", "错误");
        ShowMessageBox("已复制ID到剪粘板中了。", "", MB_ICONINFORMATION);
        app.SetRegistryKey("应用程序向导生成的本地应用程序");
        EXPECT_EQ(app.RegistryKey(), "应用程序向导生成的本地应用程序");
    }
    EXPECT_EQ(AfxGetApp(), nullptr);

    struct Expected {
        const char* caption;
        PromptIcon icon;
    };
    const Expected expected[] = {{"ui_test", PromptIcon::None},
                                 {"Demo", PromptIcon::Error},
                                 {"Demo", PromptIcon::Information},
                                 {"错误", PromptIcon::None},
                                 {"Demo", PromptIcon::Information}};
    std::vector<RecordedMessageBox> boxes = prompts.MessageBoxes();
    ASSERT_EQ(boxes.size(), std::size(expected));
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i].caption, expected[i].caption) << i;
        EXPECT_EQ(boxes[i].icon, expected[i].icon) << i;
        EXPECT_EQ(boxes[i].buttons, PromptButtons::Ok) << i;
    }
}

// While a CDemoApp exists, MessageBoxA from the platform layer reaches the scripted prompts; the
// ANSI text is converted back, so the record holds the original UTF-8.
TEST(MessageBoxes, TheApplicationObjectRoutesPlatformBoxesThroughThePrompts)
{
    ScriptedPrompts prompts;
    ScopedPrompts scope(prompts);
    {
        demo::CDemoApp app;
        std::string text = platform::ansi::ToAnsi("错误?");
        std::string caption = platform::ansi::ToAnsi("加载hid动态库时错误。");
        // Queuing the answer makes the box expected, so no unexpected prompt is counted.
        prompts.AnswerNextMessageBox(IDOK);
        EXPECT_EQ(MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_ICONERROR), IDOK);
    }
    std::vector<RecordedMessageBox> boxes = prompts.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "错误?");
    EXPECT_EQ(boxes[0].caption, "加载hid动态库时错误。");
    EXPECT_EQ(boxes[0].icon, PromptIcon::Error);
    EXPECT_EQ(prompts.UnexpectedPrompts(), 0u);
}
