// The update dialog under test: scripted prompts, simulated keys in a fresh folder,
// update files written for them, the settings file in a folder of the test's own.
#pragma once

#include <Resource.h>
#include <UpateLumoData.h>
#include <UpateLumoDataDlg.h>

#include <keysim/tools/UpdateFileWriter.h>

#include <keysim/model/Hex.h>
#include <keysim/server/ScopedSimulator.h>
#include <keysim/testing/TempFolder.h>
#include <platform/ui/testing/Controls.h>
#include <platform/ui/testing/Modal.h>
#include <platform/ui/testing/ProgramDialogTest.h>

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace update::dialog::test {

using Bytes = std::vector<uint8_t>;
using namespace uitest;  // Click, Type, EditText, PromptIcon, RecordedMessageBox, ...

inline const std::string kNoKey = "未找到加密锁,请插入加密锁后，再进行操作。";
inline const std::string kSeveralKeys = "系统中存在多把加密锁，请只插入一把锁后再进行操作。";
inline const std::string kUpdated = "已成功对加密狗进行了更新。";

class DialogTest : public uitest::ProgramDialogTest {
public:
    DialogTest()
    {
        if (const char* config = std::getenv("XDG_CONFIG_HOME"))
            previousConfigHome_ = config;
        ::setenv("XDG_CONFIG_HOME", files_.Path().c_str(), 1);  // no settings file: the built-in settings
    }
    ~DialogTest() override
    {
        if (previousConfigHome_)
            ::setenv("XDG_CONFIG_HOME", previousConfigHome_->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }

    // Serves `keys` simulated keys (replacing those served before: keys plugged in or out).
    void Serve(int keys, const std::string& scenario = "")
    {
        sim_.reset();
        keysim::ServerConfig config = keysim::MakeKeysConfig("", keys);
        config.scenario = keysim::ParseScenario(scenario);
        sim_ = std::make_unique<keysim::ScopedSimulator>(std::move(config));
    }
    keysim::KeyState Key(int key) const { return sim_->Server().KeyStateSnapshot(key); }
    std::string ChipIdOf(int key) const { return keysim::ToHex(Key(key).chipId); }

    // Writes an update file made for the key as it is now (binSize >= 0x8000: no BIN),
    // changed as the test says; content_ keeps what was written.
    std::string WriteFileFor(int key, size_t binSize,
                             const std::function<void(keysim::tools::UpdateFileContent&)>& change = {},
                             const std::string& name = "update.dat")
    {
        content_ = keysim::tools::ContentForKey(Key(key), binSize, static_cast<uint32_t>(key + 7));
        if (change)
            change(content_);
        const std::string path = files_.File(name);
        keysim::tools::WriteUpdateFile(path, content_);
        return path;
    }

    // The command bytes the keys received (of one device, when device >= 0), in order.
    Bytes Commands(int device = -1) const
    {
        Bytes commands;
        for (const keysim::TraceEvent& event : keysim::Filter(sim_->Trace(), "set_feature", device))
            commands.push_back(event.report.at(1));
        return commands;
    }

    void ExpectOnlyErrorBoxes() const
    {
        for (const RecordedMessageBox& box : prompts_.MessageBoxes())
            EXPECT_EQ(box.icon, PromptIcon::Error) << box.text;
        ExpectBoxesOfTheProgram("UpateLumoData");
    }

    keysim::testing::TempFolder files_;
    std::unique_ptr<keysim::ScopedSimulator> sim_;
    keysim::tools::UpdateFileContent content_;

private:
    std::optional<std::string> previousConfigHome_;
};

}  // namespace update::dialog::test
