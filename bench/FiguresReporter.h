// The console report of Google Benchmark followed by one table of the figures
// side by side: each benchmark's wall time per operation (the median of its
// repetitions) and its ratio to the socket floor (BM_SocketFloor), and where
// the run counted them, the time per exchange (the operation's time divided by
// its "exchanges") with its ratio to the floor and the time per device of a
// walk (divided by its "devices"), and the system calls per operation where the
// run counted them ("syscalls").
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

class FiguresReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

    // True when a run failed or was skipped with an error.
    bool AnyFailed() const { return failed_; }

private:
    struct Figure {
        std::string name;
        std::vector<double> repetitions;  // the wall time per operation of each, in microseconds
        double microseconds = 0;          // their median
        double exchanges = 0;
        double devices = 0;
        double syscalls = 0;
    };
    void Keep(const Run& run);
    static double Median(std::vector<double> values);

    std::vector<Figure> figures_;
    bool failed_ = false;
};
