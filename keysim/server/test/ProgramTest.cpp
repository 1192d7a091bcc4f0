// lumo-keysim as a program: ready line, serving, SIGTERM, state saved.
#include "WireClient.h"

#include <keysim/server/TraceReader.h>
#include <keysim/testing/TempFolder.h>
#include <simwire/Frames.h>

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace keysim::test {
namespace {

using keysim::testing::TempFolder;

std::string ProgramPath()
{
    char self[PATH_MAX] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    return std::filesystem::path(std::string(self, n > 0 ? static_cast<size_t>(n) : 0)).parent_path() / "lumo-keysim";
}

// Runs lumo-keysim with the arguments; its stdout and stderr are pipes.
class Program {
public:
    explicit Program(std::vector<std::string> arguments)
    {
        int out[2];
        int err[2];
        if (::pipe(out) != 0)
            return;
        if (::pipe(err) != 0) {
            ::close(out[0]);
            ::close(out[1]);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            for (int fd : {out[0], out[1], err[0], err[1]})
                ::close(fd);
            const std::string program = ProgramPath();
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (auto& a : arguments)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        output_ = ::fdopen(out[0], "r");
        errors_ = ::fdopen(err[0], "r");
    }
    ~Program()
    {
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (output_)
            std::fclose(output_);
        if (errors_)
            std::fclose(errors_);
    }
    std::string ReadLine()
    {
        char line[256] = {};
        if (!output_ || !std::fgets(line, sizeof line, output_))
            return {};
        return line;
    }
    void Signal(int signal) { ::kill(pid_, signal); }
    int Terminate()
    {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int Wait()
    {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Its exit status, or -1 when it has not ended within `bound` (it is killed then).
    int WaitAtMost(std::chrono::milliseconds bound)
    {
        const auto until = std::chrono::steady_clock::now() + bound;
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= until) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
                waited_ = true;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // What it wrote to standard error, once it has ended.
    std::string Errors()
    {
        std::string text;
        char chunk[4096];
        for (size_t n; errors_ && (n = std::fread(chunk, 1, sizeof chunk, errors_)) > 0;)
            text.append(chunk, n);
        return text;
    }

private:
    pid_t pid_ = -1;
    bool waited_ = false;
    FILE* output_ = nullptr;
    FILE* errors_ = nullptr;
};

TEST(Program, ServesUntilSigtermAndSavesState)
{
    TempFolder folder;
    const std::string state = folder.File("state.txt");
    const std::string trace = folder.File("trace.jsonl");
    const std::string dir = folder.File("sim");
    Program program({"--dir", dir, "--keys", "2", "--state", state, "--trace", trace, "--chip-id",
                     "1=FFEEDDCCBBAA99887766554433221100", "--device", "2020:8762"});
    ASSERT_EQ(program.ReadLine(), "ready\n");
    std::ifstream list(dir + "/devices");
    std::stringstream names;
    names << list.rdbuf();
    EXPECT_EQ(names.str(), "hid-0\nhid-1\nhid-2\n");
    {
        WireClient client(dir + "/hid-1");
        ASSERT_EQ(client.Open(55)->error, 0u);
        std::vector<uint8_t> request(256, 0);
        request[0] = 0x02;
        request[1] = 0x53;
        EXPECT_EQ(client.SetFeature(request)->error, 0u);
        auto answer = client.GetFeature(256);
        EXPECT_EQ(answer->payload[1], 0xFF);
        EXPECT_EQ(answer->payload[16], 0x00);
        request[1] = 0x56;
        EXPECT_EQ(client.SetFeature(request)->error, 0u);
    }
    EXPECT_EQ(program.Terminate(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir + "/hid-0"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/devices"));
    std::ifstream saved(state);
    std::stringstream text;
    text << saved.rdbuf();
    EXPECT_NE(text.str().find("[key 1]\nchip_id = FFEEDDCCBBAA99887766554433221100"), std::string::npos);
    EXPECT_NE(text.str().find("user_read_only = 1"), std::string::npos);
    EXPECT_EQ(Filter(ReadTraceFile(trace), "set_feature", 1).size(), 2u);

    // The saved state comes back on the next start.
    Program again({"--dir", dir, "--keys", "2", "--state", state});
    ASSERT_EQ(again.ReadLine(), "ready\n");
    EXPECT_EQ(again.Terminate(), 0);
}

// A client sends its Close without waiting for the answer. Frames that wait on other
// connections holding a handle of the device are taken before an Open is answered, in
// whatever order the connections became ready: the open finds the closes done.
TEST(Program, AnOpenIsAnsweredAfterTheClosesAlreadySent)
{
    TempFolder folder;
    const std::string trace = folder.File("trace.jsonl");
    const std::string dir = folder.File("sim");
    Program program({"--dir", dir, "--keys", "1", "--trace", trace});
    ASSERT_EQ(program.ReadLine(), "ready\n");
    WireClient first(dir + "/hid-0");
    WireClient second(dir + "/hid-0");
    ASSERT_EQ(first.Open(11)->error, 0u);
    ASSERT_EQ(second.Open(22)->error, 0u);

    program.Signal(SIGSTOP);  // everything below waits in the sockets, then comes at once
    ASSERT_TRUE(second.SendFrame(static_cast<uint8_t>(simwire::Op::Close), {}));
    ASSERT_TRUE(first.SendFrame(static_cast<uint8_t>(simwire::Op::Close), {}));
    std::vector<uint8_t> alone = Le32(22);  // pid, access, share mode 0: shares nothing
    for (uint32_t word : {3u, 0u})
        for (uint8_t byte : Le32(word))
            alone.push_back(byte);
    ASSERT_TRUE(second.SendFrame(static_cast<uint8_t>(simwire::Op::Open), alone));
    program.Signal(SIGCONT);

    EXPECT_EQ(second.ReadReply()->error, 0u);  // its close
    EXPECT_EQ(second.ReadReply()->error, 0u);  // the open that shares nothing: let in
    EXPECT_EQ(first.ReadReply()->error, 0u);
    EXPECT_EQ(program.Terminate(), 0);
    std::string order;
    for (const TraceEvent& event : ReadTraceFile(trace))
        order += event.event + " ";
    EXPECT_EQ(order, "open open close close open close ");
}

TEST(Program, AStateThatCannotBeSavedIsAFailedExit)
{
    TempFolder folder;
    // No such folder: nothing to load at the start, and nowhere to save at the end.
    Program program({"--dir", folder.File("sim"), "--state", folder.File("gone/state.txt")});
    ASSERT_EQ(program.ReadLine(), "ready\n");
    EXPECT_NE(program.Terminate(), 0);
    EXPECT_FALSE(std::filesystem::exists(folder.File("sim") + "/hid-0"));  // stopped all the same
}

// The files it reads as it starts are regular files of bounded size: a FIFO, a device,
// a folder or a file over the bound stops the start at once with a message naming it.
TEST(Program, AnInputFileThatIsNoBoundedRegularFileStopsTheStart)
{
    TempFolder folder;
    const std::string fifo = folder.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string subfolder = folder.File("folder");
    std::filesystem::create_directory(subfolder);
    const std::string huge = folder.File("huge");
    std::ofstream(huge).close();
    std::filesystem::resize_file(huge, (16u << 20) + 1);  // sparse: one byte over the bound
    const struct {
        std::string file;
        const char* why;
    } files[] = {{fifo, "not a regular file"},
                 {"/dev/zero", "not a regular file"},
                 {"/dev/urandom", "not a regular file"},
                 {subfolder, "not a regular file"},
                 {huge, "larger than 16 MB"}};
    const std::vector<std::pair<std::string, std::string>> options = {
        {"--scenario", ""}, {"--state", ""}, {"--device", "2020:8762:"}};
    for (const auto& [option, prefix] : options)
        for (const auto& c : files) {
            Program program({"--dir", folder.File("sim"), option, prefix + c.file});
            EXPECT_EQ(program.WaitAtMost(std::chrono::seconds(5)), 2) << option << " " << c.file;
            const std::string errors = program.Errors();
            EXPECT_NE(errors.find(option + ": "), std::string::npos) << errors;
            EXPECT_NE(errors.find(c.file + ": " + c.why), std::string::npos) << errors;
            EXPECT_EQ(program.ReadLine(), "") << option << " " << c.file << " was served";
        }
}

TEST(Program, BadOptionExitsWithAMessage)
{
    Program program({"--keys", "many"});
    EXPECT_EQ(program.ReadLine(), "");
    EXPECT_EQ(program.Wait(), 2);
}

}  // namespace
}  // namespace keysim::test
