// A process killed while it holds "ex_sim" for a BIN download: the process
// waiting for the key goes on at once and the next download of that key is whole.
#include "PathBuffer.h"

#include <keyclient/Lumo.h>
#include <keysim/testing/SimulatedKeys.h>
#include <platform/kernel.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace keyclient {
namespace {

using keysim::testing::SimulatedKeys;
using keysim::testing::TempFolder;
using test::Path;
using Clock = std::chrono::steady_clock;

constexpr size_t kLongBin = 32768;                         // the largest BIN of the key's model
constexpr size_t kLongBinBlocks = (kLongBin + 247) / 248;  // 133 encrypted blocks

std::vector<uint8_t> Pattern(size_t size, unsigned seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * seed + i / 251);
    return bytes;
}

std::string WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
}

std::string ChildProgram()
{
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof self);
    return (std::filesystem::path(self).parent_path() / "lumo-download-child").string();
}

pid_t StartDownload(const std::string& binFile)
{
    const pid_t pid = fork();
    if (pid == 0) {
        std::string program = ChildProgram();
        std::string file = binFile;
        char* argv[] = {program.data(), file.data(), nullptr};
        execv(argv[0], argv);
        _exit(127);
    }
    return pid;
}

// The requests' command bytes the process pid sent.
std::vector<uint8_t> CommandsFrom(const SimulatedKeys& sim, pid_t pid)
{
    std::vector<uint8_t> commands;
    for (const keysim::TraceEvent& e : sim.Trace("set_feature", 0))
        if (e.pid == static_cast<uint32_t>(pid) && e.report.size() > 1)
            commands.push_back(e.report[1]);
    return commands;
}

// The download blocks (0x80) since the last start of a download (0x81), or -1
// when the last command was neither: a count below the BIN's blocks means the
// process is inside a download and holds the key.
int BlocksIntoDownload(const std::vector<uint8_t>& commands)
{
    int blocks = 0;
    for (auto c = commands.rbegin(); c != commands.rend(); ++c) {
        if (*c == 0x81)
            return blocks;
        if (*c != 0x80)
            return -1;
        ++blocks;
    }
    return -1;
}

// Stops the child where the trace shows it inside a download (and so holding
// "ex_sim") with at least one block sent; returns the blocks it had sent, or -1
// after the time-out.
int StopInsideADownload(const SimulatedKeys& sim, pid_t child)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        kill(child, SIGSTOP);
        int status = 0;
        waitpid(child, &status, WUNTRACED);
        const int blocks = BlocksIntoDownload(CommandsFrom(sim, child));
        if (blocks >= 1 && blocks < static_cast<int>(kLongBinBlocks) - 1)
            return blocks;
        kill(child, SIGCONT);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
}

TEST(KilledHolder, WaiterGoesOnWithinASecondAndTheNextDownloadIsWhole)
{
    SimulatedKeys sim(1, [](keysim::ServerConfig& config) { config.keys[0].open = true; });
    TempFolder folder;
    Lumo lumo;
    const Path key;

    const pid_t child = StartDownload(WriteFile(folder.File("long.bin"), Pattern(kLongBin, 7)));
    ASSERT_GT(child, 0);
    const int killedBlocks = StopInsideADownload(sim, child);
    if (killedBlocks < 0)
        kill(child, SIGKILL);
    ASSERT_GE(killedBlocks, 0) << "the child was never seen inside a download";

    // This process asks the key while the child holds it: it waits.
    std::promise<void> asked;
    auto waiter = std::async(std::launch::async, [&] {
        Lumo other;
        ChipIdText chip{};
        asked.set_value();
        const int result = other.GetChipID(chip, key);
        return std::make_pair(result, Clock::now());
    });
    asked.get_future().wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(waiter.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the child did not hold the key";

    const auto killedAt = Clock::now();
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended before the kill";
    ASSERT_EQ(waiter.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const auto [result, doneAt] = waiter.get();
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(doneAt - killedAt);
    EXPECT_EQ(result, kOk);
    EXPECT_LT(waited.count(), 1000);
    RecordProperty("waited_ms_after_kill", static_cast<int>(waited.count()));

    // The next download of that key goes through whole.
    const std::vector<uint8_t> bin = Pattern(3000, 13);
    ASSERT_EQ(lumo.DownLoadBinFile(true, WriteFile(folder.File("next.bin"), bin).c_str(), key), kOk);
    const std::vector<uint8_t> mine = CommandsFrom(sim, getpid());
    const auto start = std::find(mine.rbegin(), mine.rend(), 0x81).base();
    EXPECT_EQ(std::count(start, mine.end(), 0x80), static_cast<long>((bin.size() + 247) / 248));
    EXPECT_EQ(sim.KeyState(0).client.bin, bin);
    std::printf("waited %lld ms after the kill; the child had sent %d blocks\n", static_cast<long long>(waited.count()),
                killedBlocks);
}

}  // namespace
}  // namespace keyclient
