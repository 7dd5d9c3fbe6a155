/*
 * Spreads bands over helper threads and the caller, each claiming the next band from a shared
 * atomic counter, so every band runs exactly once.
 */
#include "core/ParallelBands.h"

#include <algorithm>
#include <atomic>
#include <sched.h>
#include <thread>
#include <vector>

int UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void ParallelBands(int bands, const std::function<void(int)>& work, const std::function<void(int)>& progress)
{
    if (bands <= 0)
        return;
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    const auto takeBands = [&] {
        for (int band = next++; band < bands; band = next++) {
            work(band);
            ++done;
        }
    };
    // With 8 usable cores and 3 bands this starts 2 helpers; with one core or one band, none.
    const int helpers = std::min(UsableCores() - 1, bands - 1);
    std::vector<std::jthread> threads;
    for (int i = 0; i < helpers; ++i)
        threads.emplace_back(takeBands);
    for (int band = next++; band < bands; band = next++) {
        work(band);
        ++done;
        if (progress)
            progress(done.load());
    }
    // Clearing joins the jthreads, so the final progress(bands) follows every band's end.
    threads.clear();
    if (progress)
        progress(bands);
}
