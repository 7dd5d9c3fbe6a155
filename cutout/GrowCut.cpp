#include "cutout/GrowCut.h"

#include "core/ParallelBands.h"
#include "cutout/MarkedRegion.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr std::size_t kPrefetchDistance = 6;
constexpr std::uint64_t kSeedStrength = 0x3F800000; // 1.0f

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
    // Stripe by stripe, row by row: a row's cells lie side by side, and each of the stripe's columns takes
    // its stored labels in order, where a walk down a column would take a line of cells per point.
    const int stripes = static_cast<int>((static_cast<std::uint32_t>(m_width) + kLanes - 1) / kLanes);
    ParallelBands(stripes, [this](int stripe) {
        const int first = stripe * static_cast<int>(kLanes);
        const int lanes = std::min(static_cast<int>(kLanes), m_width - first);
        const std::uint64_t* row = m_cells + (static_cast<std::size_t>(stripe) + 1) * m_stripe;
        for (int y = 0; y < m_height; ++y, row += kLanes)
            for (int lane = 0; lane < lanes; ++lane)
                m_region->SetStoredLabel(first + lane, y, LabelOf(row[lane]));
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
    const std::size_t cells = (stripes + 2) * kLanes * static_cast<std::size_t>(height);
    if (cells > std::numeric_limits<std::uint32_t>::max())
        return false;
    if (count > 0) {
        // Four entries are written at the changed list's end whatever the number of successes.
        const std::size_t changedCapacity = count + 4;
        if (!m_cellPages.Allocate(cells * sizeof(std::uint64_t)) ||
            !m_listPages.Allocate((count + 1 + changedCapacity) * sizeof(std::uint32_t))) {
            Release();
            return false;
        }
        m_cells = reinterpret_cast<std::uint64_t*>(m_cellPages.Data());
        m_active = reinterpret_cast<std::uint32_t*>(m_listPages.Data());
        // The hand-over writes one entry past a full stack before it knows the cell was active already.
        m_changed = m_active + count + 1;
    }
    m_region = &region;
    m_width = width;
    m_height = height;
    m_stripe = kLanes * static_cast<std::uint32_t>(height);
    // floor(2^64 / stripe) + 1: the high half of index x reciprocal is the exact quotient for 32-bit
    // indices and divisors.
    m_stripeReciprocal = m_stripe > 1 ? std::numeric_limits<std::uint64_t>::max() / m_stripe + 1 : 0;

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
    const TLabelSet free = region.FreeLabels();
    const int width = m_width;
    const int height = m_height;
    std::uint64_t* const cells = m_cells;
    // The band's colours with the column to its right, all at once: the pixels lie row by row.
    const int colourEnd = std::min(width, end + 1);
    std::vector<TBgr> colours(static_cast<std::size_t>(colourEnd - first) * static_cast<std::size_t>(height));
    region.UnderlyingColumns(first, colourEnd, colours.data());
    for (int x = first; x < end; ++x) {
        const bool hasRight = x < width - 1;
        const TBgr* column =
            colours.data() + static_cast<std::size_t>(x - first) * static_cast<std::size_t>(height);
        const TBgr* next = column + height;
        // The region keeps its points column by column: the neighbours left and right are a column away.
        const TPointRecord* points = &region.Point(x, 0);
        const std::ptrdiff_t across = height;
        std::uint32_t cell = Cell(x, 0);
        for (int y = 0; y < height; ++y, cell += kLanes) {
            const std::uint8_t label = points[y].Label;
            const TBgr& c = column[static_cast<std::size_t>(y)];
            const bool seed = !free[label];
            // Seeds surrounded by their own label cannot conquer anything and stay out.
            const bool boundary = seed && ((x > 0 && points[y - across].Label != label) ||
                                           (hasRight && points[y + across].Label != label) ||
                                           (y > 0 && points[y - 1].Label != label) ||
                                           (y < height - 1 && points[y + 1].Label != label));
            // Missing neighbours get similarity 0: an attack with force 0 can never succeed.
            const std::uint64_t right =
                hasRight ? Similarity(c, next[static_cast<std::size_t>(y)]) : std::uint8_t{0};
            const std::uint64_t down =
                y < height - 1 ? Similarity(c, column[static_cast<std::size_t>(y) + 1]) : std::uint8_t{0};
            cells[cell] = (seed ? kSeedStrength : 0) | (boundary ? kActive : 0) | down << kDownShift |
                          right << kRightShift | std::uint64_t{label} << kLabelShift |
                          std::uint64_t{label} << kPendingShift;
            if (boundary)
                seeds.push_back(cell);
        }
    }
}

template <bool List> std::size_t TGrowCut::CommitEntries(std::uint64_t* changed)
{
    // The stack's cells lie at random: each is asked for a few entries ahead.
    constexpr std::size_t kAhead = 16;
    std::uint64_t* const cells = m_cells;
    const std::uint32_t* const active = m_active;
    const std::size_t entries = m_activeCount;
    // About half the entries change, at random: every one is written, and only a change moves on.
    std::size_t count = 0;
    for (std::size_t i = 0; i < entries; ++i) {
        if (i + kAhead < entries)
            __builtin_prefetch(cells + active[i + kAhead], 1);
        const std::uint32_t index = active[i];
        const std::uint64_t cell = cells[index];
        const std::uint64_t pending = cell >> kPendingShift;
        cells[index] = (cell & ~(kByte << kLabelShift)) | pending << kLabelShift;
        if constexpr (List) {
            changed[count] = index | pending << 32;
            count += IsStable(cell) ? 0 : 1;
        }
    }
    return count;
}

std::size_t TGrowCut::CommitAll(std::uint64_t* changed)
{
    return CommitEntries<true>(changed);
}

void TGrowCut::CommitAll()
{
    CommitEntries<false>(nullptr);
}

void TGrowCut::LabelColumn(int x, int top, int count, std::uint8_t* labels, bool* boundary) const
{
    // Locals throughout: the byte stores could otherwise alias the members.
    const std::uint64_t* const column = m_cells + Cell(x, 0);
    // A missing neighbour is the column itself, which never differs.
    const std::uint64_t* const left = x > 0 ? m_cells + Cell(x - 1, 0) : column;
    const std::uint64_t* const right = x < m_width - 1 ? m_cells + Cell(x + 1, 0) : column;
    const int last = m_height - 1;
    for (int i = 0; i < count; ++i) {
        const int y = top + i;
        const std::size_t at = static_cast<std::size_t>(y) * kLanes;
        const std::uint8_t label = LabelOf(column[at]);
        const std::uint8_t above = y > 0 ? LabelOf(column[at - kLanes]) : label;
        const std::uint8_t below = y < last ? LabelOf(column[at + kLanes]) : label;
        labels[i] = label;
        boundary[i] = (LabelOf(left[at]) != label) | (LabelOf(right[at]) != label) | (above != label) |
                      (below != label);
    }
}

float TGrowCut::Strength(int x, int y) const
{
    return StrengthOf(m_cells[Cell(x, y)]);
}

namespace {

// The attacks of one pop on its neighbours below, right, above and left, in that order: the success
// list gets each defender the attack conquered. Strictly greater: an equal force leaves the defender as
// it is. About a quarter of the attacks succeed, at random, so outcomes are selected, never branched on.
struct TPops
{
    std::uint64_t* Cells;
    std::uint32_t* Changed;
};

// From a cell to its neighbours below, right, above and left, by lane, in 32-bit arithmetic that wraps.
// Looked up rather than branched on: two lanes in 32 lie at a stripe's edge, and pops come at random.
struct alignas(16) TNeighbours
{
    std::uint32_t Offset[4];
};

constexpr std::uint64_t kLowHalf = 0xFFFFFFFF;
constexpr std::uint64_t kPendingBits = TGrowCut::kByte << TGrowCut::kPendingShift;
// What a success keeps of the defender: its similarities, label and active flag.
constexpr std::uint64_t kKept = ~(kLowHalf | kPendingBits) | TGrowCut::kActive;

inline float ScaleOf(std::uint64_t attacker)
{
    return std::bit_cast<float>(static_cast<std::uint32_t>(attacker) & TGrowCut::kStrengthMask) / 255.0f;
}

struct TPlainAttacks
{
    [[gnu::always_inline]] std::size_t operator()(const TPops& pops, std::size_t n, std::uint64_t attacker,
                                                  std::uint32_t cell, const TNeighbours& neighbours) const
    {
        std::uint64_t* const cells = pops.Cells;
        const float scale = ScaleOf(attacker);
        const std::uint64_t pending = attacker & kPendingBits;
        std::uint32_t defenders[4];
        for (int i = 0; i < 4; ++i)
            defenders[i] = cell + neighbours.Offset[i];
        const std::uint32_t similarities[4] = {
            static_cast<std::uint32_t>(attacker >> TGrowCut::kDownShift) & 0xFF,
            static_cast<std::uint32_t>(attacker >> TGrowCut::kRightShift) & 0xFF,
            static_cast<std::uint32_t>(cells[defenders[2]] >> TGrowCut::kDownShift) & 0xFF,
            static_cast<std::uint32_t>(cells[defenders[3]] >> TGrowCut::kRightShift) & 0xFF};
        for (int i = 0; i < 4; ++i) {
            const std::uint32_t defender = defenders[i];
            const std::uint64_t word = cells[defender];
            const auto force = std::bit_cast<std::uint32_t>(static_cast<float>(similarities[i]) * scale);
            const std::uint64_t wins = force > (static_cast<std::uint32_t>(word) & TGrowCut::kStrengthMask);
            const std::uint64_t won = (word & kKept) | pending | TGrowCut::kQueued | force;
            cells[defender] = word ^ ((word ^ won) & (0 - wins));
            pops.Changed[n] = defender;
            n += wins & ~(word >> 31);
        }
        return n;
    }
};

#if defined(__x86_64__)
// Shuffles that move the defenders of the set bits of a 4-bit success mask to the front.
struct TCompressTable
{
    std::uint8_t Bytes[16][16];
    std::uint8_t Count[16];
};
constexpr TCompressTable MakeCompressTable()
{
    TCompressTable table{};
    for (int mask = 0; mask < 16; ++mask) {
        int out = 0;
        for (int lane = 0; lane < 4; ++lane)
            if (mask >> lane & 1) {
                for (int b = 0; b < 4; ++b)
                    table.Bytes[mask][out * 4 + b] = static_cast<std::uint8_t>(lane * 4 + b);
                ++out;
            }
        table.Count[mask] = static_cast<std::uint8_t>(out);
        for (; out < 4; ++out)
            for (int b = 0; b < 4; ++b)
                table.Bytes[mask][out * 4 + b] = 0x80;
    }
    return table;
}
constexpr TCompressTable kCompress = MakeCompressTable();

// A register's upper word written as one store; through a type that may alias the integer words.
typedef double TAliasedDouble __attribute__((may_alias));
[[gnu::target("avx2"), gnu::always_inline]] inline void StoreUpper(std::uint64_t* word, __m128i value)
{
    const __m128d pair = _mm_castsi128_pd(value);
    *reinterpret_cast<TAliasedDouble*>(word) = _mm_cvtsd_f64(_mm_unpackhi_pd(pair, pair));
}

// The four attacks side by side: the same float products and comparisons, in two halves (below and right,
// above and left) so that nothing crosses the halves of a register on the way from the defenders' words,
// which the pop before often just wrote, to the words written back. How a success's word is put together
// is left to the caller, which may have three-input logic.
struct TDuel
{
    std::uint32_t Defenders[4];
    __m128i Which;
    __m128i Low{};  // the words below and right
    __m128i High{}; // above and left
    __m128i ForcesLow{};
    __m128i ForcesHigh{};
    __m128i WinsLow{};
    __m128i WinsHigh{};
};

[[gnu::target("avx2"), gnu::always_inline]] inline TDuel
Duel(const TPops& pops, std::uint64_t attacker, std::uint32_t cell, const TNeighbours& neighbours)
{
    std::uint64_t* const cells = pops.Cells;
    TDuel duel{{cell + TGrowCut::kLanes, cell + neighbours.Offset[1], cell - TGrowCut::kLanes,
                cell + neighbours.Offset[3]},
               _mm_add_epi32(_mm_set1_epi32(static_cast<int>(cell)),
                             _mm_load_si128(reinterpret_cast<const __m128i*>(neighbours.Offset)))};
    const std::uint32_t* const d = duel.Defenders;
    duel.Low = _mm_insert_epi64(_mm_cvtsi64_si128(static_cast<long long>(cells[d[0]])),
                                static_cast<long long>(cells[d[1]]), 1);
    duel.High = _mm_insert_epi64(_mm_cvtsi64_si128(static_cast<long long>(cells[d[2]])),
                                 static_cast<long long>(cells[d[3]]), 1);
    // One shuffle moves each lane's similarity byte (down is byte 4 of a word, right byte 5) to the lane's
    // low byte and zeroes the rest, so each force is its lane's float zero-extended: below and right take
    // the attacker's similarities, above and left the defenders' down and right.
    const __m128i pickOwn = _mm_setr_epi8(4, -1, -1, -1, -1, -1, -1, -1, 5, -1, -1, -1, -1, -1, -1, -1);
    const __m128i pickTheirs = _mm_setr_epi8(4, -1, -1, -1, -1, -1, -1, -1, 13, -1, -1, -1, -1, -1, -1, -1);
    const __m128i strengthMask = _mm_set1_epi64x(TGrowCut::kStrengthMask);
    const __m128i self = _mm_cvtsi64_si128(static_cast<long long>(attacker));
    // The strength divided as one float, as the plain code does.
    const __m128 scales = _mm_broadcastss_ps(
        _mm_div_ss(_mm_castsi128_ps(_mm_and_si128(self, strengthMask)), _mm_set_ss(255.0f)));
    duel.ForcesLow = _mm_castps_si128(_mm_mul_ps(_mm_cvtepi32_ps(_mm_shuffle_epi8(self, pickOwn)), scales));
    duel.ForcesHigh =
        _mm_castps_si128(_mm_mul_ps(_mm_cvtepi32_ps(_mm_shuffle_epi8(duel.High, pickTheirs)), scales));
    // Both are bit patterns of non-negative floats, below 2^31, so a signed comparison orders them.
    duel.WinsLow = _mm_cmpgt_epi64(duel.ForcesLow, _mm_and_si128(duel.Low, strengthMask));
    duel.WinsHigh = _mm_cmpgt_epi64(duel.ForcesHigh, _mm_and_si128(duel.High, strengthMask));
    return duel;
}

// Writes the words back straight from the registers' halves, with no shuffle on the way to the next pop's
// loads, and lists the defenders not queued yet in this step (the queued flag is bit 31, the sign of each
// word's low half).
[[gnu::target("avx2"), gnu::always_inline]] inline std::size_t
Settle(const TPops& pops, std::size_t n, const TDuel& duel, __m128i low, __m128i high)
{
    std::uint64_t* const cells = pops.Cells;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cells + duel.Defenders[0]), low);
    StoreUpper(cells + duel.Defenders[1], low);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cells + duel.Defenders[2]), high);
    StoreUpper(cells + duel.Defenders[3], high);
    const __m128 fresh =
        _mm_shuffle_ps(_mm_castsi128_ps(_mm_andnot_si128(duel.Low, duel.WinsLow)),
                       _mm_castsi128_ps(_mm_andnot_si128(duel.High, duel.WinsHigh)), _MM_SHUFFLE(2, 0, 2, 0));
    const int mask = _mm_movemask_ps(fresh);
    const __m128i shuffle = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kCompress.Bytes[mask]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pops.Changed + n), _mm_shuffle_epi8(duel.Which, shuffle));
    return n + kCompress.Count[mask];
}

struct TVectorAttacks
{
    [[gnu::target("avx2")]] std::size_t operator()(const TPops& pops, std::size_t n, std::uint64_t attacker,
                                                   std::uint32_t cell, const TNeighbours& neighbours) const
    {
        const TDuel duel = Duel(pops, attacker, cell, neighbours);
        const __m128i kept = _mm_set1_epi64x(static_cast<long long>(kKept));
        const __m128i brought =
            _mm_set1_epi64x(static_cast<long long>((attacker & kPendingBits) | TGrowCut::kQueued));
        const __m128i low = _mm_blendv_epi8(
            duel.Low, _mm_or_si128(_mm_or_si128(_mm_and_si128(duel.Low, kept), brought), duel.ForcesLow),
            duel.WinsLow);
        const __m128i high = _mm_blendv_epi8(
            duel.High, _mm_or_si128(_mm_or_si128(_mm_and_si128(duel.High, kept), brought), duel.ForcesHigh),
            duel.WinsHigh);
        return Settle(pops, n, duel, low, high);
    }
};

// The same with three-input logic: a success's word and the choice of it take one instruction each, where
// the blend above costs several.
struct TWideAttacks
{
    [[gnu::target("avx2,avx512f,avx512vl")]] std::size_t operator()(const TPops& pops, std::size_t n,
                                                                    std::uint64_t attacker,
                                                                    std::uint32_t cell,
                                                                    const TNeighbours& neighbours) const
    {
        constexpr int kAndOr = 0xEA;  // (a & b) | c
        constexpr int kSelect = 0xCA; // a ? b : c, bit by bit
        const TDuel duel = Duel(pops, attacker, cell, neighbours);
        const __m128i kept = _mm_set1_epi64x(static_cast<long long>(kKept));
        const __m128i brought =
            _mm_ternarylogic_epi64(_mm_set1_epi64x(static_cast<long long>(attacker)),
                                   _mm_set1_epi64x(static_cast<long long>(kPendingBits)),
                                   _mm_set1_epi64x(static_cast<long long>(TGrowCut::kQueued)), kAndOr);
        const __m128i wonLow =
            _mm_ternarylogic_epi64(duel.Low, kept, _mm_or_si128(brought, duel.ForcesLow), kAndOr);
        const __m128i wonHigh =
            _mm_ternarylogic_epi64(duel.High, kept, _mm_or_si128(brought, duel.ForcesHigh), kAndOr);
        return Settle(pops, n, duel, _mm_ternarylogic_epi64(duel.WinsLow, wonLow, duel.Low, kSelect),
                      _mm_ternarylogic_epi64(duel.WinsHigh, wonHigh, duel.High, kSelect));
    }
};
#endif

} // namespace

template <class TAttack>
[[gnu::always_inline]] inline std::size_t TGrowCut::Steps(int maxSteps, const TAttack& attacks)
{
    std::uint64_t* const cells = m_cells;
    std::uint32_t* const active = m_active;
    std::uint32_t* const changed = m_changed;
    const TPops pops{cells, changed};
    std::size_t activeCount = m_activeCount;
    // From the last lane of a stripe to the first lane of the next one in the same row, and back.
    const std::uint32_t acrossStripes = m_stripe - (kLanes - 1);
    TNeighbours neighbours[kLanes];
    for (std::uint32_t lane = 0; lane < kLanes; ++lane)
        neighbours[lane] = {{kLanes, lane != kLanes - 1 ? 1 : acrossStripes, 0 - kLanes,
                             lane != 0 ? 0 - 1u : 0 - acrossStripes}};
    const auto stable = [cells](std::uint32_t cell) { return IsStable(cells[cell]); };
    for (int step = 0; step < maxSteps; ++step) {
        std::size_t changedCount = 0;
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
                const std::uint64_t* ahead = cells + active[top - kPrefetchDistance];
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + kLanes);
                __builtin_prefetch(ahead - kLanes);
            }
            const std::uint64_t attacker = cells[cell];
            cells[cell] = attacker & ~kActive;
            changedCount = attacks(pops, changedCount, attacker, cell, neighbours[cell % kLanes]);
        }
        if (changedCount == 0)
            break;
        for (std::size_t i = changedCount; i-- > 0;) {
            const std::uint32_t cell = changed[i];
            const std::uint64_t was = cells[cell];
            cells[cell] = (was & ~kQueued) | kActive;
            active[activeCount] = cell;
            activeCount += (was & kActive) ? 0 : 1;
        }
    }
    m_activeCount = activeCount;
    return activeCount;
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] std::size_t TGrowCut::StepsVector(int maxSteps)
{
    return Steps(maxSteps, TVectorAttacks{});
}
[[gnu::target("avx2,avx512f,avx512vl")]] std::size_t TGrowCut::StepsWide(int maxSteps)
{
    return Steps(maxSteps, TWideAttacks{});
}
#else
std::size_t TGrowCut::StepsVector(int maxSteps)
{
    return Steps(maxSteps, TPlainAttacks{});
}
std::size_t TGrowCut::StepsWide(int maxSteps)
{
    return Steps(maxSteps, TPlainAttacks{});
}
#endif

std::size_t TGrowCut::Run(int maxSteps)
{
#if defined(__x86_64__)
    static const bool vector = __builtin_cpu_supports("avx2");
    static const bool wide =
        vector && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
#else
    constexpr bool vector = false;
    constexpr bool wide = false;
#endif
    if (wide && m_attacks == TAttacks::Fastest)
        return StepsWide(maxSteps);
    if (vector && m_attacks != TAttacks::Plain)
        return StepsVector(maxSteps);
    return Steps(maxSteps, TPlainAttacks{});
}
