// The server's one loop thread: it accepts on every listener and serves every
// connection from one epoll set (non-blocking sockets, whole frames answered inline
// as they arrive, replies the peer does not take at once kept and sent when it can).
//
// Connections are bounded: a frame longer than its op allows ends its connection at its
// header, and one whose frame stops half received past the stall deadline is dropped
// (time spent waiting for the peer to take replies does not count). At the cap, or out
// of descriptors, the stalled go first, else the connection idle longest among those at
// rest that hold no open handle is dropped for the new one (a client reconnects); when
// none can go the new one is refused (closed unserved). A listener is never polled in a
// busy loop on a connection it cannot take.
//
// A client sends its Close without waiting for the answer. So that an open never finds
// a handle open whose close was sent before it, the loop takes every frame already
// waiting on the connections that hold a handle (of any device) before it answers an
// Open: the close is then traced, and its share lock gone, first, and a process that
// took the key's lock after another let it go sees that one's closes traced before
// its own first open.
#pragma once

#include "ServerConnection.h"
#include "UniqueFd.h"

#include <keysim/server/ServerConfig.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace keysim {

// What the server does with one whole request: the reply frame, and whether the
// connection goes on.
struct SessionAnswer {
    enum class Then { Continue, EndAfterReply, EndNow };
    Then then = Then::Continue;
    std::vector<uint8_t> frame;  // the reply (none with EndNow)
};

// What the server does for the loop: answers one whole request of a connection, and
// closes the handle, if any, of a connection that has ended.
struct SessionHandler {
    std::function<SessionAnswer(HandleSession& session, uint8_t op, const std::vector<uint8_t>& payload)> answer;
    std::function<void(HandleSession& session)> ended;
};

class ConnectionLoop {
public:
    // Takes the config's connectionCap, stallDeadline and startThread.
    ConnectionLoop(SessionHandler handler, const ServerConfig& config);
    ~ConnectionLoop();
    ConnectionLoop(const ConnectionLoop&) = delete;
    ConnectionLoop& operator=(const ConnectionLoop&) = delete;

    // Before Start: a listening socket (non-blocking) whose connections reach `device`.
    void Listen(int fd, int device, bool drive);
    // Throws std::runtime_error when the loop cannot be set up or its thread cannot start;
    // the loop is then as before (Stop and the destructor have nothing to end).
    void Start();
    // Ends the loop thread, then every connection (each handle closed as a hang-up closes it).
    void Stop();
    // Returns once the loop has taken and answered every frame that was waiting on any
    // connection when it was called (a close sent just before is traced); nothing to do
    // before Start or after Stop. Not from the loop's own thread.
    void Settle();

private:
    using Clock = std::chrono::steady_clock;
    struct ListenerEntry {
        int fd = -1;
        int device = 0;
        bool drive = false;
        Clock::time_point pausedUntil{};  // not polled until then (a connection it cannot take)
        bool paused = false;
    };

    void Run();
    int WaitTimeout();
    void ResumeListeners();
    void Pause(size_t listener);
    void AcceptFrom(size_t listener);
    bool RefuseOne(int listenerFd);
    void Add(UniqueFd fd, const ListenerEntry& listener);
    bool MakeRoom();
    size_t EndStalled();
    void NoteRefusal();
    void Serve(uint64_t id, uint32_t events);
    bool AnswerWholeFrames(uint64_t id, ServerConnection& connection);
    // Every frame waiting on the other connections that hold a handle.
    void TakeWaitingFrames(uint64_t except);
    // Every frame waiting on any connection (a Settle asked for).
    void TakeAllWaitingFrames();
    // The wake pipe's bytes: false when they ask the loop to end.
    bool ReadWakeUps();
    void NoteHandle(uint64_t id, const ServerConnection& connection);
    void Arm(uint64_t id, ServerConnection& connection, uint32_t events);
    void End(uint64_t id);

    SessionHandler handler_;
    size_t cap_;
    std::chrono::milliseconds stallDeadline_;
    ThreadStarter startThread_;
    Clock::time_point nextStall_ = Clock::time_point::max();  // no connection stalls before
    UniqueFd epoll_;
    UniqueFd wakeRead_, wakeWrite_;
    UniqueFd spare_;  // a descriptor given up to refuse a connection when none is left
    std::vector<ListenerEntry> listeners_;
    std::unordered_map<uint64_t, std::unique_ptr<ServerConnection>> connections_;
    std::unordered_set<uint64_t> holding_;  // the connections whose session holds a handle
    bool takingWaiting_ = false;            // inside TakeWaitingFrames: no second level
    std::mutex settleMutex_;
    std::condition_variable settled_;
    uint64_t settlesAsked_ = 0;
    uint64_t settlesDone_ = 0;
    bool loopEnded_ = false;
    uint64_t nextId_ = 1;
    Clock::time_point lastRefusalNote_{};
    std::thread thread_;
    bool started_ = false;
    bool stopped_ = false;
};

}  // namespace keysim
