// The exchanges an operation makes with simulated devices, counted from the
// simulator's trace: every open, set_feature, get_feature and close line is one
// request to a device and its answer. Refused opens and faults are not counted.
#pragma once

#include <keysim/server/TraceReader.h>

#include <fstream>
#include <string>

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

    void Mark()
    {
        std::ifstream trace(path_, std::ios::binary | std::ios::ate);
        mark_ = trace ? static_cast<std::streamoff>(trace.tellg()) : 0;
    }

    ExchangeCount SinceMark() const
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

private:
    std::string path_;
    std::streamoff mark_ = 0;
};
