// The simulator's client side against a small pretend simulator: a thread that
// accepts one connection on a socket and answers each frame as the test says.
#include "ScopedHandle.h"
#include "TempFolder.h"

#include <platform/device.h>
#include <platform/kernel.h>
#include <simwire/FrameIo.h>
#include <simwire/Frames.h>
#include <simwire/OpenReply.h>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using platform::testing::ScopedHandle;
using simwire::Op;
using Bytes = std::vector<uint8_t>;

void PutU32(Bytes& out, uint32_t value)
{
    out.resize(out.size() + 4);
    simwire::StoreLe32(out.data() + out.size() - 4, value);
}

uint32_t GetU32(const Bytes& bytes, size_t at) { return simwire::LoadLe32(bytes.data() + at); }

Bytes Reply(uint32_t error, const Bytes& payload = {}) { return simwire::ReplyFrame(error, payload); }

struct Request {
    Op op;
    Bytes payload;
    int connection = 0;  // which connection it came on, counted from 0 in the order they came
};

class PretendSimulator {
public:
    // The raw bytes to send back for one request; nullopt closes the connection instead.
    using Answerer = std::function<std::optional<Bytes>(const Request&)>;

    PretendSimulator(const std::string& path, Answerer answerer) : answerer_(std::move(answerer))
    {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0)
            throw std::runtime_error("cannot listen on " + path);
        acceptor_ = std::thread([this] { Accept(); });
    }

    ~PretendSimulator()
    {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        acceptor_.join();
        {
            std::lock_guard lock(mutex_);
            for (int connection : open_)
                ::shutdown(connection, SHUT_RDWR);
        }
        for (std::thread& server : servers_)
            server.join();
        ::close(listener_);
    }

    // From now on, answers go out one byte every `pace` (a trickling peer).
    void Trickle(std::chrono::milliseconds pace) { pace_ = pace; }
    // The connection is closed once the answer to a request of `op` is sent (a peer that
    // leaves in the middle of an answer, when that answer is cut short).
    void HangUpAfter(Op op) { hangUpAfter_ = op; }

    std::vector<Request> Requests()
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // The requests once `count` have come (a Close is sent without waiting for its
    // answer, so it may still be on its way), or those that came within two seconds.
    std::vector<Request> RequestsOnceThereAre(size_t count)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (Requests().size() < count && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return Requests();
    }
    int Connections()
    {
        std::lock_guard lock(mutex_);
        return connections_;
    }

private:
    void Accept()
    {
        while (!stopping_) {
            pollfd incoming{listener_, POLLIN, 0};
            if (::poll(&incoming, 1, 100) != 1 || stopping_)
                continue;
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            std::lock_guard lock(mutex_);
            open_.push_back(connection);
            const int index = connections_++;
            servers_.emplace_back([this, connection, index] { Serve(connection, index); });
        }
    }

    void Serve(int connection, int index)
    {
        for (;;) {
            uint8_t op = 0;
            Request request;
            request.connection = index;
            if (!simwire::ReadRequest(connection, op, request.payload))
                break;
            request.op = static_cast<Op>(op);
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
            }
            std::optional<Bytes> answer = answerer_(request);
            if (!answer)
                break;
            if (!Send(connection, *answer) || hangUpAfter_.load() == request.op)
                break;
        }
        std::lock_guard lock(mutex_);
        std::erase(open_, connection);
        ::close(connection);
    }

    bool Send(int connection, const Bytes& answer)
    {
        const std::chrono::milliseconds pace = pace_;
        if (pace.count() == 0)
            return simwire::WriteAll(connection, answer);
        for (uint8_t byte : answer) {
            std::this_thread::sleep_for(pace);
            if (stopping_ || !simwire::WriteAll(connection, &byte, 1))
                return false;
        }
        return true;
    }

    Answerer answerer_;
    std::atomic<std::chrono::milliseconds> pace_{std::chrono::milliseconds(0)};
    std::atomic<std::optional<Op>> hangUpAfter_{std::nullopt};
    int listener_ = -1;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::vector<int> open_;
    int connections_ = 0;
    std::vector<Request> requests_;
    std::vector<std::thread> servers_;
    std::thread acceptor_;
};

const simwire::OpenReply kOpened{0x3689, 0x8762, 0x0105, {0x06, 0x00, 0xFF}};

// Answers Open with the attributes and descriptor of kOpened, Close with its
// acknowledgement, and everything else through the test's own answerer.
PretendSimulator::Answerer AcceptingOpen(PretendSimulator::Answerer rest)
{
    return [rest](const Request& request) -> std::optional<Bytes> {
        if (request.op == Op::Open)
            return Reply(0, simwire::EncodeOpenReply(kOpened));
        if (request.op == Op::Close)
            return Reply(0);
        return rest(request);
    };
}

std::vector<Op> OpsOf(const std::vector<Request>& requests)
{
    std::vector<Op> ops;
    for (const Request& request : requests)
        ops.push_back(request.op);
    return ops;
}

class SimulatorClientTest : public ::testing::Test {
protected:
    static ScopedHandle Open(const std::string& path, DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE)
    {
        return ScopedHandle(
            CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr));
    }

    TempFolder folder_;
    ScopedEnvironment dir_{"LUMO_KEYSIM_DIR", folder_.Path()};
    std::string hid0_ = folder_ / "hid-0";
};

TEST_F(SimulatorClientTest, OpenSaysWhoAsksAndHowThenReportsTravelAsFrames)
{
    PretendSimulator simulator(hid0_, AcceptingOpen([](const Request& request) -> std::optional<Bytes> {
                                   switch (request.op) {
                                   case Op::SetFeature: return Reply(0);
                                   case Op::GetFeature: return Reply(0, {0x01, 0x20, 0x30});  // shorter than asked
                                   default: return Reply(ERROR_INVALID_FUNCTION);
                                   }
                               }));
    ScopedHandle handle = Open(WindowsStyle(hid0_));
    ASSERT_NE(handle.Get(), INVALID_HANDLE_VALUE) << GetLastError();
    auto device = platform::DeviceFromHandle(handle.Get());
    ASSERT_NE(device, nullptr);

    // The attributes and the descriptor came with the open's reply; asking costs no exchange.
    for (int asked = 0; asked < 2; ++asked) {
        platform::HidAttributes attributes;
        ASSERT_TRUE(device->GetAttributes(attributes));
        EXPECT_EQ(attributes.vendorId, 0x3689);
        EXPECT_EQ(attributes.productId, 0x8762);
        EXPECT_EQ(attributes.versionNumber, 0x0105);
        std::vector<uint8_t> descriptor;
        ASSERT_TRUE(device->GetReportDescriptor(descriptor));
        EXPECT_EQ(descriptor, kOpened.descriptor);
    }
    const uint8_t request[4] = {0x02, 0x53, 0x00, 0x07};
    ASSERT_TRUE(device->SetFeature(request, sizeof request));
    uint8_t answer[6] = {0x01, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    ASSERT_TRUE(device->GetFeature(answer, sizeof answer));
    EXPECT_EQ(Bytes(answer, answer + 6), (Bytes{0x01, 0x20, 0x30, 0, 0, 0}));
    EXPECT_EQ(platform::FeatureReportBytesReceived(), 3u);
    device.reset();
    EXPECT_TRUE(handle.Close());

    // The close reaches the simulator with no further call (its answer is read with the next exchange).
    std::vector<Request> seen = simulator.RequestsOnceThereAre(4);
    EXPECT_EQ(OpsOf(seen), (std::vector<Op>{Op::Open, Op::SetFeature, Op::GetFeature, Op::Close}));
    ASSERT_EQ(seen.size(), 4u);
    ASSERT_EQ(seen[0].payload.size(), 12u);
    EXPECT_EQ(GetU32(seen[0].payload, 0), static_cast<uint32_t>(::getpid()));
    EXPECT_EQ(GetU32(seen[0].payload, 4), GENERIC_READ | GENERIC_WRITE);
    EXPECT_EQ(GetU32(seen[0].payload, 8), FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_EQ(seen[1].payload, Bytes(request, request + 4));
    EXPECT_EQ(seen[2].payload, (Bytes{0x01, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));  // the buffer as given
    EXPECT_TRUE(seen[3].payload.empty());
}

// A closed handle's connection serves the next open of the device in this process;
// a connection the simulator ended meanwhile (or ends as the open comes) is replaced
// by one fresh connection, unseen by the caller.
TEST_F(SimulatorClientTest, TheNextOpenReusesTheConnectionOrReplacesOneTheSimulatorEnded)
{
    struct ReuseCase {
        const char* name;
        bool endAfterClose;  // the simulator drops the idle connection
        bool endAtOpen;      // ... or drops it as the next open arrives
        int connections;
    };
    const ReuseCase cases[] = {
        {"kept", false, false, 1},
        {"ended while idle", true, false, 2},
        {"ended as the open came", false, true, 2},
    };
    for (const ReuseCase& c : cases) {
        const std::string path = folder_ / (std::string("hid-") + std::to_string(&c - cases));
        PretendSimulator simulator(path, [&c](const Request& request) -> std::optional<Bytes> {
            const bool first = request.connection == 0;
            if (request.op == Op::Close && first && c.endAfterClose)
                return std::nullopt;
            if (request.op == Op::Open && first && c.endAtOpen &&
                GetU32(request.payload, 8) == FILE_SHARE_READ)  // the second open
                return std::nullopt;
            return AcceptingOpen([](const Request&) { return std::optional<Bytes>(Reply(0)); })(request);
        });
        for (DWORD share : {DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}, DWORD{FILE_SHARE_READ}}) {
            ScopedHandle handle = Open(path, share);
            ASSERT_NE(handle.Get(), INVALID_HANDLE_VALUE) << c.name << " " << GetLastError();
            const uint8_t report[2] = {0x02, 0x53};
            EXPECT_TRUE(platform::DeviceFromHandle(handle.Get())->SetFeature(report, sizeof report)) << c.name;
        }
        EXPECT_EQ(simulator.Connections(), c.connections) << c.name;
        const auto ops = OpsOf(simulator.Requests());
        EXPECT_EQ(std::count(ops.begin(), ops.end(), Op::SetFeature), 2) << c.name;
    }
}

// A forked child never speaks on its parent's idle connection (the stream is one for both).
TEST_F(SimulatorClientTest, AForkedChildConnectsOnItsOwn)
{
    PretendSimulator simulator(hid0_, AcceptingOpen([](const Request&) { return std::optional<Bytes>(Reply(0)); }));
    Open(hid0_).Close();  // leaves an idle connection in the pool
    const pid_t child = ::fork();
    if (child == 0) {
        ScopedHandle handle = Open(hid0_);
        const bool opened = handle.Get() != INVALID_HANDLE_VALUE;
        handle.Close();
        ::_exit(opened ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    Open(hid0_).Close();  // the parent's own connection again
    EXPECT_EQ(simulator.Connections(), 2);
    std::vector<std::pair<int, uint32_t>> opens;
    for (const Request& request : simulator.Requests())
        if (request.op == Op::Open)
            opens.emplace_back(request.connection, GetU32(request.payload, 0));
    ASSERT_EQ(opens.size(), 3u);
    EXPECT_EQ(opens[0], std::make_pair(0, static_cast<uint32_t>(::getpid())));
    EXPECT_EQ(opens[1], std::make_pair(1, static_cast<uint32_t>(child)));
    EXPECT_EQ(opens[2], std::make_pair(0, static_cast<uint32_t>(::getpid())));
}

TEST_F(SimulatorClientTest, ARefusedOpenFailsWithTheSimulatorsCode)
{
    PretendSimulator simulator(hid0_,
                               [](const Request&) { return std::optional<Bytes>(Reply(ERROR_SHARING_VIOLATION)); });
    EXPECT_EQ(Open(hid0_).Get(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
}

TEST_F(SimulatorClientTest, AnErrorAnswerFailsOneCallAndKeepsTheConnection)
{
    int calls = 0;
    PretendSimulator simulator(hid0_, AcceptingOpen([&calls](const Request&) -> std::optional<Bytes> {
                                   return ++calls == 1 ? Reply(ERROR_SEM_TIMEOUT, {0x99}) : Reply(0, {0x01, 0x02});
                               }));
    ScopedHandle handle = Open(hid0_);
    auto device = platform::DeviceFromHandle(handle.Get());
    ASSERT_NE(device, nullptr);
    uint8_t report[2] = {0x01};
    EXPECT_FALSE(device->GetFeature(report, sizeof report));
    EXPECT_EQ(GetLastError(), ERROR_SEM_TIMEOUT);
    ASSERT_TRUE(device->GetFeature(report, sizeof report));
    EXPECT_EQ(report[1], 0x02);
    handle.Close();
}

// Answers that break the frame (a length past the limit, the stream closed in the middle
// of an answer) make a broken connection: that call and every later one fail as a device
// not connected, without waiting and without touching the socket again.
TEST_F(SimulatorClientTest, AnAnswerThatBreaksTheFrameIsABrokenConnection)
{
    Bytes tooLong;
    PutU32(tooLong, 0);
    PutU32(tooLong, simwire::kMaxPayload + 1);
    const struct {
        const char* name;
        Bytes answer;  // sent, then the connection is closed
    } cases[] = {
        {"a length past the limit", tooLong},
        {"closed in the header", Bytes{0x00, 0x00, 0x00}},
        {"closed in the payload", Bytes{0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x20, 0x01}},
    };
    for (const auto& c : cases) {
        const std::string path = folder_ / (std::string("hid-") + std::to_string(&c - cases));
        PretendSimulator simulator(path, AcceptingOpen([&c](const Request&) -> std::optional<Bytes> {
                                       return c.answer;  // and never the rest
                                   }));
        simulator.HangUpAfter(Op::GetFeature);
        ScopedHandle handle = Open(path);
        auto device = platform::DeviceFromHandle(handle.Get());
        ASSERT_NE(device, nullptr) << c.name;
        uint8_t report[16] = {0x01};
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(device->GetFeature(report, sizeof report)) << c.name;
        EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED) << c.name;
        EXPECT_FALSE(device->GetFeature(report, sizeof report)) << c.name;  // stays broken, does not hang
        EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.name;
        device.reset();
        handle.Close();  // no Close on a broken connection
        EXPECT_EQ(OpsOf(simulator.Requests()), (std::vector<Op>{Op::Open, Op::GetFeature})) << c.name;
    }
}

// An open whose answer breaks its layout or its frame fails CreateFileA with a clear code.
TEST_F(SimulatorClientTest, AnOpenAnswerThatBreaksItsLayoutFailsTheOpen)
{
    const struct {
        const char* name;
        std::optional<Bytes> answer;
        DWORD error;
    } cases[] = {
        {"attributes cut short", Reply(0, {0x89, 0x36, 0x62}), ERROR_INVALID_DATA},
        {"closed in the answer", Bytes{0x00, 0x00, 0x00, 0x00, 0x09}, ERROR_DEVICE_NOT_CONNECTED},
        {"closed before an answer", std::nullopt, ERROR_DEVICE_NOT_CONNECTED},
    };
    for (const auto& c : cases) {
        const std::string path = folder_ / (std::string("hid-") + std::to_string(&c - cases));
        PretendSimulator simulator(path, [&c](const Request&) { return c.answer; });
        simulator.HangUpAfter(Op::Open);
        EXPECT_EQ(Open(path).Get(), INVALID_HANDLE_VALUE) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
}

TEST_F(SimulatorClientTest, AnswersThatBreakTheirLayoutAreRefused)
{
    PretendSimulator simulator(hid0_, AcceptingOpen([](const Request& request) -> std::optional<Bytes> {
                                   return Reply(0, Bytes(request.payload.size() + 1, 0x11));  // longer than asked
                               }));
    ScopedHandle handle = Open(hid0_);
    auto device = platform::DeviceFromHandle(handle.Get());
    ASSERT_NE(device, nullptr);
    uint8_t report[4] = {0x01, 0, 0xCC, 0xCC};
    EXPECT_FALSE(device->GetFeature(report, 2));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    EXPECT_EQ(report[2], 0xCC);  // nothing written past the length given
    handle.Close();
}

TEST_F(SimulatorClientTest, AVanishedSimulatorIsADeviceNotConnected)
{
    PretendSimulator simulator(hid0_, AcceptingOpen([](const Request&) { return std::optional<Bytes>(); }));
    ScopedHandle handle = Open(hid0_);
    auto device = platform::DeviceFromHandle(handle.Get());
    ASSERT_NE(device, nullptr);
    const uint8_t report[2] = {0x02, 0x01};
    EXPECT_FALSE(device->SetFeature(report, sizeof report));
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
    handle.Close();
}

// A simulator that stops answering, or answers a byte at a time, holds one exchange no
// longer than its deadline: it fails as a timed-out transfer does, and the stream,
// out of step from then on, stays broken.
TEST_F(SimulatorClientTest, AStalledOrTricklingSimulatorTimesOutWithinTheExchangeDeadline)
{
    for (const bool trickling : {false, true}) {
        std::mutex mutex;
        std::condition_variable released;
        bool release = false;
        {
            PretendSimulator simulator(hid0_, AcceptingOpen([&](const Request&) -> std::optional<Bytes> {
                                           if (trickling)
                                               return Reply(0, Bytes(64, 0x01));
                                           std::unique_lock lock(mutex);
                                           released.wait_for(lock, std::chrono::seconds(20), [&] { return release; });
                                           return std::nullopt;
                                       }));
            ScopedHandle handle = Open(hid0_);
            auto device = platform::DeviceFromHandle(handle.Get());
            ASSERT_NE(device, nullptr);
            simulator.Trickle(std::chrono::milliseconds(trickling ? 500 : 0));

            uint8_t report[65] = {0x01};
            const auto start = std::chrono::steady_clock::now();
            EXPECT_FALSE(device->GetFeature(report, sizeof report)) << trickling;
            EXPECT_EQ(GetLastError(), ERROR_SEM_TIMEOUT) << trickling;
            const auto waited = std::chrono::steady_clock::now() - start;
            EXPECT_GE(waited, std::chrono::seconds(4)) << trickling;
            EXPECT_LE(waited, std::chrono::seconds(7)) << trickling;

            EXPECT_FALSE(device->GetFeature(report, sizeof report));
            EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
            EXPECT_EQ(OpsOf(simulator.Requests()), (std::vector<Op>{Op::Open, Op::GetFeature}));
            {
                std::lock_guard lock(mutex);
                release = true;
            }
            released.notify_all();
            handle.Close();
        }
        std::remove(hid0_.c_str());
    }
}

TEST_F(SimulatorClientTest, ASocketNobodyServesIsNotPresent)
{
    {
        PretendSimulator gone(hid0_, [](const Request&) { return std::optional<Bytes>(); });
    }  // the socket file stays, its listener has ended
    EXPECT_EQ(Open(hid0_).Get(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(SimulatorClientTest, ADrivePathReachesTheSimulatedDriveWithScsiFrames)
{
    PretendSimulator simulator(
        folder_ / "drive-K", AcceptingOpen([](const Request& request) -> std::optional<Bytes> {
            if (request.op != Op::Scsi)
                return Reply(ERROR_INVALID_FUNCTION);
            if (request.payload[0] == 1)
                return Reply(0, {0x00, 0x41, 0x42});  // status, then two of the three bytes asked
            return Reply(0, {0x00});
        }));
    ScopedHandle drive(CreateFileA("\\\\.\\k:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(drive.Get(), INVALID_HANDLE_VALUE) << GetLastError();

    uint8_t request[3] = {0x00, 0x20, 0x07};
    uint8_t block[80] = {};
    SCSI_PASS_THROUGH_DIRECT sptd{};
    sptd.Length = 44;
    sptd.CdbLength = 16;
    sptd.DataIn = SCSI_IOCTL_DATA_OUT;
    sptd.DataTransferLength = sizeof request;
    sptd.DataBuffer = ScsiDataBuffer(request);
    const uint8_t writeCdb[] = {0xDD, 0xFE, 0x00, 0x03, 0x00};
    std::memcpy(sptd.Cdb, writeCdb, sizeof writeCdb);
    std::memcpy(block, &sptd, sizeof sptd);
    DWORD returned = 0;
    ASSERT_TRUE(DeviceIoControl(drive.Get(), IOCTL_SCSI_PASS_THROUGH_DIRECT, block, 80, block, 80, &returned, nullptr));

    uint8_t answer[3] = {0xEE, 0xEE, 0xEE};
    sptd.DataIn = SCSI_IOCTL_DATA_IN;
    sptd.DataTransferLength = sizeof answer;
    sptd.DataBuffer = ScsiDataBuffer(answer);
    std::memcpy(block, &sptd, sizeof sptd);
    ASSERT_TRUE(DeviceIoControl(drive.Get(), IOCTL_SCSI_PASS_THROUGH_DIRECT, block, 80, block, 80, &returned, nullptr));
    EXPECT_EQ(Bytes(answer, answer + 3), (Bytes{0x41, 0x42, 0x00}));
    drive.Close();

    std::vector<Request> seen = simulator.RequestsOnceThereAre(4);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[3].op, Op::Close);
    Bytes expectedWrite = {0x00, 16, 0xDD, 0xFE, 0x00, 0x03, 0x00};
    expectedWrite.resize(2 + 16, 0);
    PutU32(expectedWrite, 3);
    expectedWrite.insert(expectedWrite.end(), request, request + 3);
    EXPECT_EQ(seen[1].payload, expectedWrite);
    ASSERT_EQ(seen[2].payload.size(), 2u + 16u + 4u);
    EXPECT_EQ(seen[2].payload[0], 1);
    EXPECT_EQ(GetU32(seen[2].payload, 18), 3u);
}

}  // namespace
