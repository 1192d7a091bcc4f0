// Choosing the update file and updating the key it was made for: the messages, the
// key's content afterwards, the bytes the keys received, and the path the edit shows.
#include "DialogFixture.h"

#include <platform/ui/testing/BrowseRequest.h>

#include <QCursor>

#include <algorithm>
#include <cstring>

namespace update::dialog::test {
namespace {

// Turns a 16-byte array from the file content into Bytes so that it compares with the simulator's
// key state.
Bytes ToBytes(const std::array<uint8_t, 16>& bytes) { return Bytes(bytes.begin(), bytes.end()); }

// The wait cursor while each message box shows, and after the handler.
struct CursorWatch {
    std::vector<bool> waitAtBox;
    void Attach(platform::ui::ScriptedPrompts& prompts)
    {
        // Records at each box whether a wait cursor is the override cursor, which shows whether
        // the box appeared while the update's CWaitCursor was alive.
        prompts.OnMessageBox([this](const RecordedMessageBox&) {
            const QCursor* cursor = QApplication::overrideCursor();
            waitAtBox.push_back(cursor != nullptr && cursor->shape() == Qt::WaitCursor);
        });
    }
};

TEST_F(DialogTest, BrowsePutsTheChosenFileIntoTheEditAndCancelChangesNothing)
{
    Serve(1);
    const std::string chosen = files_.File("键 1.dat");
    prompts_.ChooseNextFile(chosen);
    // Queued second: the first Browse takes the chosen file and the second is cancelled.
    prompts_.CancelNextFileDialog();
    CUpateLumoDataDlg dialog;
    uitest::RunModal(dialog, [&] {
        Type(dialog, IDC_CHIP_ID, "typed");
        Click(dialog, IDC_BROWSE);
        EXPECT_EQ(EditText(dialog, IDC_FILE), chosen);
        EXPECT_EQ(dialog.m_strFile, chosen);
        // The typed chip ID reached the member, so Browse exchanged the dialog's data before it
        // filled the file edit.
        EXPECT_EQ(dialog.m_strChipId, "typed");  // taken from the edit before the choice

        Type(dialog, IDC_FILE, "kept");
        Click(dialog, IDC_BROWSE);
        EXPECT_EQ(EditText(dialog, IDC_FILE), "kept");
        // After a cancel, the edit keeps what was typed and the member keeps the earlier choice,
        // because no data exchange took place.
        EXPECT_EQ(dialog.m_strFile, chosen);
    });
    const std::vector<platform::ui::RecordedFileDialog> dialogs = prompts_.FileDialogs();
    ASSERT_EQ(dialogs.size(), 2u);
    const platform::ui::OpenFileRequest& request = dialogs[0].request;
    // The filter arrives split into its description and its pattern; the second request is the
    // same in every field.
    uitest::ExpectBrowseRequest(request, "请选择要更新的DATA文件...", {"DATA Files (*.dat)", "*.dat;"});
    EXPECT_EQ(dialogs[1].request, request);
    EXPECT_EQ(prompts_.UnexpectedPrompts(), 0u);
    EXPECT_TRUE(prompts_.MessageBoxes().empty());
}

TEST_F(DialogTest, AnUpdateWritesTheFileIntoItsKeyAndSaysSo)
{
    Serve(1);
    // 1000 is below 0x8000, so the file carries a BIN and the BIN step runs.
    const std::string path = WriteFileFor(0, 1000);
    prompts_.ChooseNextFile(path);
    prompts_.AnswerNextMessageBox();
    CursorWatch cursor;
    cursor.Attach(prompts_);
    CUpateLumoDataDlg dialog;
    uitest::RunModal(dialog, [&] {
        Click(dialog, IDC_BROWSE);
        Click(dialog, IDC_UPDATE);
        EXPECT_EQ(dialog.m_status.GetWindowText(), "正在更新密钥数据...");
        EXPECT_EQ(dialog.ControlTextColor(IDC_STATUS), 0xFF0000u);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait cursor ends with the update";
        EXPECT_TRUE(dialog.Window()->isVisible());
    });
    const std::vector<RecordedMessageBox> boxes = prompts_.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kUpdated);
    EXPECT_EQ(boxes[0].icon, PromptIcon::Information);
    EXPECT_EQ(boxes[0].caption, "UpateLumoData");
    // A single true: the result box showed while the handler's CWaitCursor was still alive.
    EXPECT_EQ(cursor.waitAtBox, (std::vector<bool>{true}));

    const keysim::KeyState key = Key(0);
    EXPECT_FALSE(key.open);
    EXPECT_EQ(key.downloadKey, ToBytes(content_.newKeyData));
    EXPECT_EQ(key.client.bin, content_.binData);
    EXPECT_EQ(key.client.areas[1], ToBytes(content_.idData));
    EXPECT_EQ(key.client.areas[3], content_.area3);
    EXPECT_EQ(key.client.areas[2], content_.area2);

    // The chip ID at start, the search's chip ID, the sequence opened with the file's
    // code, and CloseKey last.
    const Bytes commands = Commands(0);
    ASSERT_GE(commands.size(), 6u);
    // 0x53 twice (the start's read and the search's), then 0xF2, then 0x87, which opens the key
    // with the file's verification code as checked below, then 0x99 and 0x94.
    EXPECT_EQ(Bytes(commands.begin(), commands.begin() + 6), (Bytes{0x53, 0x53, 0xF2, 0x87, 0x99, 0x94}));
    EXPECT_EQ(commands.back(), 0x88);
    const std::vector<keysim::TraceEvent> sets = keysim::Filter(sim_->Trace(), "set_feature", 0);
    // Bytes 2 to 9 of the fourth command's report are the verification code the key was opened
    // with, in hex as the file holds it.
    EXPECT_EQ(keysim::ToHex(Bytes(sets[3].report.begin() + 2, sets[3].report.begin() + 10)), content_.verfCodeText);
}

// A scenario that makes one step fail, the box text expected, and the command byte the key
// received just before CloseKey (0x88).
struct FailureCase {
    const char* scenario;
    std::string message;
    uint8_t lastCommandBeforeClose;
};

TEST_F(DialogTest, AFailingStepShowsItsMessageWithANegativeCode)
{
    // A negative status puts its code after the text. Status 5 is positive, so its message stands
    // alone, because ShowResult adds the code only below zero.
    const FailureCase cases[] = {
        {"0 status -7 command 94", "更新要派发的锁的下载密钥时错误。,错误码是：-7", 0x94},
        {"0 status 5 command 99", "从要授权的的加密锁中导出随机密钥时错误。", 0x99},
        {"0 status -3 command F2",
         "2021年前发行的加密狗不再支持功能。\r\n要支持旧的加密狗，请重使用旧的5.0软件！,错误码是：-3", 0xF2},
        // The refused ID page never reaches the key: the download-key update is the last it took.
        {"0 set_feature error 31 command 9D", "导入ID数据到用户锁时错误。,错误码是：-93", 0x94},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.scenario);
        prompts_.Clear();
        Serve(1, c.scenario);
        // 0x8000 leaves the BIN out, so the ID step comes straight after the download-key update.
        const std::string path = WriteFileFor(0, 0x8000);
        prompts_.ChooseNextFile(path);
        prompts_.AnswerNextMessageBox();
        CUpateLumoDataDlg dialog;
        uitest::RunModal(dialog, [&] {
            Click(dialog, IDC_BROWSE);
            Click(dialog, IDC_UPDATE);
            EXPECT_TRUE(dialog.Window()->isVisible()) << "a failure leaves the dialog open";
        });
        EXPECT_EQ(prompts_.MessageTexts(), std::vector<std::string>{c.message});
        ExpectOnlyErrorBoxes();
        const Bytes commands = Commands(0);
        ASSERT_GE(commands.size(), 2u);
        EXPECT_EQ(commands.back(), 0x88) << "the key is closed after the failure";
        EXPECT_EQ(commands[commands.size() - 2], c.lastCommandBeforeClose) << "nothing is sent after the failing step";
    }
}

TEST_F(DialogTest, AFileThatCannotBeReadIsReportedAndNothingReachesTheKey)
{
    struct Case {
        const char* name;
        std::function<std::string(DialogTest&)> file;
        std::string message;
    };
    // The lambdas capture nothing and take the fixture as an argument, so each case's file is made
    // only when the loop reaches that case.
    const Case cases[] = {
        {"missing file", [](DialogTest& t) { return t.files_.File("missing.dat"); },
         "不能打开要导入的数据文件：" + files_.File("missing.dat") + ",错误码是：-1179"},
        {"bad magic",
         [](DialogTest& t) {
             // Only the first magic byte differs, and the file is refused as not an update file.
             return t.WriteFileFor(0, 0x8000, [](keysim::tools::UpdateFileContent& c) { c.magic[0] = 'Q'; });
         },
         "所选文件不是有效的加密授权文件。,错误码是：-1178"},
        {"cut short",
         [](DialogTest& t) {
             const std::string path = t.files_.File("short.dat");
             Bytes bytes = keysim::tools::SerializeUpdateFile(keysim::tools::ContentForKey(t.Key(0), 0x8000));
             // A well-formed file cut to its first 100 bytes: it opens, but reading its data
             // fails.
             bytes.resize(100);
             keysim::tools::WriteBytes(path, bytes);
             return path;
         },
         "从数据文件中读出数据时错误。,错误码是：-1181"},
    };
    Serve(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts_.Clear();
        const std::string path = c.file(*this);
        prompts_.AnswerNextMessageBox();
        CUpateLumoDataDlg dialog;
        uitest::RunModal(dialog, [&] {
            Type(dialog, IDC_FILE, path);
            Click(dialog, IDC_UPDATE);
        });
        EXPECT_EQ(prompts_.MessageTexts(), std::vector<std::string>{c.message});
        ExpectOnlyErrorBoxes();
    }
    // Three dialogs each read the chip ID at start, and none of the file failures gets as far as
    // the key search.
    EXPECT_EQ(Commands(0), Bytes(3, 0x53)) << "only each start's chip-ID read";
}

TEST_F(DialogTest, AFileForAKeyThatIsNotAttachedShowsOnlyTheNotFoundMessage)
{
    Serve(1);
    const std::string other = "00112233445566778899AABBCCDDEEFF";
    // The file names a chip ID that no served key has, so the search visits the one key and finds
    // nothing.
    const std::string path = WriteFileFor(0, 1000, [&](keysim::tools::UpdateFileContent& c) { c.chipIdText = other; });
    prompts_.AnswerNextMessageBox();
    CUpateLumoDataDlg dialog;
    uitest::RunModal(dialog, [&] {
        Type(dialog, IDC_FILE, path);
        Click(dialog, IDC_UPDATE);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // The status line still shows its start text, because the handler returned before the
        // StatusLine was made.
        EXPECT_EQ(dialog.m_status.GetWindowText(), "提示：用于远程更新加密狗中的数据");
    });
    EXPECT_EQ(prompts_.MessageTexts(),
              std::vector<std::string>{"未找到芯片ID为“" + other + "”的加密锁，请插入对应的授权锁后再进行操作。"});
    ExpectOnlyErrorBoxes();
    EXPECT_EQ(Commands(0), (Bytes{0x53, 0x53})) << "the start's read and the search's, nothing else";
}

TEST_F(DialogTest, WithSeveralKeysTheUpdateTakesTheOneWhoseChipIdMatchesInAnyCase)
{
    Serve(3);
    const keysim::KeyState untouched = Key(2);
    // The file's chip ID is written in lower case, and the search still matches it to key 1's ID.
    const std::string path = WriteFileFor(1, 0x8000, [](keysim::tools::UpdateFileContent& c) {
        std::transform(c.chipIdText.begin(), c.chipIdText.end(), c.chipIdText.begin(),
                       [](char ch) { return static_cast<char>(std::tolower(static_cast<unsigned char>(ch))); });
    });
    prompts_.AnswerNextMessageBox();  // several keys at start
    prompts_.AnswerNextMessageBox();  // the result
    CUpateLumoDataDlg dialog;
    uitest::RunModal(dialog, [&] {
        Type(dialog, IDC_FILE, path);
        Click(dialog, IDC_UPDATE);
    });
    EXPECT_EQ(prompts_.MessageTexts(), (std::vector<std::string>{kSeveralKeys, kUpdated}));
    EXPECT_EQ(Key(1).downloadKey, ToBytes(content_.newKeyData));
    EXPECT_EQ(Key(1).client.areas[1], ToBytes(content_.idData));
    // With three keys at start nothing was read, so key 0's single 0x53 is the search's read. The
    // search then matched key 1 and never reached key 2.
    EXPECT_EQ(Commands(0), (Bytes{0x53})) << "key 0 is only asked its chip ID";
    EXPECT_EQ(Commands(2), Bytes{}) << "the search stops at the match";
    EXPECT_EQ(Key(2).downloadKey, untouched.downloadKey);
}

// The update reads the file the edit shows, typed or chosen, not the one of an
// earlier exchange.
TEST_F(DialogTest, TheUpdateReadsThePathTheEditShows)
{
    Serve(1);
    const std::string good = WriteFileFor(0, 0x8000, {}, "good.dat");
    const std::string bad = WriteFileFor(
        0, 0x8000, [](keysim::tools::UpdateFileContent& c) { c.magic[13] = 'x'; }, "bad.dat");
    prompts_.ChooseNextFile(good);
    prompts_.AnswerNextMessageBox();
    prompts_.AnswerNextMessageBox();
    CUpateLumoDataDlg dialog;
    uitest::RunModal(dialog, [&] {
        // Chosen with "浏览...", then replaced by typing: the typed file is read.
        Click(dialog, IDC_BROWSE);
        // The typed path replaces the chosen one and the update reads the edit. The bad file stops
        // the update before any key search, so key 0 has received only the start's read.
        Type(dialog, IDC_FILE, bad);
        Click(dialog, IDC_UPDATE);
        EXPECT_EQ(dialog.m_strFile, bad);
        EXPECT_EQ(Commands(0), (Bytes{0x53}));

        // Typed without any exchange before: the typed file is read and the key updated.
        Type(dialog, IDC_FILE, good);
        Click(dialog, IDC_UPDATE);
    });
    EXPECT_EQ(prompts_.MessageTexts(),
              (std::vector<std::string>{"所选文件不是有效的加密授权文件。,错误码是：-1178", kUpdated}));
    EXPECT_EQ(Key(0).downloadKey, ToBytes(content_.newKeyData));
}

TEST_F(DialogTest, AnUpdateWithNoPathGivenCannotOpenTheFile)
{
    Serve(1);
    prompts_.AnswerNextMessageBox();
    CUpateLumoDataDlg dialog;
    uitest::RunModal(dialog, [&] { Click(dialog, IDC_UPDATE); });
    // With an empty edit the path in the message is empty, so nothing stands between the text and
    // the code.
    EXPECT_EQ(prompts_.MessageTexts(), std::vector<std::string>{"不能打开要导入的数据文件：,错误码是：-1179"});
}

}  // namespace
}  // namespace update::dialog::test
