#include "cutout/GrowCut.h"

#include "core/ParallelBands.h"
#include "cutout/MarkedRegion.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

namespace {

constexpr std::size_t kPrefetchDistance = 6;

inline std::uint8_t Similarity(const TBgr& p, const TBgr& q)
{
    const int d = std::max({std::abs(p.Blue - q.Blue), std::abs(p.Green - q.Green), std::abs(p.Red - q.Red)});
    return static_cast<std::uint8_t>(255 - d);
}

} // namespace

TGrowCut::~TGrowCut()
{
    if (!m_region || m_region->Width() != m_width || m_region->Height() != m_height)
        return;
    // Each band writes the stored labels of its own columns.
    ParallelBands(Bands(), [this](int band) {
        const int end = std::min(m_width, (band + 1) * kBandColumns);
        for (int x = band * kBandColumns; x < end; ++x)
            for (int y = 0; y < m_height; ++y)
                m_region->SetStoredLabel(x, y, m_cells[Cell(x, y)].Label);
    });
}

void TGrowCut::Release()
{
    m_cellPages.Free();
    m_listPages.Free();
    m_cells = nullptr;
    m_active = nullptr;
    m_changed = nullptr;
    m_activeCount = 0;
    m_width = 0;
    m_height = 0;
    m_stripe = 0;
    m_stripeReciprocal = 0;
    m_cellCount = 0;
    m_region = nullptr;
}

int TGrowCut::Bands() const
{
    return (m_width + kBandColumns - 1) / kBandColumns;
}

bool TGrowCut::Prepare(TMarkedRegion& region, const TQpRect& /*rect*/, const std::function<void()>& poll)
{
    Release();
    const int width = region.Width();
    const int height = region.Height();
    const std::size_t count = region.PointCount();
    const std::size_t stripes = (static_cast<std::size_t>(width) + kLanes - 1) / kLanes;
    const std::size_t padded = stripes * kLanes * static_cast<std::size_t>(height);
    // Neighbour arithmetic may reach one stripe past the end without wrapping.
    if (padded + kLanes * static_cast<std::size_t>(height) > std::numeric_limits<std::uint32_t>::max())
        return false;
    if (count > 0) {
        if (!m_cellPages.Allocate(padded * sizeof(TCell)) ||
            !m_listPages.Allocate(count * 2 * sizeof(std::uint32_t))) {
            Release();
            return false;
        }
        m_cells = reinterpret_cast<TCell*>(m_cellPages.Data());
        m_active = reinterpret_cast<std::uint32_t*>(m_listPages.Data());
        m_changed = m_active + count;
    }
    m_region = &region;
    m_width = width;
    m_height = height;
    m_stripe = kLanes * static_cast<std::uint32_t>(height);
    // floor(2^64 / stripe) + 1: the high half of index x reciprocal is the exact quotient for 32-bit
    // indices and divisors.
    m_stripeReciprocal = m_stripe > 1 ? std::numeric_limits<std::uint64_t>::max() / m_stripe + 1 : 0;
    m_cellCount = padded;

    // Columns are independent, so bands of them are set up side by side. The seeds each band finds on the
    // boundary (judged by the region's labels, which the cells copy) are pushed afterwards in band order,
    // which keeps the x-outer, y-inner order of the stack.
    const int bands = Bands();
    std::vector<std::vector<std::uint32_t>> seeds(static_cast<std::size_t>(bands));
    std::atomic<bool> outOfMemory{false};
    const auto setUpBand = [&](int band) {
        try {
            PrepareColumns(band * kBandColumns, std::min(width, (band + 1) * kBandColumns),
                           seeds[static_cast<std::size_t>(band)]);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
    };
    ParallelBands(bands, setUpBand, [&poll](int) {
        if (poll)
            poll();
    });
    if (outOfMemory) {
        Release();
        return false;
    }
    for (const std::vector<std::uint32_t>& band : seeds)
        for (const std::uint32_t cell : band)
            m_active[m_activeCount++] = cell;
    return true;
}

void TGrowCut::PrepareColumns(int first, int end, std::vector<std::uint32_t>& seeds)
{
    const TMarkedRegion& region = *m_region;
    const TLabelSet& free = region.FreeLabels();
    const int width = m_width;
    const int height = m_height;
    std::vector<TBgr> column(static_cast<std::size_t>(height));
    std::vector<TBgr> next(static_cast<std::size_t>(height));
    region.UnderlyingColumn(first, column.data());
    for (int x = first; x < end; ++x) {
        const bool hasRight = x < width - 1;
        if (hasRight)
            region.UnderlyingColumn(x + 1, next.data());
        for (int y = 0; y < height; ++y) {
            const std::uint32_t cell = Cell(x, y);
            const std::uint8_t label = region.Label(x, y);
            const TBgr& c = column[static_cast<std::size_t>(y)];
            const bool seed = !free.test(label);
            // Seeds surrounded by their own label cannot conquer anything and stay out.
            const bool boundary = seed && ((x > 0 && region.Label(x - 1, y) != label) ||
                                           (hasRight && region.Label(x + 1, y) != label) ||
                                           (y > 0 && region.Label(x, y - 1) != label) ||
                                           (y < height - 1 && region.Label(x, y + 1) != label));
            // Missing neighbours get similarity 0: an attack with force 0 can never succeed.
            m_cells[cell] = {seed ? 1.0f : 0.0f,
                             label,
                             label,
                             hasRight ? Similarity(c, next[static_cast<std::size_t>(y)]) : std::uint8_t{0},
                             y < height - 1 ? Similarity(c, column[static_cast<std::size_t>(y) + 1])
                                            : std::uint8_t{0},
                             boundary ? kActive : std::uint8_t{0}};
            if (boundary)
                seeds.push_back(cell);
        }
        column.swap(next);
    }
}

bool TGrowCut::IsBoundaryCell(std::uint32_t cell, int x, int y) const
{
    const std::uint8_t label = m_cells[cell].Label;
    return (x > 0 && m_cells[Cell(x - 1, y)].Label != label) ||
           (x < m_width - 1 && m_cells[Cell(x + 1, y)].Label != label) ||
           (y > 0 && m_cells[cell - kLanes].Label != label) ||
           (y < m_height - 1 && m_cells[cell + kLanes].Label != label);
}

std::size_t TGrowCut::Run(int maxSteps)
{
    TCell* const cells = m_cells;
    std::uint32_t* const active = m_active;
    std::uint32_t* const changed = m_changed;
    std::size_t activeCount = m_activeCount;
    std::size_t changedCount = 0;
    const auto count = static_cast<std::uint32_t>(m_cellCount);
    // From the last lane of a stripe to the first lane of the next one in the same row, and back.
    const std::uint32_t acrossStripes = m_stripe - (kLanes - 1);
    const auto stable = [cells](std::uint32_t cell) { return cells[cell].Label == cells[cell].Pending; };
    // Strictly greater: an equal force leaves the defender as it is. Cells beyond the image's edge (the
    // next stripe's first row below the last row, padding to the right) are attacked with similarity 0,
    // which never succeeds, so only the ends of the storage need a test. About a quarter of the attacks
    // succeed, at random, so the outcome is selected rather than branched on; the queue slot is written every
    // time and kept only when the defender was not queued yet.
    const auto attack = [&](std::uint8_t pending, std::uint32_t defender, float force) {
        TCell& v = cells[defender];
        const float strength = v.Strength;
        const std::uint8_t flags = v.Flags;
        const std::uint8_t defenderPending = v.Pending;
        const std::uint32_t wins = force > strength;
        const auto mask = static_cast<std::uint8_t>(0u - wins);
        v.Strength = std::max(force, strength);
        v.Pending = static_cast<std::uint8_t>((pending & mask) | (defenderPending & ~mask));
        v.Flags = static_cast<std::uint8_t>(flags | (mask & kQueued));
        changed[changedCount] = defender;
        changedCount += wins & ~flags & kQueued;
    };
    for (int step = 0; step < maxSteps; ++step) {
        std::size_t k = 0;
        while (activeCount > 0) {
            const std::size_t top = activeCount - 1;
            if (!stable(active[top])) {
                while (k < top && !stable(active[k]))
                    ++k;
                if (k >= top)
                    break;
                std::swap(active[k], active[top]);
                ++k;
            }
            const std::uint32_t cell = active[top];
            activeCount = top;
            // Pops mostly go down the stack in order: the cells a few pops ahead, with the rows above
            // and below them, are fetched while this one attacks.
            if (top >= kPrefetchDistance) {
                // Addresses as integers: the rows may lie outside the storage, and a prefetch never
                // faults.
                const std::uintptr_t ahead =
                    reinterpret_cast<std::uintptr_t>(cells) + active[top - kPrefetchDistance] * sizeof(TCell);
                __builtin_prefetch(reinterpret_cast<const void*>(ahead));
                __builtin_prefetch(reinterpret_cast<const void*>(ahead + kLanes * sizeof(TCell)));
                __builtin_prefetch(reinterpret_cast<const void*>(ahead - kLanes * sizeof(TCell)));
            }
            TCell& c = cells[cell];
            c.Flags &= static_cast<std::uint8_t>(~kActive);
            const float s = c.Strength / 255.0f;
            const std::uint8_t pending = c.Pending;
            const std::uint32_t lane = cell % kLanes;
            const std::uint32_t right = lane != kLanes - 1 ? cell + 1 : cell + acrossStripes;
            if (cell + kLanes < count)
                attack(pending, cell + kLanes, static_cast<float>(c.SimilarityDown) * s);
            if (right < count)
                attack(pending, right, static_cast<float>(c.SimilarityRight) * s);
            if (cell >= kLanes)
                attack(pending, cell - kLanes, static_cast<float>(cells[cell - kLanes].SimilarityDown) * s);
            if (lane != 0)
                attack(pending, cell - 1, static_cast<float>(cells[cell - 1].SimilarityRight) * s);
            else if (cell >= acrossStripes)
                attack(pending, cell - acrossStripes,
                       static_cast<float>(cells[cell - acrossStripes].SimilarityRight) * s);
        }
        if (changedCount == 0)
            break;
        for (std::size_t i = changedCount; i-- > 0;) {
            TCell& v = cells[changed[i]];
            v.Flags &= static_cast<std::uint8_t>(~kQueued);
            if (!(v.Flags & kActive)) {
                active[activeCount++] = changed[i];
                v.Flags |= kActive;
            }
        }
        changedCount = 0;
    }
    m_activeCount = activeCount;
    return activeCount;
}
