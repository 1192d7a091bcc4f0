// The server's one loop thread: it accepts on every listener and serves every
// connection from one epoll set (non-blocking sockets, whole frames answered inline
// as they arrive, replies the peer does not take at once kept and sent when it can).
//
// Connections are bounded: at the cap, or out of descriptors, the connection idle
// longest among those that hold no open handle is dropped for the new one (a client
// reconnects); when every connection holds a handle the new one is refused (closed
// unserved). A listener is never polled in a busy loop on a connection it cannot take.
#pragma once

#include "ServerConnection.h"
#include "UniqueFd.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <unordered_map>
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
    ConnectionLoop(SessionHandler handler, size_t connectionCap);
    ~ConnectionLoop();
    ConnectionLoop(const ConnectionLoop&) = delete;
    ConnectionLoop& operator=(const ConnectionLoop&) = delete;

    // Before Start: a listening socket (non-blocking) whose connections reach `device`.
    void Listen(int fd, int device, bool drive);
    // Throws std::runtime_error when the loop cannot be set up.
    void Start();
    // Ends the loop thread, then every connection (each handle closed as a hang-up closes it).
    void Stop();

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
    int WaitTimeout() const;
    void ResumeListeners();
    void Pause(size_t listener);
    void AcceptFrom(size_t listener);
    bool RefuseOne(int listenerFd);
    void Add(UniqueFd fd, const ListenerEntry& listener);
    bool DropLongestIdle();
    void Serve(uint64_t id, uint32_t events);
    bool AnswerWholeFrames(ServerConnection& connection);
    void Arm(uint64_t id, ServerConnection& connection, uint32_t events);
    void End(uint64_t id);

    SessionHandler handler_;
    size_t cap_;
    UniqueFd epoll_;
    UniqueFd wakeRead_, wakeWrite_;
    UniqueFd spare_;  // a descriptor given up to refuse a connection when none is left
    std::vector<ListenerEntry> listeners_;
    std::unordered_map<uint64_t, std::unique_ptr<ServerConnection>> connections_;
    uint64_t nextId_ = 1;
    Clock::time_point lastRefusalNote_{};
    std::thread thread_;
    bool started_ = false;
    bool stopped_ = false;
};

}  // namespace keysim
