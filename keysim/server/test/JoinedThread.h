// A test's helper thread that is joined on every way out of the test: a failed ASSERT
// that returns early fails the test instead of ending the program (a std::thread left
// joinable calls std::terminate when it goes). Before that join, `release` ends what
// the thread may still be blocked on (a socket it writes to that nobody reads any
// more), so the early return cannot hang on the join either.
#pragma once

#include <functional>
#include <thread>
#include <utility>

namespace keysim::test {

class JoinedThread {
public:
    explicit JoinedThread(std::function<void()> work, std::function<void()> release = {})
        : release_(std::move(release)), thread_(std::move(work))
    {
    }
    ~JoinedThread()
    {
        if (!thread_.joinable())
            return;
        if (release_)
            release_();
        thread_.join();
    }
    JoinedThread(const JoinedThread&) = delete;
    JoinedThread& operator=(const JoinedThread&) = delete;

    // Waits for the thread to finish its work (the release is for early returns only).
    void Join()
    {
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::function<void()> release_;
    std::thread thread_;
};

}  // namespace keysim::test
