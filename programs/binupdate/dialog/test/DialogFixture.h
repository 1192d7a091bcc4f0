// The BIN update dialog under test: scripted prompts, simulated keys in a fresh
// folder, BIN files in a folder of the test's own, and Setting.ini beside the test
// program (where the dialog looks for it). The tests of this program take turns
// through a lock file there, so no test sees another's Setting.ini; the file found
// there before is put back afterwards.
#pragma once

#include <LumoRemoteAuthTool.h>
#include <LumoRemoteAuthToolDlg.h>
#include <Resource.h>

#include <keysim/model/ClientCommands.h>
#include <keysim/model/Hex.h>
#include <keysim/testing/SimulatedKeys.h>
#include <keysim/testing/TempFolder.h>
#include <platform/ui/testing/Controls.h>
#include <platform/ui/testing/Modal.h>
#include <platform/ui/testing/ProgramDialogTest.h>

#include <QApplication>

#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace binupdate::dialog::test {

using Bytes = std::vector<uint8_t>;
using namespace uitest;  // Click, Type, EditText, PromptIcon, RecordedMessageBox, ...

inline std::string ProgramFolder()
{
    char program[PATH_MAX] = {};
    const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
    std::string folder(program, length > 0 ? static_cast<size_t>(length) : 0);
    return folder.substr(0, folder.rfind('/'));
}

inline std::optional<std::string> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Holds the turn of this program's tests and Setting.ini beside the program.
class SettingsBesideProgram {
public:
    SettingsBesideProgram()
        : lock_(::open((ProgramFolder() + "/binupdate_dialog_test.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600)),
          path_(ProgramFolder() + "/Setting.ini")
    {
        if (lock_ >= 0)
            ::flock(lock_, LOCK_EX);
        saved_ = ReadFile(path_);
        ::unlink(path_.c_str());
    }
    ~SettingsBesideProgram()
    {
        ::unlink(path_.c_str());
        if (saved_)
            WriteFile(path_, *saved_);
        if (lock_ >= 0)
            ::close(lock_);
    }
    SettingsBesideProgram(const SettingsBesideProgram&) = delete;
    SettingsBesideProgram& operator=(const SettingsBesideProgram&) = delete;

    void Write(const std::string& bytes) const { WriteFile(path_, bytes); }

private:
    int lock_;
    std::string path_;
    std::optional<std::string> saved_;
};

class BinUpdateDialogTest : public uitest::ProgramDialogTest {
public:
    // Serves `keys` simulated keys (replacing those served before).
    void Serve(int keys, const keysim::testing::Adjust& adjust = {}, const std::string& scenario = "")
    {
        sim_.reset();
        sim_ = std::make_unique<keysim::testing::SimulatedKeys>(keys, adjust, scenario);
    }
    keysim::KeyState Key(int key) const { return sim_->KeyState(key); }
    // The code the key accepts, as the key derives it from its download key.
    std::string CodeOf(int key) const { return keysim::ToHex(keysim::VerificationCode(Key(key))); }
    Bytes Commands(int device) const { return sim_->Commands(device); }

    // A BIN file of size bytes that differ from one another.
    std::string WriteBin(size_t size, const std::string& name = "update.bin")
    {
        bin_.resize(size);
        for (size_t i = 0; i < size; ++i)
            bin_[i] = static_cast<uint8_t>(i * 7 + 3);
        const std::string path = files_.File(name);
        WriteFile(path, std::string(bin_.begin(), bin_.end()));
        return path;
    }

    // Types the code and the BIN path, presses "更新" and answers its message; the
    // edits' texts afterwards are kept in shownCode_ and shownBin_.
    void Update(const std::string& code, const std::string& binPath)
    {
        prompts_.AnswerNextMessageBox();
        CLumoRemoteAuthToolDlg dialog;
        uitest::RunModal(dialog, [&] {
            Type(dialog, IDC_VER_CODE, code);
            Type(dialog, IDC_BIN_FILE, binPath);
            Click(dialog, IDC_UPDATE);
            EXPECT_TRUE(dialog.Window()->isVisible()) << "the dialog stays open for another try";
            shownCode_ = EditText(dialog, IDC_VER_CODE);
            shownBin_ = EditText(dialog, IDC_BIN_FILE);
        });
        EXPECT_EQ(prompts_.UnexpectedPrompts(), 0u);
        ExpectBoxesOfTheProgram("LumoRemoteAuthTool");
    }

    SettingsBesideProgram settings_;
    keysim::testing::TempFolder files_;
    std::unique_ptr<keysim::testing::SimulatedKeys> sim_;
    Bytes bin_;
    std::string shownCode_;
    std::string shownBin_;
};

}  // namespace binupdate::dialog::test
