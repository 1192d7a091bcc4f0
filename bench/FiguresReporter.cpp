/*
 * Extends Google Benchmark's console report with a figures table. ReportRuns prints each batch as
 * usual, then Keep gathers every iteration run into one Figure per name, with one time per
 * repetition, and marks the reporter failed on any error. Finalize takes each figure's median,
 * uses BM_SocketFloor's median as the floor and prints one row per figure, in the order first
 * seen.
 */
#include "FiguresReporter.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace {

double Counter(const benchmark::BenchmarkReporter::Run& run, const char* name)
{
    // A counter the run did not set reads as 0, which the table prints as "-".
    const auto found = run.counters.find(name);
    return found == run.counters.end() ? 0.0 : static_cast<double>(found->second);
}

std::string Microseconds(double value)
{
    char text[32];
    // Large times drop the decimal: 12345.6 prints "12346 us", while 850 prints "850.0 us".
    std::snprintf(text, sizeof text, value >= 10000 ? "%.0f us" : "%.1f us", value);
    return text;
}

std::string Ratio(double value, double floor)
{
    // The floor is 0 when no BM_SocketFloor figure was kept, for example when a filter left it
    // out.
    if (floor <= 0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value / floor);
    return text;
}

}  // namespace

void FiguresReporter::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
        Keep(run);
}

// One figure per benchmark: the median of its repetitions, so that neither a lucky nor a
// disturbed repetition (other processes that hold "ex_sim" or the processors) sets a ratio.
void FiguresReporter::Keep(const Run& run)
{
    if (run.error_occurred) {
        failed_ = true;
        return;
    }
    // Aggregate rows (mean, median, stddev of repetitions) are skipped so they are not taken for
    // repetitions.
    if (run.run_type != Run::RT_Iteration)
        return;
    Figure figure;
    figure.name = run.run_name.str();
    // The adjusted time is in the run's unit, and dividing by the unit's multiplier gives seconds:
    // 850 at kMicrosecond is 850 / 1e6 * 1e6 = 850 us.
    figure.repetitions.push_back(run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e6);
    figure.exchanges = Counter(run, "exchanges");
    figure.devices = Counter(run, "devices");
    figure.syscalls = Counter(run, "syscalls");
    const auto same =
        std::find_if(figures_.begin(), figures_.end(), [&](const Figure& kept) { return kept.name == figure.name; });
    // A later repetition adds only its time; the counters stay those of the first.
    if (same == figures_.end())
        figures_.push_back(figure);
    else
        same->repetitions.push_back(figure.repetitions.front());
}

double FiguresReporter::Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    // Keep gives every figure at least one time, so values is never empty: {3,1,2} gives 2, and
    // {4,1,3,2} gives 2.5.
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void FiguresReporter::Finalize()
{
    ConsoleReporter::Finalize();
    for (Figure& figure : figures_)
        figure.microseconds = Median(figure.repetitions);
    double floor = 0;
    for (const Figure& figure : figures_)
        if (figure.name == "BM_SocketFloor")
            floor = figure.microseconds;

    std::ostream& out = GetOutputStream();
    char line[256];
    out << "\nFigures (wall time per operation, the median repetition; floor = BM_SocketFloor, one 256-byte\n"
           "request and answer between two processes; an exchange = one open, set_feature, get_feature\n"
           "or close in the simulator's trace; syscalls = the system calls per operation that reached\n"
           "the pretend hidraw node)\n";
    std::snprintf(line, sizeof line, "%-36s %12s %8s %9s %12s %8s %7s %12s %8s\n", "figure", "time", "x floor",
                  "exchanges", "per exch.", "x floor", "devices", "per device", "syscalls");
    out << line;
    for (const Figure& figure : figures_) {
        const bool counted = figure.exchanges > 0;
        const double perExchange = counted ? figure.microseconds / figure.exchanges : 0;
        char syscalls[32] = "-";
        if (figure.syscalls > 0)
            std::snprintf(syscalls, sizeof syscalls, "%.1f", figure.syscalls);
        // The time per device divides the operation's time by its devices: 2048 us over 512
        // devices is 4.0 us.
        std::snprintf(line, sizeof line, "%-36s %12s %8s %9s %12s %8s %7s %12s %8s\n", figure.name.c_str(),
                      Microseconds(figure.microseconds).c_str(), Ratio(figure.microseconds, floor).c_str(),
                      counted ? std::to_string(static_cast<long>(figure.exchanges)).c_str() : "-",
                      counted ? Microseconds(perExchange).c_str() : "-",
                      counted ? Ratio(perExchange, floor).c_str() : "-",
                      figure.devices > 0 ? std::to_string(static_cast<long>(figure.devices)).c_str() : "-",
                      figure.devices > 0 ? Microseconds(figure.microseconds / figure.devices).c_str() : "-", syscalls);
        out << line;
    }
    out.flush();
}
