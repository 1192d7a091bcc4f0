// The exchanges an operation makes with simulated devices, counted from the
// simulator's trace: every open, set_feature, get_feature and close line is one
// request to a device and its answer. Refused opens and faults are not counted.
#pragma once

#include <keysim/server/TraceReader.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

struct ExchangeCount {
    int opens = 0;
    int setFeatures = 0;
    int getFeatures = 0;
    int closes = 0;

    int Total() const { return opens + setFeatures + getFeatures + closes; }
};

// Counts the trace lines written after it was made (or after the last Mark).
class TraceCounter {
public:
    explicit TraceCounter(std::string tracePath) : path_(std::move(tracePath)) { Mark(); }

    // Marks the end of the trace once it has been still for a moment: the closes of what ran
    // before (sent without waiting for their answers) are not counted as the operation's.
    void Mark()
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        std::streamoff size = Size();
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const std::streamoff now = Size();
            if (now == size || std::chrono::steady_clock::now() >= giveUp)
                break;
            size = now;
        }
        mark_ = Size();
    }

    // A close is sent without waiting for its answer: the count waits (two seconds at most)
    // until every open it holds has its close.
    ExchangeCount SinceMark() const
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        ExchangeCount count = CountSinceMark();
        while (count.closes < count.opens && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            count = CountSinceMark();
        }
        return count;
    }

private:
    std::streamoff Size() const
    {
        std::ifstream trace(path_, std::ios::binary | std::ios::ate);
        return trace ? static_cast<std::streamoff>(trace.tellg()) : 0;
    }

    ExchangeCount CountSinceMark() const
    {
        ExchangeCount count;
        std::ifstream trace(path_, std::ios::binary);
        trace.seekg(mark_);
        for (std::string line; std::getline(trace, line);) {
            const std::string event = keysim::ParseTraceLine(line).event;
            if (event == "open")
                ++count.opens;
            else if (event == "set_feature")
                ++count.setFeatures;
            else if (event == "get_feature")
                ++count.getFeatures;
            else if (event == "close")
                ++count.closes;
        }
        return count;
    }

    std::string path_;
    std::streamoff mark_ = 0;
};
