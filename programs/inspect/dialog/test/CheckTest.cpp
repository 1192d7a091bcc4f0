// The check's six queries against keys that answer all, some or none of them: what
// each field shows, the colour of the key state, and what went over the wire.
#include "DialogFixture.h"

#include <optional>

namespace inspect::dialog::test {
namespace {

// The answers of key 0 as the dialog shows them after a full check, in kAnswerEdits order.
std::vector<std::string> AnswersOf(const keysim::KeyState& key)
{
    // The expected texts come from the simulated key's own state, through the same IdText the
    // program uses, so each case lists only the fields that read otherwise.
    return {IdText(static_cast<int32_t>(key.id1), static_cast<int32_t>(key.id2)),
            std::to_string(key.idVersion),
            std::to_string(key.functionNumber),
            kKeyStateOk,
            keysim::ToHex(keysim::DownloadCode(key)),
            keysim::ToHex(key.chipId),
            key.modelText};
}

// Indexes into the AnswersOf vector, so its order must stay that of kAnswerEdits, which Shown also
// follows.
enum Field { kId, kVersion, kFuncVer, kState, kDownloadCode, kChipId, kCos };

// One case: the faults the simulator injects, an optional change to key 0's configuration, and the
// fields expected to differ.
struct KeyCase {
    const char* name;
    const char* scenario;
    keysim::testing::Adjust adjust;
    std::vector<std::pair<Field, std::string>> shownInstead;  // fields that differ from the key's answers
    // The expected g_bKeyStateOk, which also decides whether the state is painted blue or red.
    bool keyStateOk;
};

TEST_F(InspectionDialog, EachFieldShowsItsAnswerOrItsFailureText)
{
    // A 9-byte prefix plus 41 gives exactly 50 bytes, a full model-text buffer with no NUL, so
    // CosText must stop at the buffer's size.
    const std::string fiftyBytes = "Lumo-32K-" + std::string(41, 'X');
    // A refused 0x8C still delivers the number 255, while a lost 0x8C answer leaves m_nFuncVer at
    // its initial 0. The two ID cases read the same because IdText neither pads nor separates.
    const KeyCase cases[] = {
        {"refuses 0x8C", "0 status -255 command 8C count *", {}, {{kFuncVer, "255"}, {kState, kNotALumoKey}}, false},
        {"0x8C answer lost", "0 get_feature error 31 command 8C", {}, {{kFuncVer, "0"}, {kState, kNotALumoKey}}, false},
        {"without 0x7D, 0x53 and 0xF2",
         "0 status -1 command 7D count *\n0 status -1 command 53 count *\n0 status -1 command F2 count *",
         {},
         {{kDownloadCode, kNoDownloadCode}, {kChipId, kNoChipId}, {kCos, kNoCosInfo}},
         true},
        {"IDs 0xABCD and 0x12",
         "",
         [](keysim::ServerConfig& c) { c.keys[0].id1 = 0xABCD, c.keys[0].id2 = 0x12; },
         {{kId, "ABCD12"}},
         true},
        {"IDs 0xABC and 0xD12",
         "",
         [](keysim::ServerConfig& c) { c.keys[0].id1 = 0xABC, c.keys[0].id2 = 0xD12; },
         {{kId, "ABCD12"}},
         true},
        {"a model text of 50 bytes, no NUL",
         "",
         [&](keysim::ServerConfig& c) { c.keys[0].modelText = fiftyBytes; },
         {{kCos, fiftyBytes}},
         true},
        {"a Chinese model text",
         "",
         [](keysim::ServerConfig& c) { c.keys[0].modelText = "Lumo-32K加密锁"; },
         {{kCos, "Lumo-32K加密锁"}},
         true},
        {"version and function number",
         "",
         [](keysim::ServerConfig& c) { c.keys[0].idVersion = 200, c.keys[0].functionNumber = 255; },
         {},
         true},
    };
    // Each case gets a fresh simulator and a fresh dialog; only the prompt recorder is shared, so
    // it is cleared first.
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        prompts_.Clear();
        // Serve replaces the previous simulator, so Commands counts only this case's exchanges.
        Serve(1, c.scenario, c.adjust);
        std::vector<std::string> expected = AnswersOf(Key(0));
        for (const auto& [field, text] : c.shownInstead)
            expected[field] = text;

        CTESTDlg dialog;
        std::vector<std::string> shown;
        platform::ui::COLORREF stateColor = 0;
        // The fields and the painted colour are read while the dialog is modal, after OnInitDialog
        // has run its check.
        uitest::RunModal(dialog, [&] {
            shown = Shown(dialog);
            stateColor = PaintedKeyStateColor(dialog);
        });

        EXPECT_EQ(shown, expected);
        EXPECT_EQ(g_bKeyStateOk, c.keyStateOk);
        EXPECT_EQ(stateColor, c.keyStateOk ? 0xFF0000u : 0x0000FFu) << "blue, else red";
        // All six commands go out even when the last three fail, because only the ID and version
        // queries stop the check.
        EXPECT_EQ(Commands(), kSixQueries) << "every query runs";
        EXPECT_TRUE(prompts_.MessageBoxes().empty()) << "no failure shows a code or a box";
    }
}

TEST_F(InspectionDialog, AFailedIdOrVersionStopsTheCheckAndLeavesTheFields)
{
    struct StopCase {
        const char* scenario;
        const char* message;
        PromptIcon icon;
        Bytes commands;
    };
    // The ID fault stops after command 02 alone; the version fault stops after 02 and 01 and
    // carries the error icon that the ID box lacks.
    const StopCase cases[] = {
        {"0 get_feature error 31 command 02", kIdFailedMessage, PromptIcon::None, {0x02}},
        {"0 get_feature error 31 command 01", kVersionFailedMessage, PromptIcon::Error, {0x02, 0x01}},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.message);
        prompts_.Clear();
        Serve(1, c.scenario);
        prompts_.AnswerNextMessageBox();
        CTESTDlg dialog;
        std::vector<std::string> atStart, afterPress;
        uitest::RunModal(dialog, [&] {
            atStart = Shown(dialog);
            Click(dialog, IDC_CHECK_KEY);  // the fault is spent: a full check
            afterPress = Shown(dialog);
        });

        // The start pushed nothing to the edits: empty texts and the zeros the two numbers start
        // with, since the stop comes before UpdateData.
        EXPECT_EQ(atStart, (std::vector<std::string>{"", "0", "0", "", "", "", ""}));
        EXPECT_EQ(afterPress, AnswersOf(Key(0)));
        ASSERT_EQ(prompts_.MessageBoxes().size(), 1u);
        EXPECT_EQ(prompts_.MessageBoxes()[0].text, c.message);
        EXPECT_EQ(prompts_.MessageBoxes()[0].icon, c.icon);
        ExpectBoxesOfTheProgram();
        // The expected wire traffic is the failed start's commands followed by one full check from
        // the click.
        Bytes commands = c.commands;
        commands.insert(commands.end(), kSixQueries.begin(), kSixQueries.end());
        EXPECT_EQ(Commands(), commands);
    }
}

TEST_F(InspectionDialog, AKeyUnpluggedAfterStartGivesTheIdMessageAndTheFieldsStay)
{
    // The start's six queries are twelve exchanges; then the key is gone.
    Serve(1, "0 unplug_after 12");
    const std::vector<std::string> answers = AnswersOf(Key(0));
    CTESTDlg dialog;
    std::vector<std::string> afterUnplug, afterReplug;
    // Starts non-empty, so an empty result proves Commands was read from the replugged simulator.
    Bytes commandsOfTheNewKey = {0xFF};
    uitest::RunModal(dialog, [&] {
        prompts_.AnswerNextMessageBox();
        Click(dialog, IDC_CHECK_KEY);
        afterUnplug = Shown(dialog);
        EXPECT_EQ(Commands(), kSixQueries) << "nothing reaches a key that is gone";

        // A key plugged in now has another device path: the check still asks the old one.
        Serve(1);
        prompts_.AnswerNextMessageBox();
        Click(dialog, IDC_CHECK_KEY);
        afterReplug = Shown(dialog);
        commandsOfTheNewKey = Commands();
    });

    // Both later checks stop at the ID query, before any push to the edits, so the start's answers
    // remain.
    EXPECT_EQ(afterUnplug, answers);
    EXPECT_EQ(afterReplug, answers);
    // The replugged key received no command at all.
    EXPECT_TRUE(commandsOfTheNewKey.empty());
    EXPECT_EQ(prompts_.MessageTexts(), (std::vector<std::string>{kIdFailedMessage, kIdFailedMessage}));
    for (const RecordedMessageBox& box : prompts_.MessageBoxes())
        EXPECT_EQ(box.icon, PromptIcon::None);
    EXPECT_EQ(prompts_.UnexpectedPrompts(), 0u);
}

}  // namespace
}  // namespace inspect::dialog::test
