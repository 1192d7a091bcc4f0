// The inspection dialog under test: scripted prompts and simulated keys in a fresh
// folder, served anew when a test plugs keys in or out.
#pragma once

#include <Resource.h>
#include <TEST.h>
#include <TESTDlg.h>

#include <inspect/KeyAnswers.h>
#include <keyclient/OneKey.h>

#include <keysim/model/Hex.h>
#include <keysim/testing/SimulatedKeys.h>
#include <platform/ui/App.h>
#include <platform/ui/testing/Controls.h>
#include <platform/ui/testing/Modal.h>
#include <platform/ui/testing/ProgramDialogTest.h>

#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace inspect::dialog::test {

using Bytes = std::vector<uint8_t>;
using namespace uitest;  // Click, Type, EditText, PromptIcon, RecordedMessageBox, ...

// The six queries of one check, in order: IDs, version, function number, download
// code, chip ID, model text.
inline const Bytes kSixQueries = {0x02, 0x01, 0x8C, 0x7D, 0x53, 0xF2};

// The answer edits, in the order of the check's queries.
inline constexpr int kAnswerEdits[] = {IDC_ID,      IDC_VERSION, IDC_FUNC_VER, IDC_KEY_STATE, IDC_DOWNLOAD_CODE,
                                       IDC_CHIP_ID, IDC_COS};

class InspectionDialog : public uitest::ProgramDialogTest {
public:
    InspectionDialog() { g_bKeyStateOk = false; }

    // Serves `keys` simulated keys (replacing those served before: keys plugged in or out).
    void Serve(int keys, const std::string& scenario = "", const keysim::testing::Adjust& adjust = {})
    {
        sim_.reset();
        sim_ = std::make_unique<keysim::testing::SimulatedKeys>(keys, adjust, scenario);
    }
    keysim::KeyState Key(int key) const { return sim_->KeyState(key); }
    std::string ChipIdOf(int key) const { return keysim::ToHex(Key(key).chipId); }
    Bytes Commands() const { return sim_->Commands(); }

    // What the answer edits show, in kAnswerEdits order.
    static std::vector<std::string> Shown(CTESTDlg& dialog)
    {
        std::vector<std::string> shown;
        for (int id : kAnswerEdits)
            shown.push_back(EditText(dialog, id));
        return shown;
    }

    // The text colour edit 1008 paints with (COLORREF).
    static platform::ui::COLORREF PaintedKeyStateColor(CTESTDlg& dialog)
    {
        QWidget* edit = dialog.GetDlgItem(IDC_KEY_STATE);
        edit->grab();  // a paint, which asks OnCtlColor
        const QColor color = edit->palette().color(QPalette::Text);
        return platform::ui::RGB(static_cast<BYTE>(color.red()), static_cast<BYTE>(color.green()),
                                 static_cast<BYTE>(color.blue()));
    }

    void ExpectBoxesOfTheProgram() const { ProgramDialogTest::ExpectBoxesOfTheProgram("TEST"); }

    std::unique_ptr<keysim::testing::SimulatedKeys> sim_;
};

}  // namespace inspect::dialog::test
