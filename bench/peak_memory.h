#pragma once
// Peak memory of a benchmark case: the kernel's high-water mark of the
// resident set, reset to what the process holds when the case starts
// (Linux 4.0 and later). Heap that an earlier case freed stays with the
// process, so a case's own peak is best measured with it run alone
// (--benchmark_filter).

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace zh::bench {

class PeakMemory {
public:
    PeakMemory()
    {
        std::ofstream("/proc/self/clear_refs") << "5";
        base_ = StatusBytes("VmRSS:");
    }

    // The most the process held above the start, in MiB, as counter `peak_MiB`.
    void report(benchmark::State& state) const
    {
        state.counters["peak_MiB"] = (StatusBytes("VmHWM:") - base_) / (1024.0 * 1024.0);
    }

    // A figure of /proc/self/status, in bytes.
    static double StatusBytes(const char* field)
    {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind(field, 0) == 0)
                return std::stod(line.substr(std::string(field).size())) * 1024.0;
        return 0;
    }

private:
    double base_ = 0;
};

}  // namespace zh::bench
