#include "core/ParallelBands.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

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
    const int helpers = std::min<int>(static_cast<int>(std::thread::hardware_concurrency()) - 1, bands - 1);
    std::vector<std::jthread> threads;
    for (int i = 0; i < helpers; ++i)
        threads.emplace_back(takeBands);
    for (int band = next++; band < bands; band = next++) {
        work(band);
        ++done;
        if (progress)
            progress(done.load());
    }
    threads.clear();
    if (progress)
        progress(bands);
}
