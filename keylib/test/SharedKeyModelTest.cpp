// The key library and the native client meet one key model: a code that one
// sets opens the key for the other, and a BIN downloaded through either is the
// same BIN in the key, sent as the same reports.
#include <keysim/testing/SimulatedKeys.h>

#include <keyclient/Lumo.h>
#include <keylib/Lumo.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using keysim::testing::SimulatedKeys;

std::vector<uint8_t> Pattern(size_t count, uint8_t salt)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(i * 31 + salt);
    return bytes;
}

// The download's reports (0x81 and 0x80) among the requests from the given one on.
std::vector<std::vector<uint8_t>> DownloadReports(const SimulatedKeys& sim, size_t from)
{
    std::vector<std::vector<uint8_t>> reports;
    const auto requests = sim.Requests(0);
    for (size_t i = from; i < requests.size(); ++i)
        if (requests[i][1] == 0x80 || requests[i][1] == 0x81)
            reports.push_back(requests[i]);
    return reports;
}

TEST(SharedKeyModel, CodeFromOneLibraryOpensTheKeyForTheOtherAndTheBinIsOne)
{
    SimulatedKeys sim(1);
    keylib::Lumo library;
    keyclient::Lumo client;
    const keyclient::KeyPathBuffer firstKey{};
    const std::vector<uint8_t> bin = Pattern(700, 3);

    // The library sets the download key; the client opens with its code and downloads.
    std::string code;
    ASSERT_EQ(library.SetDownLodKey("", "lib", code, ""), keylib::result::Success);
    ASSERT_EQ(client.OpenKey(code.c_str(), firstKey), 0);
    ASSERT_EQ(client.DownLoadData(true, bin.data(), static_cast<int>(bin.size()), firstKey), 0);
    ASSERT_EQ(client.CloseKey(firstKey), 0);
    EXPECT_EQ(sim.KeyState(0).client.bin, bin);
    const auto clientReports = DownloadReports(sim, 0);

    // The client sets the next download key; the library opens with its code and downloads.
    keyclient::CodeText clientCode{};
    ASSERT_EQ(client.SetDownLodKey("lib", "client", clientCode, firstKey), 0);
    const size_t before = sim.Requests(0).size();
    ASSERT_EQ(library.OpenKey(clientCode, ""), keylib::result::Success);
    ASSERT_EQ(library.DownLoadData(true, bin, static_cast<int16_t>(bin.size()), ""), keylib::result::Success);
    ASSERT_EQ(library.CloseKey(""), keylib::result::Success);
    EXPECT_EQ(sim.KeyState(0).client.bin, bin);
    EXPECT_TRUE(sim.KeyState(0).client.binEncrypted);
    EXPECT_EQ(DownloadReports(sim, before), clientReports);
}

}  // namespace
