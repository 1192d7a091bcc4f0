#include <keysim/server/KeyServer.h>

#include "ConnectionLoop.h"
#include "UniqueFd.h"

#include <keysim/model/KeyModel.h>
#include <keysim/model/StateFile.h>
#include <keysim/server/Trace.h>

#include <platform/kernel.h>
#include <protocol/LumoProtocol.h>
#include <simwire/FrameIo.h>
#include <simwire/Frames.h>
#include <simwire/OpenReply.h>
#include <simwire/SimulatorFolder.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>

#include <sys/socket.h>
#include <sys/un.h>

namespace keysim {
namespace wire = simwire;
using wire::LoadLe32;

// Every report length the server accepts crosses the wire as a frame the decoder takes whole.
static_assert(kMaxReportLength <= wire::kMaxFeatureReport);

namespace {

// The SCSI status of a command block the key does not know.
constexpr uint8_t kScsiCheckCondition = 0x02;
constexpr size_t kScsiFixedPayload = 1 + 1 + 16 + 4;

struct DeviceRuntime {
    DeviceSpec spec;
    int index = 0;
    uint32_t reportLength = kDefaultReportLength;
    std::vector<uint8_t> descriptor;
    std::vector<FaultRule> faults;  // the counted faults of this device, in file order
    std::string heldRule;           // non-empty: every open is refused
    std::optional<int64_t> unplugAfter;
    std::string unplugRule;
    bool unplugged = false;
    // Open handles, as the share modes count them: many that share, or one that shares nothing.
    int sharedOpens = 0;
    bool exclusiveOpen = false;
    uint64_t exchanges = 0;
    uint8_t lastCommand = 0;
};

struct Listener {
    UniqueFd fd;
    std::string path;
    int device = 0;
    bool drive = false;
};

struct Reply {
    bool close = false;
    uint32_t error = 0;
    std::vector<uint8_t> payload;
};

Reply CloseConnection() { return Reply{true, 0, {}}; }
Reply Error(uint32_t code) { return Reply{false, code, {}}; }
Reply Done(std::vector<uint8_t> payload = {}) { return Reply{false, 0, std::move(payload)}; }

SessionAnswer AnswerWith(const Reply& reply, bool last = false)
{
    if (reply.close)
        return SessionAnswer{SessionAnswer::Then::EndNow, {}};
    return SessionAnswer{last ? SessionAnswer::Then::EndAfterReply : SessionAnswer::Then::Continue,
                         wire::ReplyFrame(reply.error, reply.payload)};
}

int ResolveDevice(const std::string& name, const std::vector<DeviceSpec>& devices)
{
    auto parseIndex = [&](const std::string& digits) {
        if (digits.empty() || digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), ::isdigit))
            return -1;
        const int index = std::stoi(digits);
        return index < static_cast<int>(devices.size()) ? index : -1;
    };
    if (name.rfind(wire::kHidPrefix, 0) == 0)
        return parseIndex(name.substr(std::strlen(wire::kHidPrefix)));
    if (name.rfind(wire::kDrivePrefix, 0) == 0) {
        const std::string letter = name.substr(std::strlen(wire::kDrivePrefix));
        if (letter.size() != 1)
            return -1;
        for (size_t i = 0; i < devices.size(); ++i)
            if (devices[i].drive && *devices[i].drive == static_cast<char>(std::toupper(letter[0])))
                return static_cast<int>(i);
        return -1;
    }
    return parseIndex(name);
}

sockaddr_un SocketAddress(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        throw std::runtime_error("socket path too long: " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

bool SomeoneListens(const std::string& path)
{
    UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!probe.Valid())
        return false;
    const sockaddr_un address = SocketAddress(path);
    return ::connect(probe.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

struct KeyServer::Impl {
    ServerConfig config;
    std::vector<DeviceRuntime> devices;
    std::vector<std::unique_ptr<KeyModel>> models;  // one per key

    mutable std::mutex stateMutex;  // devices' runtime state and every model
    std::unique_ptr<TraceWriter> trace;

    std::vector<Listener> listeners;
    std::unique_ptr<ConnectionLoop> loop;
    bool started = false;
    bool stopped = false;
    bool listed = false;  // the devices list is this server's

    explicit Impl(ServerConfig c);
    void Start();
    void Stop();
    // Removes the sockets and the devices list this server made (a stop, or a start that failed).
    void Withdraw();
    void SaveState();

    std::string PathOf(const std::string& name) const { return config.directory + "/" + name; }
    void WriteDeviceList();

    // One whole request of a connection, and its end (the loop's SessionHandler); they take stateMutex.
    SessionAnswer Answer(HandleSession& session, uint8_t op, const std::vector<uint8_t>& payload);
    void Ended(HandleSession& session);
    void ReleaseHandle(HandleSession& session);

    // Frame handlers; called with stateMutex held.
    Reply HandleOpen(int device, const std::vector<uint8_t>& payload, uint32_t& pid, bool& exclusive);
    Reply HandleFrame(int device, bool drive, uint32_t pid, uint8_t op, const std::vector<uint8_t>& payload);
    Reply HandleSetFeature(DeviceRuntime& dev, uint32_t pid, const std::vector<uint8_t>& report);
    Reply HandleGetFeature(DeviceRuntime& dev, uint32_t pid, const std::vector<uint8_t>& buffer);
    Reply HandleScsi(DeviceRuntime& dev, uint32_t pid, const std::vector<uint8_t>& payload);
    // cdb: the command block that carried the report (SCSI), traced with it.
    void Deliver(DeviceRuntime& dev, uint32_t pid, std::span<const uint8_t> report, const char* event,
                 std::optional<std::span<const uint8_t>> cdb = {});
    void ApplyAnswerFaults(DeviceRuntime& dev, uint32_t pid, uint8_t command);
    const FaultRule* TakeFault(DeviceRuntime& dev, FaultKind kind, std::optional<uint8_t> command);
    // The short fault: the answer (a get_feature's or a SCSI read's) cut to its N bytes.
    void CutShort(DeviceRuntime& dev, uint32_t pid, std::vector<uint8_t>& answer);
    void CountExchange(DeviceRuntime& dev, uint32_t pid);
    KeyModel& ModelOf(const DeviceRuntime& dev) { return *models[static_cast<size_t>(dev.spec.key)]; }
};

KeyServer::Impl::Impl(ServerConfig c) : config(std::move(c))
{
    auto checkLength = [](uint32_t length, const std::string& what) {
        if (length < kMinReportLength || length > kMaxReportLength)
            throw std::invalid_argument(what + " report length " + std::to_string(length) + " is outside " +
                                        std::to_string(kMinReportLength) + ".." + std::to_string(kMaxReportLength));
    };
    checkLength(config.reportLength, "the");
    if (config.directory.empty())
        throw std::invalid_argument("no simulator folder");

    std::string drives;
    for (size_t i = 0; i < config.devices.size(); ++i) {
        DeviceRuntime dev;
        dev.spec = config.devices[i];
        dev.index = static_cast<int>(i);
        dev.reportLength = dev.spec.reportLength.value_or(config.reportLength);
        checkLength(dev.reportLength, "device " + std::to_string(i));
        if (dev.spec.isKey && (dev.spec.key < 0 || dev.spec.key >= static_cast<int>(config.keys.size())))
            throw std::invalid_argument("device " + std::to_string(i) + " names key " + std::to_string(dev.spec.key) +
                                        ", which does not exist");
        if (dev.spec.drive) {
            const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(*dev.spec.drive)));
            if (!dev.spec.isKey || letter < 'A' || letter > 'Z' || drives.find(letter) != std::string::npos)
                throw std::invalid_argument("device " + std::to_string(i) + ": bad or repeated drive letter");
            dev.spec.drive = letter;
            config.devices[i].drive = letter;
            drives += letter;
        }
        devices.push_back(std::move(dev));
    }
    for (const FaultRule& rule : config.scenario.rules) {
        const int index = ResolveDevice(rule.device, config.devices);
        if (index < 0)
            throw std::invalid_argument("scenario line " + std::to_string(rule.line) + ": no device \"" + rule.device +
                                        "\"");
        DeviceRuntime& dev = devices[static_cast<size_t>(index)];
        switch (rule.kind) {
        case FaultKind::Held: dev.heldRule = rule.text; break;
        case FaultKind::ReportLength:
            dev.reportLength = static_cast<uint32_t>(rule.value);
            checkLength(dev.reportLength, "scenario line " + std::to_string(rule.line) + ":");
            break;
        case FaultKind::UnplugAfter:
            dev.unplugAfter = rule.value;
            dev.unplugRule = rule.text;
            dev.unplugged = rule.value == 0;
            break;
        default: dev.faults.push_back(rule);
        }
    }
    for (DeviceRuntime& dev : devices)
        dev.descriptor = dev.spec.descriptor.empty() ? BuildKeyReportDescriptor(static_cast<uint16_t>(dev.reportLength))
                                                     : dev.spec.descriptor;
    for (const KeyState& state : config.keys)
        models.push_back(std::make_unique<KeyModel>(state));
}

void KeyServer::Impl::WriteDeviceList()
{
    std::string list;
    for (const DeviceRuntime& dev : devices)
        if (!dev.unplugged)
            list += wire::kHidPrefix + std::to_string(dev.index) + "\n";
    const std::string path = PathOf(wire::kDeviceListName);
    const std::string aside = path + ".tmp";
    {
        UniqueFd out(wire::CreateFreshFile(aside, 0600));
        if (!out.Valid() || !wire::WriteFileAll(out.Get(), list))
            throw std::runtime_error("cannot write " + aside + ": " + std::strerror(errno));
    }
    if (std::rename(aside.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot rename " + aside + " to " + path + ": " + std::strerror(errno));
}

void KeyServer::Impl::Start()
{
    if (started)
        throw std::logic_error("server started twice");
    if (const std::string refusal = wire::PrepareFolder(config.directory); !refusal.empty())
        throw std::runtime_error(refusal);

    std::vector<std::pair<std::string, std::pair<int, bool>>> sockets;
    for (const DeviceRuntime& dev : devices) {
        sockets.push_back({PathOf(wire::kHidPrefix + std::to_string(dev.index)), {dev.index, false}});
        if (dev.spec.drive)
            sockets.push_back({PathOf(std::string(wire::kDrivePrefix) + *dev.spec.drive), {dev.index, true}});
    }
    for (const auto& [path, where] : sockets)
        if (SomeoneListens(path))
            throw std::runtime_error("the folder " + config.directory + " is served by a running simulator (" + path +
                                     ")");

    trace = std::make_unique<TraceWriter>(config.tracePath);

    for (const auto& [path, where] : sockets) {
        ::unlink(path.c_str());
        Listener listener;
        listener.fd = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        const sockaddr_un address = SocketAddress(path);
        if (!listener.fd.Valid() ||
            ::bind(listener.fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener.fd.Get(), SOMAXCONN) != 0)
            throw std::runtime_error("cannot serve " + path + ": " + std::strerror(errno));
        listener.path = path;
        listener.device = where.first;
        listener.drive = where.second;
        listeners.push_back(std::move(listener));
    }
    WriteDeviceList();
    listed = true;

    SessionHandler handler{[this](HandleSession& session, uint8_t op, const std::vector<uint8_t>& payload) {
                               return Answer(session, op, payload);
                           },
                           [this](HandleSession& session) { Ended(session); }};
    loop = std::make_unique<ConnectionLoop>(std::move(handler), config);
    for (const Listener& listener : listeners)
        loop->Listen(listener.fd.Get(), listener.device, listener.drive);
    loop->Start();
    started = true;
}

SessionAnswer KeyServer::Impl::Answer(HandleSession& session, uint8_t op, const std::vector<uint8_t>& payload)
{
    std::lock_guard lock(stateMutex);
    if (!session.opened) {
        if (op != static_cast<uint8_t>(wire::Op::Open))
            return AnswerWith(CloseConnection());
        const Reply reply = HandleOpen(session.device, payload, session.pid, session.exclusive);
        session.opened = !reply.close && reply.error == 0;
        return AnswerWith(reply, !session.opened);  // a refused open ends the connection
    }
    if (op == static_cast<uint8_t>(wire::Op::Close)) {
        if (!payload.empty())
            return AnswerWith(CloseConnection());
        ReleaseHandle(session);
        return AnswerWith(Done());
    }
    return AnswerWith(HandleFrame(session.device, session.drive, session.pid, op, payload));
}

void KeyServer::Impl::Ended(HandleSession& session)
{
    std::lock_guard lock(stateMutex);
    if (session.opened)
        ReleaseHandle(session);
}

void KeyServer::Impl::ReleaseHandle(HandleSession& session)
{
    DeviceRuntime& dev = devices[static_cast<size_t>(session.device)];
    if (session.exclusive)
        dev.exclusiveOpen = false;
    else
        --dev.sharedOpens;
    trace->Write(session.pid, session.device, "close", {});
    session.opened = false;
}

Reply KeyServer::Impl::HandleOpen(int device, const std::vector<uint8_t>& payload, uint32_t& pid, bool& exclusive)
{
    if (payload.size() != wire::kOpenPayloadSize)
        return CloseConnection();
    pid = LoadLe32(payload.data());
    exclusive = (LoadLe32(payload.data() + 8) & (FILE_SHARE_READ | FILE_SHARE_WRITE)) == 0;
    DeviceRuntime& dev = devices[static_cast<size_t>(device)];
    if (dev.unplugged)
        return Error(ERROR_DEVICE_NOT_CONNECTED);
    if (!dev.heldRule.empty()) {
        trace->Write(pid, device, "fault", {}, dev.heldRule);
        trace->Write(pid, device, "open_refused", {});
        return Error(ERROR_SHARING_VIOLATION);
    }
    // As a hidraw node's locks: an open that shares nothing waits for no other handle
    // and lets none in beside it.
    if (dev.exclusiveOpen || (exclusive && dev.sharedOpens > 0)) {
        trace->Write(pid, device, "open_refused", {});
        return Error(ERROR_SHARING_VIOLATION);
    }
    if (exclusive)
        dev.exclusiveOpen = true;
    else
        ++dev.sharedOpens;
    trace->Write(pid, device, "open", {});
    return Done(wire::EncodeOpenReply({dev.spec.vendorId, dev.spec.productId, dev.spec.versionNumber, dev.descriptor}));
}

Reply KeyServer::Impl::HandleFrame(int device, bool drive, uint32_t pid, uint8_t op,
                                   const std::vector<uint8_t>& payload)
{
    DeviceRuntime& dev = devices[static_cast<size_t>(device)];
    // Fixed sizes first: a malformed frame ends the connection whatever the device's state.
    switch (static_cast<wire::Op>(op)) {
    case wire::Op::SetFeature:
    case wire::Op::GetFeature:
        if (payload.empty())
            return CloseConnection();
        break;
    case wire::Op::Scsi:
        if (payload.size() < kScsiFixedPayload || payload[1] > 16)
            return CloseConnection();
        if (payload[0] != 0 ? payload.size() != kScsiFixedPayload || LoadLe32(payload.data() + 18) > wire::kMaxPayload
                            : payload.size() != kScsiFixedPayload + LoadLe32(payload.data() + 18))
            return CloseConnection();
        break;
    default:  // a second Open (Close is answered before), or no op at all
        return CloseConnection();
    }
    if (dev.unplugged)
        return Error(ERROR_DEVICE_NOT_CONNECTED);
    const bool scsi = static_cast<wire::Op>(op) == wire::Op::Scsi;
    if (scsi != drive)
        return Error(ERROR_INVALID_FUNCTION);

    switch (static_cast<wire::Op>(op)) {
    case wire::Op::SetFeature: return HandleSetFeature(dev, pid, payload);
    case wire::Op::GetFeature: return HandleGetFeature(dev, pid, payload);
    default: return HandleScsi(dev, pid, payload);
    }
}

const FaultRule* KeyServer::Impl::TakeFault(DeviceRuntime& dev, FaultKind kind, std::optional<uint8_t> command)
{
    for (FaultRule& rule : dev.faults) {
        if (rule.kind != kind || rule.count == 0)
            continue;
        if (rule.command && (!command || *rule.command != *command))
            continue;
        if (rule.skip > 0) {
            --rule.skip;
            continue;
        }
        if (rule.count > 0)
            --rule.count;
        return &rule;
    }
    return nullptr;
}

void KeyServer::Impl::CountExchange(DeviceRuntime& dev, uint32_t pid)
{
    ++dev.exchanges;
    if (dev.unplugAfter && !dev.unplugged && dev.exchanges >= static_cast<uint64_t>(*dev.unplugAfter)) {
        dev.unplugged = true;
        trace->Write(pid, dev.index, "fault", {}, dev.unplugRule);
        try {
            WriteDeviceList();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "lumo-keysim: %s\n", e.what());
        }
    }
}

void KeyServer::Impl::Deliver(DeviceRuntime& dev, uint32_t pid, std::span<const uint8_t> report, const char* event,
                              std::optional<std::span<const uint8_t>> cdb)
{
    trace->Write(pid, dev.index, event, report, {}, cdb);
    KeyModel& model = ModelOf(dev);
    model.Receive(report.first(std::min<size_t>(report.size(), dev.reportLength)), dev.reportLength);
    dev.lastCommand = report.size() > 1 ? report[1] : 0;
    ApplyAnswerFaults(dev, pid, dev.lastCommand);
}

void KeyServer::Impl::ApplyAnswerFaults(DeviceRuntime& dev, uint32_t pid, uint8_t command)
{
    KeyModel& model = ModelOf(dev);
    if (const FaultRule* rule = TakeFault(dev, FaultKind::Status, command)) {
        std::vector<uint8_t> answer = model.PendingAnswer(dev.reportLength);
        const auto status = static_cast<uint16_t>(static_cast<int16_t>(rule->value));
        answer[0] = static_cast<uint8_t>(status & 0xFF);
        answer[1] = static_cast<uint8_t>(status >> 8);
        trace->Write(pid, dev.index, "fault", answer, rule->text);
        model.SetPendingAnswer(std::move(answer));
    }
    if (const FaultRule* rule = TakeFault(dev, FaultKind::AnswerByte, command)) {
        std::vector<uint8_t> answer = model.PendingAnswer(dev.reportLength);
        if (static_cast<size_t>(rule->value) < answer.size())
            answer[static_cast<size_t>(rule->value)] = rule->answerByte;
        trace->Write(pid, dev.index, "fault", answer, rule->text);
        model.SetPendingAnswer(std::move(answer));
    }
    if (command == protocol::cmd::GetChipId) {
        if (const FaultRule* rule = TakeFault(dev, FaultKind::NoMarker, command)) {
            std::vector<uint8_t> answer = model.PendingAnswer(dev.reportLength);
            answer[0] = 0x00;
            trace->Write(pid, dev.index, "fault", answer, rule->text);
            model.SetPendingAnswer(std::move(answer));
        }
    }
}

Reply KeyServer::Impl::HandleSetFeature(DeviceRuntime& dev, uint32_t pid, const std::vector<uint8_t>& report)
{
    if (!dev.spec.isKey) {
        // Another HID device: it takes the report and does nothing with it.
        trace->Write(pid, dev.index, "set_feature", report);
        CountExchange(dev, pid);
        return Done();
    }
    if (report[0] != protocol::kRequestReportId)
        return Error(ERROR_INVALID_PARAMETER);
    Reply reply = Done();
    const uint8_t command = report.size() > 1 ? report[1] : 0;
    if (const FaultRule* rule = TakeFault(dev, FaultKind::SetFeatureError, command)) {
        trace->Write(pid, dev.index, "fault", report, rule->text);
        reply = Error(static_cast<uint32_t>(rule->value));
        if (rule->delivered)
            Deliver(dev, pid, report, "set_feature");
    } else {
        Deliver(dev, pid, report, "set_feature");
    }
    CountExchange(dev, pid);
    return reply;
}

void KeyServer::Impl::CutShort(DeviceRuntime& dev, uint32_t pid, std::vector<uint8_t>& answer)
{
    if (const FaultRule* shortRule = TakeFault(dev, FaultKind::Short, std::nullopt)) {
        answer.resize(std::min<size_t>(answer.size(), static_cast<size_t>(shortRule->value)));
        trace->Write(pid, dev.index, "fault", answer, shortRule->text);
    }
}

Reply KeyServer::Impl::HandleGetFeature(DeviceRuntime& dev, uint32_t pid, const std::vector<uint8_t>& buffer)
{
    const size_t length = std::min<size_t>(buffer.size(), dev.reportLength);
    if (!dev.spec.isKey) {
        std::vector<uint8_t> answer(length, 0);
        answer[0] = buffer[0];
        trace->Write(pid, dev.index, "get_feature", answer);
        CountExchange(dev, pid);
        return Done(answer);
    }
    if (buffer[0] != protocol::kAnswerReportId)
        return Error(ERROR_INVALID_PARAMETER);
    Reply reply;
    if (const FaultRule* rule = TakeFault(dev, FaultKind::GetFeatureError, dev.lastCommand)) {
        trace->Write(pid, dev.index, "fault", {}, rule->text);
        reply = Error(static_cast<uint32_t>(rule->value));
    } else {
        std::vector<uint8_t> answer = ModelOf(dev).PendingAnswer(length);
        CutShort(dev, pid, answer);
        trace->Write(pid, dev.index, "get_feature", answer);
        reply = Done(std::move(answer));
    }
    CountExchange(dev, pid);
    return reply;
}

Reply KeyServer::Impl::HandleScsi(DeviceRuntime& dev, uint32_t pid, const std::vector<uint8_t>& payload)
{
    const bool dataIn = payload[0] != 0;
    const uint8_t* cdb = payload.data() + 2;
    const std::span<const uint8_t> sentCdb(cdb, payload[1]);  // as long as the caller gave it
    const uint32_t dataLength = LoadLe32(payload.data() + 18);
    const std::span<const uint8_t> dataOut(payload.data() + kScsiFixedPayload, payload.size() - kScsiFixedPayload);

    const bool isWrite = !dataIn && cdb[0] == protocol::scsi::WriteOperation && cdb[1] == protocol::scsi::Signature &&
                         cdb[2] == 0x00 && (uint32_t{cdb[3]} | (uint32_t{cdb[4]} << 8)) == dataLength;
    const bool isRead = dataIn && cdb[0] == protocol::scsi::ReadOperation && cdb[1] == protocol::scsi::Signature &&
                        cdb[2] == 0x00 && cdb[3] == 0x00 && cdb[4] == 0x00 &&
                        (uint32_t{cdb[5]} | (uint32_t{cdb[6]} << 8)) == dataLength;
    std::vector<uint8_t> reply{0x00};
    // The key takes a command no longer than its report: a longer write is refused whole,
    // and none of it reaches the key.
    const bool takenWrite = isWrite && dataLength <= dev.reportLength;
    if (takenWrite) {
        Deliver(dev, pid, dataOut, "scsi_write", sentCdb);
    } else if (isRead) {
        // The key answers with one report: a read asking for more gets that report and
        // no more, and says so in the bytes transferred.
        std::vector<uint8_t> answer = ModelOf(dev).PendingAnswer(dev.reportLength);
        answer.resize(std::min<size_t>(dataLength, dev.reportLength), 0);
        CutShort(dev, pid, answer);
        trace->Write(pid, dev.index, "scsi_read", answer, {}, sentCdb);
        reply.insert(reply.end(), answer.begin(), answer.end());
    } else {
        // Refused with a check condition, and traced: a write longer than the report, or a
        // command block the key does not know.
        trace->Write(pid, dev.index, "fault", dataOut,
                     isWrite ? "write longer than the report" : "unknown command block", sentCdb);
        reply[0] = kScsiCheckCondition;
        if (dataIn)
            reply.resize(1 + dataLength, 0);
        return Done(reply);
    }
    CountExchange(dev, pid);
    return Done(reply);
}

void KeyServer::Impl::SaveState()
{
    if (config.statePath.empty())
        return;
    std::vector<KeyState> states;
    {
        std::lock_guard lock(stateMutex);
        for (const auto& model : models)
            states.push_back(model->State());
    }
    SaveStateFile(config.statePath, states);
}

void KeyServer::Impl::Stop()
{
    if (!started || stopped)
        return;
    stopped = true;
    loop->Stop();  // every connection ended, each open handle's close traced
    Withdraw();
    SaveState();  // last: a state that cannot be saved is reported once all else has stopped
}

void KeyServer::Impl::Withdraw()
{
    for (const Listener& listener : listeners)
        ::unlink(listener.path.c_str());
    listeners.clear();  // and with them their sockets
    if (listed)
        ::unlink(PathOf(wire::kDeviceListName).c_str());
}

KeyServer::KeyServer(ServerConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}

KeyServer::~KeyServer()
{
    try {
        impl_->Stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumo-keysim: %s\n", e.what());
    }
}

void KeyServer::Start()
{
    try {
        impl_->Start();
    } catch (...) {
        impl_->Withdraw();
        throw;
    }
}

void KeyServer::Stop() { impl_->Stop(); }

void KeyServer::SaveState() { impl_->SaveState(); }

void KeyServer::Settle() const
{
    if (impl_->loop)
        impl_->loop->Settle();
}

KeyState KeyServer::KeyStateSnapshot(int key) const
{
    std::lock_guard lock(impl_->stateMutex);
    return impl_->models.at(static_cast<size_t>(key))->State();
}

const std::string& KeyServer::Directory() const { return impl_->config.directory; }

std::string KeyServer::DevicePath(int device) const { return impl_->PathOf(wire::kHidPrefix + std::to_string(device)); }

std::string KeyServer::DrivePath(char letter) const
{
    return impl_->PathOf(std::string(wire::kDrivePrefix) + static_cast<char>(std::toupper(letter)));
}

}  // namespace keysim
