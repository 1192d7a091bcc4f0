/*
 * Checks that MessageBoxA passes its text, caption and style bytes unchanged to a handler
 * installed with SetMessageBoxHandler, returning what the handler returns, and that with no
 * handler it writes "caption: text" to standard error converted to UTF-8. Each test swaps in its
 * own handler and restores the previous one, so no test leaves a handler behind for the next.
 */
#include <platform/kernel.h>
#include <platform/settings.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// "错误" and "加载hid动态库时错误。" in the ANSI code page (GBK).
const char* const kErrorWord = "\xB4\xED\xCE\xF3";
const char* const kHidCaption = "\xBC\xD3\xD4\xD8hid\xB6\xAF\xCC\xAC\xBF\xE2\xCA\xB1\xB4\xED\xCE\xF3\xA1\xA3";

TEST(MessageBoxTest, GoesToTheInstalledHandlerWithTheCallersBytes)
{
    std::string text, caption;
    unsigned type = 0;
    // The handler's return value 7 becomes MessageBoxA's result, which the next line checks.
    platform::MessageBoxHandler before = platform::SetMessageBoxHandler([&](const char* t, const char* c, unsigned s) {
        text = t;
        caption = c;
        type = s;
        return 7;
    });
    EXPECT_EQ(MessageBoxA(nullptr, kErrorWord, kHidCaption, MB_ICONERROR), 7);
    EXPECT_EQ(text, kErrorWord);
    EXPECT_EQ(caption, kHidCaption);
    EXPECT_EQ(type, MB_ICONERROR);

    // Restoring the old handler hands back the one it replaced, here the test's lambda.
    platform::MessageBoxHandler mine = platform::SetMessageBoxHandler(before);
    EXPECT_TRUE(static_cast<bool>(mine));
}

TEST(MessageBoxTest, WithoutAHandlerItIsWrittenToStandardErrorInUtf8)
{
    platform::MessageBoxHandler before = platform::SetMessageBoxHandler(nullptr);
    ::testing::internal::CaptureStderr();
    int answer = MessageBoxA(nullptr, kErrorWord, kHidCaption, MB_ICONERROR);
    std::string written = ::testing::internal::GetCapturedStderr();
    platform::SetMessageBoxHandler(before);
    // With no handler there is no one to answer, and MessageBoxA gives IDOK.
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(written, "加载hid动态库时错误。: 错误\n");
}

TEST(MessageBoxTest, UndecodableBytesBecomeReplacementCharacters)
{
    platform::MessageBoxHandler before = platform::SetMessageBoxHandler(nullptr);
    ::testing::internal::CaptureStderr();
    MessageBoxA(nullptr, "a\xFF", "cut \xB4", MB_OK);
    std::string written = ::testing::internal::GetCapturedStderr();
    platform::SetMessageBoxHandler(before);
    // Bytes that cannot be decoded, including a lone byte at the end of the caption, each become
    // U+FFFD, written in UTF-8 as EF BF BD.
    EXPECT_EQ(written, "cut \xEF\xBF\xBD: a\xEF\xBF\xBD\n");
}

}  // namespace
