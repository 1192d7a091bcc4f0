// Where a key search looked and what it found, as LUMO_DEBUG makes the platform's walk say
// it: the hidraw nodes in /dev (none, or which, each then passed over as the search says),
// and the simulator folder by its path with why no device came from it. Said once per
// process and again when it changes; without LUMO_DEBUG nothing of it is written.
#include "DebugOutput.h"
#include "support/FakeHidraw.h"

#include <ChildStderr.h>
#include <TempFolder.h>

#include <keysim/testing/SimulatedKeys.h>

#include <keylib/KeyAccess.h>
#include <platform/device.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::testing::FakeHidNode;
using platform::testing::FakeHidraw;
using platform::testing::StderrOfChild;

// /dev and /sys from a pretend hidraw stack, every other path (the simulator folder) from the
// system's own calls; only device nodes are opened through the seam.
class PretendDev final : public platform::SysCalls {
public:
    PretendDev() : real_(platform::CurrentSysCalls()) {}

    FakeHidraw dev;

    int Open(const char* path, int flags) override { return dev.Open(path, flags); }
    int Close(int fd) override { return dev.Close(fd); }
    int Ioctl(int fd, unsigned long request, void* argument) override { return dev.Ioctl(fd, request, argument); }
    int Flock(int fd, int operation) override { return dev.Flock(fd, operation); }
    bool ReadTextFile(const std::string& path, std::string& contents) override
    {
        return Of(path).ReadTextFile(path, contents);
    }
    std::vector<std::string> ListDirectory(const std::string& path) override { return Of(path).ListDirectory(path); }
    unsigned FileType(const std::string& path) override { return Of(path).FileType(path); }
    std::string NodeName(const std::string& path) override { return Of(path).NodeName(path); }

private:
    platform::SysCalls& Of(const std::string& path)
    {
        const bool pretend = path == "/dev" || path.rfind("/dev/", 0) == 0 || path.rfind("/sys/", 0) == 0;
        return pretend ? static_cast<platform::SysCalls&>(dev) : real_;
    }

    platform::SysCalls& real_;
};

FakeHidNode Node(const char* name, uint16_t vendor, uint16_t product, int openErrno = 0)
{
    FakeHidNode node;
    node.name = name;
    node.vendorId = vendor;
    node.productId = product;
    node.openErrno = openErrno;
    return node;
}

// A simulator folder as a case leaves it, and what keeps it so while the case runs.
struct Folder {
    std::string path;
    std::shared_ptr<void> keep;
};

Folder Missing(const TempFolder& base) { return {base / "lumo-keysim", nullptr}; }

Folder Empty(const TempFolder& base)
{
    const std::string path = base / "lumo-keysim";
    ::mkdir(path.c_str(), 0700);
    return {path, nullptr};
}

Folder OpenToOthers(const TempFolder& base)
{
    Folder folder = Empty(base);
    ::chmod(folder.path.c_str(), 0755);
    return folder;
}

// Root gives a folder away; anyone else finds one that is not theirs.
Folder AnotherUsers(const TempFolder& base)
{
    if (::geteuid() != 0)
        return {"/", nullptr};
    Folder folder = Empty(base);
    if (::chown(folder.path.c_str(), 65534, 65534) != 0)
        ADD_FAILURE() << "cannot give " << folder.path << " away";
    return folder;
}

// A folder whose device list is `list`, with a socket that no one serves (that of a
// simulator that was killed) for each of `sockets`; the other names listed are not there.
Folder Listing(const TempFolder& base, const std::string& list, const std::vector<std::string>& sockets)
{
    Folder folder = Empty(base);
    const int fd = ::open((folder.path + "/devices").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_EQ(::write(fd, list.data(), list.size()), static_cast<ssize_t>(list.size()));
    ::close(fd);
    for (const std::string& name : sockets) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, (folder.path + "/" + name).c_str(), sizeof address.sun_path - 1);
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        EXPECT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(socket);  // the socket file stays, with no one behind it
    }
    return folder;
}

// A simulator that ended without withdrawing its device list and socket (it was killed).
Folder NothingAnswering(const TempFolder& base) { return Listing(base, "hid-0\n", {"hid-0"}); }

// A device list that is a folder: no regular file, which the read refuses (EINVAL).
Folder UnreadableList(const TempFolder& base)
{
    Folder folder = Empty(base);
    ::mkdir((folder.path + "/devices").c_str(), 0700);
    return folder;
}

// A key and another device, served.
Folder Served(const TempFolder&)
{
    auto sim = std::make_shared<keysim::testing::SimulatedKeys>(1, [](keysim::ServerConfig& config) {
        config.devices.push_back(keysim::testing::OtherDevice(0x046D, 0xC52B));
    });
    return {sim->Folder(), sim};
}

struct Case {
    const char* name;
    std::vector<FakeHidNode> nodes;
    std::function<Folder(const TempFolder&)> folder;
    // With LUMO_DEBUG=1: every line that names /dev or the folder, in order (where the walk
    // looked, then what each open found); {folder}
    // stands for the folder, {owner} for its owner and {me} for this user.
    std::vector<std::string> said;
    // Without it: all of standard error.
    std::string saidAlways;
};

const std::string kNoFolder = "lumo: {folder}: no simulated devices: no such folder (no simulator has served here)";
const std::string kNoNodes = "lumo: /dev: no hidraw nodes";
const std::string kModeRefused =
    "has mode 755; other users must have no access to it (chmod 700)";  // the folder's, after its name
const std::string kOwnerRefused = "belongs to user {owner}, not to this user ({me})";
const std::string kNothingAnswers =
    "lumo: {folder}/hid-0: connect failed: ECONNREFUSED (Connection refused): nothing answers on this socket";

const Case kCases[] = {
    {"NoHidrawNodesAndNoSimulatorFolder", {}, Missing, {kNoNodes, kNoFolder}, ""},
    {"HidrawNodesPassedOver",
     {Node("hidraw12", 0x1A2B, 0x0001), Node("hidraw0", 0x046D, 0xC52B), Node("hidraw3", 0x3689, 0x8762, EACCES)},
     Missing,
     {"lumo: /dev: 3 hidraw nodes: hidraw0, hidraw3, hidraw12", kNoFolder,
      "lumo: /dev/hidraw0: passed over: vendor 046d product c52b is not a key's",
      "lumo: /dev/hidraw3: open failed: EACCES (Permission denied)",
      "lumo: /dev/hidraw12: passed over: vendor 1a2b product 0001 is not a key's"},
     ""},
    {"SimulatorFolderOpenToOthers",
     {},
     OpenToOthers,
     {kNoNodes, "lumo: {folder}: no simulated devices: refused: the folder " + kModeRefused},
     "lumo: the simulator folder {folder} " + kModeRefused + "; the simulated devices there are not used\n"},
    {"SimulatorFolderOfAnotherUser",
     {},
     AnotherUsers,
     {kNoNodes, "lumo: {folder}: no simulated devices: refused: the folder " + kOwnerRefused},
     "lumo: the simulator folder {folder} " + kOwnerRefused + "; the simulated devices there are not used\n"},
    {"SimulatorFolderWithoutADeviceList",
     {},
     Empty,
     {kNoNodes, "lumo: {folder}: no simulated devices: no device list, so no simulator serves here"},
     ""},
    {"SimulatorFolderWithNothingAnswering",
     {},
     NothingAnswering,
     {kNoNodes, "lumo: {folder}: 1 simulated device listed: hid-0", kNothingAnswers},
     ""},
    {"DeviceListEmpty",
     {},
     [](const TempFolder& base) { return Listing(base, "", {}); },
     {kNoNodes, "lumo: {folder}: no simulated devices: its device list is empty"},
     ""},
    {"DeviceListNamingNoSocket",
     {},
     [](const TempFolder& base) { return Listing(base, "hid-5\n", {}); },
     {kNoNodes, "lumo: {folder}: no simulated devices: its device list names no socket there: hid-5"},
     ""},
    {"DeviceListNamingASocketAndNames",
     {},
     [](const TempFolder& base) { return Listing(base, "hid-0\nhid-5\nhid-6\n", {"hid-0"}); },
     {kNoNodes, "lumo: {folder}: 1 simulated device listed: hid-0; passed over, no socket there: hid-5, hid-6",
      kNothingAnswers},
     ""},
    {"DeviceListUnreadable",
     {},
     UnreadableList,
     {kNoNodes, "lumo: {folder}: no simulated devices: its device list cannot be read: EINVAL (Invalid argument)"},
     ""},
    {"SimulatedDevicesAfterHidrawNodes",
     {Node("hidraw1", 0x046D, 0xC52B)},
     Served,
     {"lumo: /dev: 1 hidraw node: hidraw1", "lumo: {folder}: 2 simulated devices listed: hid-0, hid-1",
      "lumo: /dev/hidraw1: passed over: vendor 046d product c52b is not a key's",
      "lumo: {folder}/hid-1: passed over: vendor 046d product c52b is not a key's"},
     ""},
};

std::string Expanded(std::string text, const std::string& folder)
{
    struct stat info {};
    const std::string owner = ::lstat(folder.c_str(), &info) == 0 ? std::to_string(info.st_uid) : "?";
    const std::vector<std::pair<std::string, std::string>> names = {
        {"{folder}", folder}, {"{owner}", owner}, {"{me}", std::to_string(::geteuid())}};
    for (const auto& [name, value] : names)
        for (size_t at; (at = text.find(name)) != std::string::npos;)
            text.replace(at, name.size(), value);
    return text;
}

// The lines that name /dev or the folder (the key lock's own lines are left out).
std::vector<std::string> OfTheSearch(const std::vector<std::string>& lines, const std::string& folder)
{
    std::vector<std::string> of;
    for (const std::string& line : lines)
        for (const std::string& subject : {std::string("/dev"), folder})
            if (line.rfind("lumo: " + subject + ":", 0) == 0 || line.rfind("lumo: " + subject + "/", 0) == 0) {
                of.push_back(line);
                break;
            }
    return of;
}

void SeekASecondKey()
{
    std::string path;
    keylib::FindPort(1, path);
}

class WhereTheSearchLooked : public ::testing::TestWithParam<Case> {};

TEST_P(WhereTheSearchLooked, SaysEachPlaceAndWhyNoDeviceCameFromIt)
{
    TempFolder base;
    const Folder folder = GetParam().folder(base);
    ScopedEnvironment dir("LUMO_KEYSIM_DIR", folder.path);
    PretendDev calls;
    for (const FakeHidNode& node : GetParam().nodes)
        calls.dev.AddNode(node);
    platform::testing::ScopedSysCalls inForce(calls);

    std::vector<std::string> expected;
    for (const std::string& line : GetParam().said)
        expected.push_back(Expanded(line, folder.path));
    const std::string said = StderrOfChild("1", SeekASecondKey);
    const std::vector<std::string> lines = Lines(said);
    EXPECT_EQ(OfTheSearch(lines, folder.path), expected) << said;
    for (const std::string& line : lines)
        EXPECT_EQ(line.rfind("lumo: ", 0), 0u) << line;
    const std::string always = Expanded(GetParam().saidAlways, folder.path);
    if (!always.empty()) {
        EXPECT_NE(said.find(always), std::string::npos) << said;
    }

    EXPECT_EQ(StderrOfChild(nullptr, SeekASecondKey), always);
    EXPECT_EQ(StderrOfChild("0", SeekASecondKey), always);
}

INSTANTIATE_TEST_SUITE_P(Places, WhereTheSearchLooked, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

// A program that walks again and again says where it looked once, and again when what it
// finds changes; what it then passes over is said at every walk, as each open is.
TEST(WhereTheSearchLooked, OncePerProcessAndAgainWhenItChanges)
{
    TempFolder base;
    ScopedEnvironment dir("LUMO_KEYSIM_DIR", Missing(base).path);
    PretendDev calls;
    calls.dev.AddNode(Node("hidraw0", 0x046D, 0xC52B));
    platform::testing::ScopedSysCalls inForce(calls);

    const std::string said = StderrOfChild("1", [&] {
        SeekASecondKey();
        SeekASecondKey();
        calls.dev.AddNode(Node("hidraw4", 0x046D, 0xC52B));
        SeekASecondKey();
        platform::ListHidInterfaces();
    });
    const std::string passedOver = ": passed over: vendor 046d product c52b is not a key's";
    EXPECT_EQ(OfTheSearch(Lines(said), base / "lumo-keysim"), (std::vector<std::string>{
                                                                  "lumo: /dev: 1 hidraw node: hidraw0",
                                                                  Expanded(kNoFolder, base / "lumo-keysim"),
                                                                  "lumo: /dev/hidraw0" + passedOver,
                                                                  "lumo: /dev/hidraw0" + passedOver,
                                                                  "lumo: /dev: 2 hidraw nodes: hidraw0, hidraw4",
                                                                  "lumo: /dev/hidraw0" + passedOver,
                                                                  "lumo: /dev/hidraw4" + passedOver,
                                                              }))
        << said;
}

// lumo-devices --verbose says the same of the walk it makes, and nothing without --verbose.
TEST(WhereTheSearchLooked, LumoDevicesVerboseSaysIt)
{
    TempFolder base;
    ScopedEnvironment dir("LUMO_KEYSIM_DIR", Missing(base).path);
    const std::string said = StderrOfChild(nullptr, LumoDevicesWith("--verbose"));
    const std::vector<std::string> lines = OfTheSearch(Lines(said), base / "lumo-keysim");
    ASSERT_GE(lines.size(), 2u) << said;
    EXPECT_EQ(lines[0].rfind("lumo: /dev: ", 0), 0u) << said;  // this machine's nodes, then the folder
    EXPECT_EQ(lines[1], Expanded(kNoFolder, base / "lumo-keysim")) << said;
    EXPECT_EQ(StderrOfChild(nullptr, LumoDevicesWith(nullptr)), "");
}

}  // namespace
