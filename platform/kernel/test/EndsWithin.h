// Runs a call that must not wait on a FIFO, with a bound on its time: when it has not
// ended within the limit, the FIFO's other end is opened, which lets a blocked open go,
// so the test fails instead of hanging.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

template <typename Call> bool EndsWithin(std::chrono::milliseconds limit, const std::string& fifo, Call call)
{
    auto running = std::async(std::launch::async, call);
    if (running.wait_for(limit) == std::future_status::ready)
        return true;
    const int reader = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    running.wait();
    if (reader >= 0)
        ::close(reader);
    return false;
}
