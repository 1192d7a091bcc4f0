/*
 * Runs every served connection on one epoll thread. Start registers the wake pipe and each
 * listener, then starts the thread running Run. Each round, Run waits until an event, the earliest
 * stall deadline or the end of a listener's pause, then sends each ready tag to the wake pipe,
 * AcceptFrom or Serve. Serve answers whole frames through the SessionHandler and then ends the
 * connection or re-arms it. Listen must come before Start, and connections are touched only by the
 * loop thread until Stop has joined it. Other threads share only the settle counters, guarded by
 * settleMutex_.
 */
#include "ConnectionLoop.h"

#include <simwire/Frames.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <malloc.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace keysim {

namespace {

// epoll tags: connections count up from 1; listeners and the wake pipe are marked.
constexpr uint64_t kListenerTag = uint64_t{1} << 63;
// Run checks the wake tag first, then the listener bit; any other tag is a connection id taken
// from nextId_.
constexpr uint64_t kWakeTag = uint64_t{1} << 62;
// EPOLLRDHUP wakes the loop when the peer shuts its side, even with no data left to read.
constexpr uint32_t kReading = EPOLLIN | EPOLLRDHUP;
constexpr uint32_t kWriting = EPOLLOUT;
// How long a listener rests after a connection it could neither take nor refuse.
constexpr std::chrono::milliseconds kListenerRest{100};
// Connections taken from one listener per wake-up, so the others are served meanwhile.
constexpr int kAcceptsPerWake = 64;
// What the wake pipe carries: the loop is to end, or to settle.
constexpr char kStopByte = 'x';
// ReadWakeUps treats any byte that is not kStopByte as a settle.
constexpr char kSettleByte = 's';

std::runtime_error SystemError(const char* what)
{
    // Reads errno, so it must be built right after the failing call, before anything else can
    // change errno.
    return std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

// A cap of 0 would refuse every connection, since MakeRoom has nothing to drop, so at least one is
// served.
ConnectionLoop::ConnectionLoop(SessionHandler handler, const ServerConfig& config)
    : handler_(std::move(handler)), cap_(std::max<size_t>(config.connectionCap, 1)),
      stallDeadline_(config.stallDeadline), startThread_(config.startThread)
{
}

// Stop does nothing when Start never finished, so a loop that failed to start is destroyed
// cleanly.
ConnectionLoop::~ConnectionLoop() { Stop(); }

void ConnectionLoop::Listen(int fd, int device, bool drive)
{
    ListenerEntry entry;
    entry.fd = fd;
    entry.device = device;
    entry.drive = drive;
    listeners_.push_back(entry);
}

void ConnectionLoop::Start()
{
    epoll_ = UniqueFd(::epoll_create1(EPOLL_CLOEXEC));
    if (!epoll_.Valid())
        throw SystemError("epoll");
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw SystemError("pipe");
    wakeRead_ = UniqueFd(pipeFds[0]);
    wakeWrite_ = UniqueFd(pipeFds[1]);
    // RefuseOne gives this descriptor up when none is left. If the open fails, spare_ stays
    // invalid and refusing is simply not possible.
    spare_ = UniqueFd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    epoll_event wake{EPOLLIN, {.u64 = kWakeTag}};
    if (::epoll_ctl(epoll_.Get(), EPOLL_CTL_ADD, wakeRead_.Get(), &wake) != 0)
        throw SystemError("epoll");
    for (size_t i = 0; i < listeners_.size(); ++i) {
        // The low bits carry the listener's index in listeners_, which AcceptFrom recovers by
        // masking off kListenerTag.
        epoll_event listen{EPOLLIN, {.u64 = kListenerTag | i}};
        if (::epoll_ctl(epoll_.Get(), EPOLL_CTL_ADD, listeners_[i].fd, &listen) != 0)
            throw SystemError("epoll");
    }
    // Started only once the thread runs: a loop whose thread never came has none to join.
    try {
        // started_ is set only after the thread is known to be joinable, so after a throw here
        // Stop has nothing to join or end.
        thread_ = startThread_ ? startThread_([this] { Run(); }) : std::thread([this] { Run(); });
    } catch (const std::system_error& e) {
        throw std::runtime_error(std::string("cannot start the loop thread: ") + e.what());
    }
    if (!thread_.joinable())
        throw std::runtime_error("cannot start the loop thread");
    started_ = true;
}

// The connections belong to the loop thread, so they are ended only after the join. Each session
// is passed to handler_.ended, as a hang-up would do.
void ConnectionLoop::Stop()
{
    if (!started_ || stopped_)
        return;
    stopped_ = true;
    const char wake = kStopByte;
    [[maybe_unused]] ssize_t ignored = ::write(wakeWrite_.Get(), &wake, 1);
    thread_.join();
    for (auto& [id, connection] : connections_)
        handler_.ended(connection->Session());
    connections_.clear();
}

void ConnectionLoop::Settle()
{
    if (!started_ || stopped_)
        return;
    std::unique_lock lock(settleMutex_);
    // Each caller takes a ticket before writing its byte. Suppose two callers take tickets 1 and 2
    // before the loop reads the counter. The loop reads 2, serves, and sets settlesDone_ to 2,
    // which releases both. A ticket taken after that read belongs to a byte still in the pipe, so
    // the next round serves it.
    const uint64_t asked = ++settlesAsked_;
    const char wake = kSettleByte;
    [[maybe_unused]] ssize_t ignored = ::write(wakeWrite_.Get(), &wake, 1);
    // loopEnded_ releases waiters once the loop has gone, whether from a stop or an epoll failure,
    // so none waits forever.
    settled_.wait(lock, [&] { return settlesDone_ >= asked || loopEnded_; });
}

bool ConnectionLoop::ReadWakeUps()
{
    char bytes[64];
    bool settle = false;
    // Drains the non-blocking pipe until it is empty (a negative count other than EINTR) or closed
    // (zero). A stop byte returns at once, ignoring any settles after it.
    for (;;) {
        const ssize_t n = ::read(wakeRead_.Get(), bytes, sizeof bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i) {
            if (bytes[i] == kStopByte)
                return false;
            settle = true;
        }
    }
    if (!settle)
        return true;
    uint64_t asked = 0;
    {
        std::lock_guard lock(settleMutex_);
        // The counter is read only after the pipe has been drained, so every settle counted here
        // had its frames sent before the serving below.
        asked = settlesAsked_;
    }
    TakeAllWaitingFrames();
    {
        std::lock_guard lock(settleMutex_);
        settlesDone_ = asked;
    }
    settled_.notify_all();
    return true;
}

void ConnectionLoop::Run()
{
    // However the loop ends, no Settle waits for it any more.
    struct Ended {
        ConnectionLoop& loop;
        ~Ended()
        {
            {
                std::lock_guard lock(loop.settleMutex_);
                loop.loopEnded_ = true;
            }
            loop.settled_.notify_all();
        }
    } ended{*this};
    epoll_event events[64];
    for (;;) {
        const int ready = ::epoll_wait(epoll_.Get(), events, 64, WaitTimeout());
        // On EINTR, ready is -1, so no event is dispatched and the loop waits again.
        if (ready < 0 && errno != EINTR) {
            std::fprintf(stderr, "lumo-keysim: the connections are no longer served: epoll: %s\n",
                         std::strerror(errno));
            return;
        }
        ResumeListeners();
        for (int i = 0; i < ready; ++i) {
            const uint64_t tag = events[i].data.u64;
            if (tag == kWakeTag) {
                if (!ReadWakeUps())
                    return;
                continue;
            }
            if (tag & kListenerTag)
                AcceptFrom(static_cast<size_t>(tag & ~kListenerTag));
            else
                Serve(tag, events[i].events);
        }
        // nextStall_ was set by WaitTimeout this round, so the connections are scanned only once
        // the earliest deadline has come.
        if (Clock::now() >= nextStall_)
            EndStalled();
    }
}

// Returns -1, which waits without limit, when nothing is due. Rounding up matters: with 0.3 ms
// left, the wait is 1 ms, not 0, which would spin until the deadline. A deadline already passed
// gives 0.
int ConnectionLoop::WaitTimeout()
{
    nextStall_ = Clock::time_point::max();
    for (const auto& [id, connection] : connections_)
        if (const auto due = connection->StallDue(stallDeadline_))
            nextStall_ = std::min(nextStall_, *due);
    Clock::time_point wake = nextStall_;
    for (const ListenerEntry& listener : listeners_)
        if (listener.paused)
            wake = std::min(wake, listener.pausedUntil);
    if (wake == Clock::time_point::max())
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now()).count();
    return static_cast<int>(std::clamp<int64_t>(left, 0, std::numeric_limits<int>::max()));
}

void ConnectionLoop::ResumeListeners()
{
    const auto now = Clock::now();
    for (size_t i = 0; i < listeners_.size(); ++i) {
        ListenerEntry& listener = listeners_[i];
        if (!listener.paused || now < listener.pausedUntil)
            continue;
        epoll_event listen{EPOLLIN, {.u64 = kListenerTag | i}};
        // A failed re-enable leaves the listener paused and tries again after another rest.
        if (::epoll_ctl(epoll_.Get(), EPOLL_CTL_MOD, listener.fd, &listen) == 0)
            listener.paused = false;
        else
            listener.pausedUntil = now + kListenerRest;
    }
}

void ConnectionLoop::Pause(size_t index)
{
    ListenerEntry& listener = listeners_[index];
    // A mask of no events keeps the listener in the set but silent. ResumeListeners restores
    // EPOLLIN with the same tag.
    epoll_event none{0, {.u64 = kListenerTag | index}};
    ::epoll_ctl(epoll_.Get(), EPOLL_CTL_MOD, listener.fd, &none);
    listener.paused = true;
    listener.pausedUntil = Clock::now() + kListenerRest;
}

void ConnectionLoop::AcceptFrom(size_t index)
{
    const ListenerEntry listener = listeners_[index];
    // Level-triggered, so connections left past the limit wake the loop again on the next round.
    for (int accepted = 0; accepted < kAcceptsPerWake; ++accepted) {
        UniqueFd fd(::accept4(listener.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (fd.Valid()) {
            // A connection refused here is closed as fd goes out of scope at the continue.
            if (connections_.size() >= cap_ && !MakeRoom()) {
                NoteRefusal();
                continue;  // closed unserved
            }
            Add(std::move(fd), listener);
            continue;
        }
        switch (errno) {
        case EAGAIN:
#if EAGAIN != EWOULDBLOCK
        case EWOULDBLOCK:
#endif
            return;
        case EINTR:
        case ECONNABORTED:
        case EPROTO: continue;
        case EMFILE:
        case ENFILE:
            // Ending a connection frees a descriptor for the next accept. Otherwise the pending
            // connection is accepted and closed, so the listener does not keep waking for it.
            if (MakeRoom() || RefuseOne(listener.fd))
                continue;
            [[fallthrough]];
        default:  // ENOBUFS, ENOMEM: the connection stays queued; the listener rests instead of spinning
            Pause(index);
            return;
        }
    }
}

// Frees the spare descriptor so accept4 can succeed, closes the connection it gets, then reopens
// the spare. If that reopen fails, every later call returns false. Returns whether a connection
// was taken off the queue.
bool ConnectionLoop::RefuseOne(int listenerFd)
{
    if (!spare_.Valid())
        return false;
    spare_.Reset();
    UniqueFd refused(::accept4(listenerFd, nullptr, nullptr, SOCK_CLOEXEC));
    const bool taken = refused.Valid();
    refused.Reset();
    spare_ = UniqueFd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    return taken;
}

void ConnectionLoop::Add(UniqueFd fd, const ListenerEntry& listener)
{
    const uint64_t id = nextId_++;
    auto connection = std::make_unique<ServerConnection>(std::move(fd), listener.device, listener.drive);
    epoll_event watch{kReading, {.u64 = id}};
    if (::epoll_ctl(epoll_.Get(), EPOLL_CTL_ADD, connection->Fd(), &watch) != 0)
        return;  // not watched, not served: closed
    // Recording the mask lets Arm skip an epoll_ctl when it is unchanged.
    connection->armed = kReading;
    connections_.emplace(id, std::move(connection));
}

// Stalled connections go first. Otherwise the connection with the oldest LastActive among those at
// rest that hold no handle is dropped, found by a linear scan.
bool ConnectionLoop::MakeRoom()
{
    if (EndStalled() > 0)
        return true;
    auto idlest = connections_.end();
    for (auto it = connections_.begin(); it != connections_.end(); ++it)
        if (!it->second->Session().opened && it->second->AtRest() &&
            (idlest == connections_.end() || it->second->LastActive() < idlest->second->LastActive()))
            idlest = it;
    if (idlest == connections_.end())
        return false;
    End(idlest->first);
    return true;
}

size_t ConnectionLoop::EndStalled()
{
    const auto now = Clock::now();
    // The ids are collected first, because End erases from connections_ and would invalidate the
    // iteration.
    std::vector<uint64_t> stalled;
    for (const auto& [id, connection] : connections_)
        if (const auto due = connection->StallDue(stallDeadline_); due && *due <= now)
            stalled.push_back(id);
    for (const uint64_t id : stalled)
        End(id);
    if (!stalled.empty())
        ::malloc_trim(0);  // what their half frames took goes back to the system, not only to the heap
    return stalled.size();
}

void ConnectionLoop::NoteRefusal()
{
    const auto now = Clock::now();
    // Logs at most once a second, so a flood of refusals does not flood stderr.
    if (now - lastRefusalNote_ < std::chrono::seconds(1))
        return;
    lastRefusalNote_ = now;
    // Every connection that holds no handle is busy here: nothing at rest was left to drop.
    size_t holding = 0;
    for (const auto& [id, connection] : connections_)
        holding += connection->Session().opened ? 1 : 0;
    std::fprintf(stderr,
                 "lumo-keysim: a connection is refused: none of the %zu can go (%zu hold an open handle, %zu have "
                 "half a frame or unsent replies)\n",
                 connections_.size(), holding, connections_.size() - holding);
}

void ConnectionLoop::Serve(uint64_t id, uint32_t events)
{
    const auto found = connections_.find(id);
    if (found == connections_.end())
        return;  // ended earlier in this round
    ServerConnection& connection = *found->second;
    bool alive = true;
    // Output the peer takes now may free the connection to read its next request below.
    if (events & kWriting)
        alive = connection.Flush();
    // Nothing is read while a reply is pending, so the peer's unsent requests stay in the socket.
    // A failed Receive caused by the peer closing is not yet fatal: frames already received are
    // still answered.
    if (alive && (events & (kReading | EPOLLHUP | EPOLLERR)) && !connection.HasPendingOutput() &&
        !connection.PeerClosed())
        alive = connection.Receive() || connection.PeerClosed();
    // Whole frames that came before the peer stopped sending are still answered (a close sent
    // just before a hang-up), as fast as it takes the replies; then the connection ends.
    const bool more = AnswerWholeFrames(id, connection);
    const bool allAnswered = connection.PeerClosed() && !connection.HasPendingOutput();
    if (!alive || !more || allAnswered || (connection.endAfterReply && !connection.HasPendingOutput())) {
        End(id);
        return;
    }
    // A reply the peer has not taken yet: no further request is read until it has.
    Arm(id, connection, connection.HasPendingOutput() ? kWriting : kReading);
}

bool ConnectionLoop::AnswerWholeFrames(uint64_t id, ServerConnection& connection)
{
    uint8_t op = 0;
    std::vector<uint8_t> payload;
    // One reply at a time: when Send leaves part of a reply unsent, the remaining frames wait
    // until Flush has sent it.
    while (!connection.HasPendingOutput() && !connection.endAfterReply) {
        switch (connection.NextRequest(op, payload)) {
        case simwire::FrameScan::Partial: return true;
        case simwire::FrameScan::Broken: return false;  // a length past the limit: a broken peer
        case simwire::FrameScan::Whole: break;
        }
        connection.Touch();
        // takingWaiting_ prevents recursion: an Open met while serving other holders does not
        // start another round of taking.
        if (op == static_cast<uint8_t>(simwire::Op::Open) && !takingWaiting_)
            TakeWaitingFrames(id);
        SessionAnswer answer = handler_.answer(connection.Session(), op, payload);
        // The answer may have opened or closed the handle, so the holder set is updated only after
        // it.
        NoteHandle(id, connection);
        if (answer.then == SessionAnswer::Then::EndNow)
            return false;
        connection.endAfterReply = answer.then == SessionAnswer::Then::EndAfterReply;
        if (!connection.Send(answer.frame))
            return false;
    }
    return true;
}

void ConnectionLoop::NoteHandle(uint64_t id, const ServerConnection& connection)
{
    if (connection.Session().opened)
        holding_.insert(id);
    else
        holding_.erase(id);
}

void ConnectionLoop::TakeWaitingFrames(uint64_t except)
{
    // The ids are copied because Serve may end a connection and erase it from holding_ meanwhile.
    // Serving with kReading only never flushes.
    std::vector<uint64_t> others;
    for (const uint64_t id : holding_)
        if (id != except)
            others.push_back(id);
    takingWaiting_ = true;
    for (const uint64_t id : others)
        Serve(id, kReading);
    takingWaiting_ = false;
}

void ConnectionLoop::TakeAllWaitingFrames()
{
    std::vector<uint64_t> all;
    all.reserve(connections_.size());
    for (const auto& [id, connection] : connections_)
        all.push_back(id);
    // A connection ended earlier in this pass is skipped by Serve's lookup.
    for (const uint64_t id : all)
        Serve(id, kReading);
}

void ConnectionLoop::Arm(uint64_t id, ServerConnection& connection, uint32_t events)
{
    if (connection.armed == events)
        return;
    epoll_event watch{events, {.u64 = id}};
    if (::epoll_ctl(epoll_.Get(), EPOLL_CTL_MOD, connection.Fd(), &watch) == 0)
        connection.armed = events;
    else
        End(id);  // left waiting for the wrong event it would wake the loop for nothing
}

void ConnectionLoop::End(uint64_t id)
{
    const auto found = connections_.find(id);
    if (found == connections_.end())
        return;
    // The session is handed to the handler while the connection still owns it, before it is
    // erased.
    handler_.ended(found->second->Session());
    ::epoll_ctl(epoll_.Get(), EPOLL_CTL_DEL, found->second->Fd(), nullptr);
    holding_.erase(id);
    connections_.erase(found);
}

}  // namespace keysim
