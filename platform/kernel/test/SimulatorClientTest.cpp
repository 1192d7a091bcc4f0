// The simulator's client side against a small pretend simulator: a thread that
// accepts one connection on a socket and answers each frame as the test says.
#include "ScopedHandle.h"
#include "TempFolder.h"

#include <keysim/wire/FrameIo.h>
#include <keysim/wire/Frames.h>
#include <platform/device.h>
#include <platform/kernel.h>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using keysim_wire::Op;
using platform::testing::ScopedHandle;
using Bytes = std::vector<uint8_t>;

void PutU32(Bytes& out, uint32_t value)
{
    out.resize(out.size() + 4);
    keysim_wire::StoreLe32(out.data() + out.size() - 4, value);
}

uint32_t GetU32(const Bytes& bytes, size_t at) { return keysim_wire::LoadLe32(bytes.data() + at); }

Bytes Reply(uint32_t error, const Bytes& payload = {}) { return keysim_wire::ReplyFrame(error, payload); }

struct Request {
    Op op;
    Bytes payload;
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
            ::listen(listener_, 1) != 0)
            throw std::runtime_error("cannot listen on " + path);
        thread_ = std::thread([this] { Serve(); });
    }

    ~PretendSimulator()
    {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        {
            std::lock_guard lock(mutex_);
            if (connection_ >= 0)
                ::shutdown(connection_, SHUT_RDWR);
        }
        thread_.join();
        ::close(listener_);
    }

    // From now on, answers go out one byte every `pace` (a trickling peer).
    void Trickle(std::chrono::milliseconds pace) { pace_ = pace; }

    std::vector<Request> Requests()
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void Serve()
    {
        pollfd incoming{listener_, POLLIN, 0};
        if (::poll(&incoming, 1, 5000) != 1 || stopping_)
            return;
        int connection = ::accept(listener_, nullptr, nullptr);
        if (connection < 0)
            return;
        {
            std::lock_guard lock(mutex_);
            connection_ = connection;
        }
        for (;;) {
            uint8_t op = 0;
            Request request;
            if (!keysim_wire::ReadRequest(connection, op, request.payload))
                break;
            request.op = static_cast<Op>(op);
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
            }
            std::optional<Bytes> answer = answerer_(request);
            if (!answer)
                break;
            if (!Send(connection, *answer))
                break;
        }
        std::lock_guard lock(mutex_);
        ::close(connection);
        connection_ = -1;
    }

    bool Send(int connection, const Bytes& answer)
    {
        const std::chrono::milliseconds pace = pace_;
        if (pace.count() == 0)
            return keysim_wire::WriteAll(connection, answer);
        for (uint8_t byte : answer) {
            std::this_thread::sleep_for(pace);
            if (stopping_ || !keysim_wire::WriteAll(connection, &byte, 1))
                return false;
        }
        return true;
    }

    Answerer answerer_;
    std::atomic<std::chrono::milliseconds> pace_{std::chrono::milliseconds(0)};
    int listener_ = -1;
    int connection_ = -1;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::vector<Request> requests_;
    std::thread thread_;
};

// Answers Open with success and everything else through the test's own answerer.
PretendSimulator::Answerer AcceptingOpen(PretendSimulator::Answerer rest)
{
    return [rest](const Request& request) -> std::optional<Bytes> {
        if (request.op == Op::Open)
            return Reply(0);
        return rest(request);
    };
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
                                   case Op::Attributes: return Reply(0, {0x89, 0x36, 0x62, 0x87, 0x05, 0x01});
                                   case Op::Descriptor: return Reply(0, {0x06, 0x00, 0xFF});
                                   case Op::SetFeature: return Reply(0);
                                   case Op::GetFeature: return Reply(0, {0x01, 0x20, 0x30});  // shorter than asked
                                   default: return Reply(ERROR_INVALID_FUNCTION);
                                   }
                               }));
    ScopedHandle handle = Open(WindowsStyle(hid0_));
    ASSERT_NE(handle.Get(), INVALID_HANDLE_VALUE) << GetLastError();
    auto device = platform::DeviceFromHandle(handle.Get());
    ASSERT_NE(device, nullptr);

    platform::HidAttributes attributes;
    ASSERT_TRUE(device->GetAttributes(attributes));
    EXPECT_EQ(attributes.vendorId, 0x3689);
    EXPECT_EQ(attributes.productId, 0x8762);
    EXPECT_EQ(attributes.versionNumber, 0x0105);
    std::vector<uint8_t> descriptor;
    ASSERT_TRUE(device->GetReportDescriptor(descriptor));
    EXPECT_EQ(descriptor, (Bytes{0x06, 0x00, 0xFF}));
    const uint8_t request[4] = {0x02, 0x53, 0x00, 0x07};
    ASSERT_TRUE(device->SetFeature(request, sizeof request));
    uint8_t answer[6] = {0x01, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    ASSERT_TRUE(device->GetFeature(answer, sizeof answer));
    EXPECT_EQ(Bytes(answer, answer + 6), (Bytes{0x01, 0x20, 0x30, 0, 0, 0}));
    EXPECT_EQ(platform::FeatureReportBytesReceived(), 3u);
    EXPECT_TRUE(handle.Close());

    std::vector<Request> seen = simulator.Requests();
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].op, Op::Open);
    ASSERT_EQ(seen[0].payload.size(), 12u);
    EXPECT_EQ(GetU32(seen[0].payload, 0), static_cast<uint32_t>(::getpid()));
    EXPECT_EQ(GetU32(seen[0].payload, 4), GENERIC_READ | GENERIC_WRITE);
    EXPECT_EQ(GetU32(seen[0].payload, 8), FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_EQ(seen[3].op, Op::SetFeature);
    EXPECT_EQ(seen[3].payload, Bytes(request, request + 4));
    EXPECT_EQ(seen[4].op, Op::GetFeature);
    EXPECT_EQ(seen[4].payload, (Bytes{0x01, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));  // the buffer as given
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

TEST_F(SimulatorClientTest, APeerAnnouncingTooLongAPayloadIsABrokenConnection)
{
    PretendSimulator simulator(hid0_, AcceptingOpen([](const Request&) -> std::optional<Bytes> {
                                   Bytes header;
                                   PutU32(header, 0);
                                   PutU32(header, keysim_wire::kMaxPayload + 1);
                                   return header;  // and never the payload
                               }));
    ScopedHandle handle = Open(hid0_);
    auto device = platform::DeviceFromHandle(handle.Get());
    ASSERT_NE(device, nullptr);
    std::vector<uint8_t> descriptor;
    EXPECT_FALSE(device->GetReportDescriptor(descriptor));
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_TRUE(descriptor.empty());
    uint8_t report[2] = {0x01};
    EXPECT_FALSE(device->GetFeature(report, sizeof report));  // stays broken, does not hang
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(simulator.Requests().size(), 2u);
    handle.Close();
}

TEST_F(SimulatorClientTest, AnswersThatBreakTheirLayoutAreRefused)
{
    PretendSimulator simulator(hid0_, AcceptingOpen([](const Request& request) -> std::optional<Bytes> {
                                   if (request.op == Op::Attributes)
                                       return Reply(0, {0x89, 0x36});                         // too short
                                   return Reply(0, Bytes(request.payload.size() + 1, 0x11));  // longer than asked
                               }));
    ScopedHandle handle = Open(hid0_);
    auto device = platform::DeviceFromHandle(handle.Get());
    ASSERT_NE(device, nullptr);
    platform::HidAttributes attributes;
    EXPECT_FALSE(device->GetAttributes(attributes));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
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
            EXPECT_EQ(simulator.Requests().size(), 2u);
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

    std::vector<Request> seen = simulator.Requests();
    ASSERT_EQ(seen.size(), 3u);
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
