// The prompt seam: scripted answers, the record, the style decoding, the file filter
// text, MessageBoxA routed through the service and the result messages' text.
#include <platform/ansi.h>
#include <platform/kernel.h>
#include <platform/ui/MessageBoxRouting.h>
#include <platform/ui/PromptService.h>
#include <platform/ui/ResultText.h>
#include <platform/ui/ScriptedPrompts.h>

#include <gtest/gtest.h>

namespace ui = platform::ui;

// Answers are consumed front to back; a box with no queued answer gets the style's dismiss answer
// and counts as unexpected.
TEST(ScriptedPrompts, AnswersInQueueOrderAndRecordsEveryBox)
{
    ui::ScriptedPrompts prompts;
    ui::ScopedPrompts scope(prompts);
    prompts.AnswerNextMessageBox(IDOK);
    prompts.AnswerNextMessageBox(ui::IDNO);

    EXPECT_EQ(ui::Prompts().MessageBox("第一", "标题", MB_ICONERROR), IDOK);
    EXPECT_EQ(ui::Prompts().MessageBox("second", "T", ui::MB_YESNO | MB_ICONQUESTION), ui::IDNO);
    // Nothing queued: recorded as unexpected and dismissed, never waiting.
    EXPECT_EQ(ui::Prompts().MessageBox("third", "T", ui::MB_OKCANCEL), ui::IDCANCEL);
    // With the queue empty this box is unexpected too and is dismissed with IDOK, since MB_OK has
    // only that button, so two boxes count as unexpected.
    EXPECT_EQ(ui::Prompts().MessageBox("fourth", "T", MB_OK), IDOK);

    std::vector<ui::RecordedMessageBox> boxes = prompts.MessageBoxes();
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].text, "第一");
    EXPECT_EQ(boxes[0].caption, "标题");
    EXPECT_EQ(boxes[0].icon, ui::PromptIcon::Error);
    EXPECT_EQ(boxes[0].buttons, ui::PromptButtons::Ok);
    EXPECT_TRUE(boxes[0].expected);
    // MB_YESNO | MB_ICONQUESTION decodes into a question icon and Yes/No buttons.
    EXPECT_EQ(boxes[1].icon, ui::PromptIcon::Question);
    EXPECT_EQ(boxes[1].buttons, ui::PromptButtons::YesNo);
    EXPECT_FALSE(boxes[2].expected);
    EXPECT_EQ(prompts.UnexpectedPrompts(), 2u);
    EXPECT_EQ(prompts.PendingAnswers(), 0u);
    EXPECT_EQ(prompts.MessageTexts(), (std::vector<std::string>{"第一", "second", "third", "fourth"}));
}

TEST(ScriptedPrompts, FileDialogChoosesCancelsAndRecordsTheRequest)
{
    ui::ScriptedPrompts prompts;
    ui::ScopedPrompts scope(prompts);
    prompts.ChooseNextFile("/tmp/a.dat");
    prompts.CancelNextFileDialog();

    ui::OpenFileRequest request;
    request.title = "请选择要更新的DATA文件...";
    // The explicit length 28 keeps the embedded NULs: 18 bytes of description, its NUL, 6 of
    // pattern, the closing pair of NULs and the literal's own terminator. A string_view built from
    // the pointer alone would stop at the first NUL.
    request.filters = ui::FiltersFromPairs(std::string_view("DATA Files (*.dat)\0*.dat;\0\0", 28));
    request.flags = ui::OFN_EXPLORER | ui::OFN_FILEMUSTEXIST;

    EXPECT_EQ(ui::ChooseOpenFile(request), std::optional<std::string>("/tmp/a.dat"));
    EXPECT_EQ(ui::ChooseOpenFile(request), std::nullopt);
    EXPECT_EQ(ui::ChooseOpenFile(request), std::nullopt);  // unexpected: cancelled

    std::vector<ui::RecordedFileDialog> dialogs = prompts.FileDialogs();
    ASSERT_EQ(dialogs.size(), 3u);
    EXPECT_EQ(dialogs[0].request, request);
    EXPECT_EQ(dialogs[0].request.filters, (std::vector<ui::FileFilter>{{"DATA Files (*.dat)", "*.dat;"}}));
    // 0x00081000 is OFN_EXPLORER (0x00080000) together with OFN_FILEMUSTEXIST (0x00001000).
    EXPECT_EQ(dialogs[0].request.flags, 0x00081000u);
    EXPECT_TRUE(dialogs[1].expected);
    EXPECT_FALSE(dialogs[2].expected);
    // Only the third call found no scripted answer.
    EXPECT_EQ(prompts.UnexpectedPrompts(), 1u);
}

TEST(ScriptedPrompts, ObserverSeesTheBoxWhileItShows)
{
    ui::ScriptedPrompts prompts;
    ui::ScopedPrompts scope(prompts);
    std::vector<std::string> seen;
    // The observer runs for each box as it is shown and receives that box's record.
    prompts.OnMessageBox([&](const ui::RecordedMessageBox& box) { seen.push_back(box.caption + "|" + box.text); });
    ui::Prompts().MessageBox("t", "c", MB_OK);
    EXPECT_EQ(seen, (std::vector<std::string>{"c|t"}));
}

TEST(ChooseOpenFile, RefusesAPathThatDoesNotFitThePathBuffer)
{
    ui::ScriptedPrompts prompts;
    ui::ScopedPrompts scope(prompts);
    ui::OpenFileRequest request;
    // pathBufferSize counts the terminating NUL, so a path fits only when it is shorter than the
    // buffer.
    request.pathBufferSize = 8;
    prompts.ChooseNextFile("/a/b.da");   // 7 bytes and the NUL: fits
    prompts.ChooseNextFile("/a/bc.da");  // 8 bytes and the NUL: does not
    prompts.ChooseNextFile("");
    EXPECT_EQ(ui::ChooseOpenFile(request), std::optional<std::string>("/a/b.da"));
    EXPECT_EQ(ui::ChooseOpenFile(request), std::nullopt);
    // An empty chosen path also comes back as no file.
    EXPECT_EQ(ui::ChooseOpenFile(request), std::nullopt);
}

// FiltersFromPairs reads description and pattern strings in turn until an empty string or the end
// of the view; a description whose pattern is empty yields no filter.
TEST(FileFilters, PairsAndPatterns)
{
    struct Case {
        std::string_view pairs;
        std::vector<ui::FileFilter> filters;
    };
    const Case cases[] = {
        {std::string_view("Bin Files (*.bin)\0*.bin;\0\0", 27), {{"Bin Files (*.bin)", "*.bin;"}}},
        {std::string_view("A\0*.a\0B\0*.b; *.c\0\0", 19), {{"A", "*.a"}, {"B", "*.b; *.c"}}},
        {std::string_view("A\0*.a", 5), {{"A", "*.a"}}},  // no closing empty string
        {std::string_view("A\0\0", 3), {}},               // a description without patterns
        {std::string_view("", 0), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::FiltersFromPairs(c.pairs), c.filters);
    // PatternsOf splits the pattern text at semicolons, trims spaces and drops empty pieces, so a
    // trailing ";;" adds nothing.
    EXPECT_EQ(ui::PatternsOf({"B", "*.b; *.c;;"}), (std::vector<std::string>{"*.b", "*.c"}));
}

// DismissAnswer is what an unanswered box returns: IDOK when Ok is the only button, otherwise the
// negative button, IDCANCEL or IDNO.
TEST(PromptStyles, IconsButtonsAndDismissAnswers)
{
    struct Case {
        UINT type;
        ui::PromptIcon icon;
        ui::PromptButtons buttons;
        int dismiss;
    };
    const Case cases[] = {
        {MB_OK, ui::PromptIcon::None, ui::PromptButtons::Ok, IDOK},
        {MB_ICONERROR, ui::PromptIcon::Error, ui::PromptButtons::Ok, IDOK},
        {MB_ICONINFORMATION, ui::PromptIcon::Information, ui::PromptButtons::Ok, IDOK},
        {MB_ICONWARNING | ui::MB_OKCANCEL, ui::PromptIcon::Warning, ui::PromptButtons::OkCancel, ui::IDCANCEL},
        {ui::MB_YESNO, ui::PromptIcon::None, ui::PromptButtons::YesNo, ui::IDNO},
        {0x000000F0u | 0x0000000Fu, ui::PromptIcon::None, ui::PromptButtons::Ok, IDOK},
    };
    // The last case sets every bit of the icon and button fields; that combination matches no
    // known style and decodes as no icon, Ok and IDOK.
    for (const Case& c : cases) {
        EXPECT_EQ(ui::IconOf(c.type), c.icon) << c.type;
        EXPECT_EQ(ui::ButtonsOf(c.type), c.buttons) << c.type;
        EXPECT_EQ(ui::DismissAnswer(c.type), c.dismiss) << c.type;
    }
}

// MessageBoxRouting sends MessageBoxA to the prompt service only while it exists; the box after
// the block goes to the kernel's own handling and is not recorded, so one box remains.
TEST(MessageBoxRouting, PlatformBoxesReachTheServiceInUtf8)
{
    ui::ScriptedPrompts prompts;
    ui::ScopedPrompts scope(prompts);
    {
        ui::MessageBoxRouting routing;
        prompts.AnswerNextMessageBox(IDOK);
        std::string text = platform::ansi::ToAnsi("错误");
        std::string caption = platform::ansi::ToAnsi("加载SetupApi动态库时错误。");
        EXPECT_EQ(MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_ICONERROR), IDOK);
    }
    MessageBoxA(nullptr, "after", "routing ended", MB_OK);  // back to the kernel's own handling
    std::vector<ui::RecordedMessageBox> boxes = prompts.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "错误");
    EXPECT_EQ(boxes[0].caption, "加载SetupApi动态库时错误。");
    EXPECT_EQ(boxes[0].icon, ui::PromptIcon::Error);
}

TEST(Prompts, DefaultAndOverrideLayers)
{
    ui::ScriptedPrompts fallback;
    ui::ScriptedPrompts scripted;
    // SetDefaultPrompts returns the previous default, which is restored at the end so later tests
    // see the service they started with.
    ui::PromptService* before = ui::SetDefaultPrompts(&fallback);
    EXPECT_EQ(&ui::Prompts(), &fallback);
    {
        // ScopedPrompts overrides the default only for its lifetime; afterwards Prompts() is the
        // fallback again.
        ui::ScopedPrompts scope(scripted);
        EXPECT_EQ(&ui::Prompts(), &scripted);
    }
    EXPECT_EQ(&ui::Prompts(), &fallback);
    ui::SetDefaultPrompts(before);
}

// ResultText appends the error-code suffix after a comma only for negative codes; zero and
// positive codes return the message unchanged.
TEST(ResultText, AppendsANegativeCodeOnly)
{
    EXPECT_EQ(ui::ResultText(-7, "更新要派发的锁的下载密钥时错误。"), "更新要派发的锁的下载密钥时错误。,错误码是：-7");
    EXPECT_EQ(ui::ResultText(-1179, "不能打开要导入的数据文件："), "不能打开要导入的数据文件：,错误码是：-1179");
    EXPECT_EQ(ui::ResultText(0, "已成功对加密狗进行了更新。"), "已成功对加密狗进行了更新。");
    EXPECT_EQ(ui::ResultText(5, "从要授权的的加密锁中导出随机密钥时错误。"),
              "从要授权的的加密锁中导出随机密钥时错误。");
}
