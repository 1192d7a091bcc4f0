// The finder class: what its searches send, what they return and store, and the
// verification code it takes from its settings file.
#include <keyinfo/CRun.h>
#include <keyinfo/KeyInfoSettings.h>

#include <keysim/testing/SimulatedKeys.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace keyinfo {
namespace {

using keysim::testing::Bytes;
using keysim::testing::SimulatedKeys;
using keysim::testing::Slice;
using keysim::testing::TempFolder;

// Points XDG_CONFIG_HOME at a fresh folder for the test's life.
class ConfigFolder {
public:
    ConfigFolder()
    {
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            old_ = old;
        ::setenv("XDG_CONFIG_HOME", folder_.Path().c_str(), 1);
    }
    ~ConfigFolder()
    {
        if (old_)
            ::setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    void Write(const std::string& text) const
    {
        std::filesystem::create_directories(folder_.Path() + "/lumo");
        std::ofstream(folder_.Path() + "/lumo/KeyInfoView.ini", std::ios::binary) << text;
    }
    const std::string& Path() const { return folder_.Path(); }

private:
    TempFolder folder_;
    std::optional<std::string> old_;
};

TEST(CRun, NoKeyThenARefusingKeyGiveMinus92AndOnlyRunFuncStoresIt)
{
    ConfigFolder config;
    CRun run;
    EXPECT_EQ(run.Result(), 0);
    {
        SimulatedKeys none(0);
        EXPECT_EQ(run.RunFunc(), keylib::result::NoKey);
        EXPECT_EQ(run.Result(), keylib::result::NoKey);
    }
    SimulatedKeys sim(1);
    EXPECT_EQ(run.FindDogOnPnp(), keylib::result::NoKey);
    EXPECT_EQ(run.Result(), keylib::result::NoKey);
    // The built-in code "@LumoDemo" goes out as OpenKey reads a text: digit pairs, a
    // character outside 0-9 and A-F counting as 0; then the key is closed.
    EXPECT_EQ(sim.Commands(0), Bytes("87 88"));
    EXPECT_EQ(Slice(sim.Requests(0)[0], 0, 8), Bytes("02 87 00 00 0D E0 00 00"));
    EXPECT_FALSE(sim.KeyState(0).open);
}

TEST(CRun, AcceptedCodeGivesZeroAndRunFuncStoresIt)
{
    ConfigFolder config;
    SimulatedKeys sim(2, {}, "0 status 0 command 87 count *");  // key 0 accepts any code
    CRun run;
    EXPECT_EQ(run.FindDogOnPnp(), keylib::result::Success);
    EXPECT_EQ(run.Result(), 0);
    EXPECT_EQ(run.RunFunc(), keylib::result::Success);
    EXPECT_EQ(run.Result(), 0);
    EXPECT_EQ(sim.Commands(0), Bytes("87 88 87 88"));
    EXPECT_TRUE(sim.Commands(1).empty());  // the search ends at the first accepting key
}

TEST(KeyInfoSettings, TheCodeComesFromTheSettingsFileElseTheBuiltInOne)
{
    const struct {
        const char* name;
        std::optional<std::string> file;
        std::string code;
    } cases[] = {
        {"no file", std::nullopt, "@LumoDemo"},
        {"other section", "[Other]\nVerfCode=@Abcdefgh\n", "@LumoDemo"},
        {"empty value", "[Run]\nVerfCode=  \n", "@LumoDemo"},
        {"set", "[run]\nverfcode = @FACEBEAD \n", "@FACEBEAD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigFolder config;
        if (c.file)
            config.Write(*c.file);
        EXPECT_EQ(KeyInfoSettingsPath(), config.Path() + "/lumo/KeyInfoView.ini");
        EXPECT_EQ(LoadKeyInfoSettings().VerfCode, c.code);
    }
}

TEST(KeyInfoSettings, TheSetCodeIsTheOneSent)
{
    ConfigFolder config;
    config.Write("[Run]\nVerfCode=@FACEBEAD\n");
    SimulatedKeys sim(1);
    CRun run;
    EXPECT_EQ(run.RunFunc(), keylib::result::NoKey);
    EXPECT_EQ(Slice(sim.Requests(0)[0], 0, 7), Bytes("02 87 0F AC EB EA 0D"));
}

}  // namespace
}  // namespace keyinfo
