#include "cutout/ArithmeticMean.h"

#include "core/ParallelBands.h"
#include "core/ProgressMeter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// The ring of first-pass floats should stay in the core's own cache while the second pass runs over
// it; the tallest tile lets each column's means fill whole cache lines.
constexpr std::size_t kTileBytes = std::size_t(1) << 19;
constexpr int kMostTileRows = 64;
constexpr std::ptrdiff_t kPrefetchColumns = 16;
// Columns the second pass takes at a time, between runs of the first pass.
constexpr std::ptrdiff_t kStretch = 32;

// Column sums of byte colours are exact in float below 2^24, so up to this many entries per window an
// integer sum, which any band can start anywhere, gives the very floats of the stated sequence.
constexpr std::ptrdiff_t kExactWindow = (std::ptrdiff_t(1) << 24) / 255;

// The one rounding point of the mean, stated as the sum times the reciprocal of the count in double,
// stored as a float. That is the float quotient sum / count, correctly rounded: a float is m * 2^k with
// m < 2^24, so m * 2^k / count lies at least 2^-25 / count (relative) from the nearest halfway point
// between floats, unless it is a float itself, far more than the 2^-52 the two double roundings can
// move it; and it is a halfway point only if count's odd part divides m, when it is a float after all.
// For counts below 2^26 the float division therefore gives the very same float, in one instruction.
inline float Scaled(float sum, float count)
{
    return sum / count;
}

// Clamped to 0..255 and rounded half to even, as nearbyint does in the default rounding mode.
inline std::uint8_t ToByte(float value)
{
    return static_cast<std::uint8_t>(std::nearbyint(std::clamp(value, 0.0f, 255.0f)));
}

#if defined(__SSE2__)
// Four sums scaled as Scaled does, then as ToByte does: the conversion rounds half to even in the
// default rounding mode.
inline __m128i ScaledBytes4(__m128 sum, __m128 count)
{
    const __m128 scaled = _mm_div_ps(sum, count);
    return _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(scaled, _mm_setzero_ps()), _mm_set1_ps(255.0f)));
}

// Blue, green, red of one entry as three 32-bit lanes, the fourth zero. Reads a byte past the entry,
// which the grid's padding provides.
inline __m128i Entry(const std::uint8_t* entry)
{
    std::uint32_t bytes;
    std::memcpy(&bytes, entry, sizeof bytes);
    const __m128i zero = _mm_setzero_si128();
    const __m128i wide = _mm_cvtsi32_si128(static_cast<int>(bytes & 0xFFFFFF));
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(wide, zero), zero);
}
#endif

// The first-pass column x in a ring of `slots` columns `stride` floats apart.
inline const float* Slot(const float* ring, std::size_t stride, std::ptrdiff_t slots, std::ptrdiff_t x)
{
    return ring + static_cast<std::size_t>(x % slots) * stride;
}

void Counts(std::vector<float>& counts, std::ptrdiff_t length, std::ptrdiff_t radius)
{
    counts.resize(static_cast<std::size_t>(length));
    for (std::ptrdiff_t d = 0; d < length; ++d) {
        const std::ptrdiff_t count =
            std::min(length - 1, d + radius) - std::max<std::ptrdiff_t>(0, d - radius) + 1;
        counts[static_cast<std::size_t>(d)] = static_cast<float>(count);
    }
}

// The first pass of one column over rows [top, bottom): `sum` holds the window before `top` and is
// advanced, the scaled sums go to `tile`, three per row.
template <class TSum>
void ColumnRun(const std::uint8_t* column, std::ptrdiff_t height, std::ptrdiff_t radius, std::ptrdiff_t top,
               std::ptrdiff_t bottom, const float* counts, TSum* sum, float* tile)
{
    TSum s0 = sum[0], s1 = sum[1], s2 = sum[2];
    for (std::ptrdiff_t d = top; d < bottom; ++d) {
        if (d - radius > 0) {
            const std::uint8_t* out = column + (d - radius - 1) * 3;
            s0 -= static_cast<TSum>(out[0]);
            s1 -= static_cast<TSum>(out[1]);
            s2 -= static_cast<TSum>(out[2]);
        }
        if (d + radius < height) {
            const std::uint8_t* in = column + (d + radius) * 3;
            s0 += static_cast<TSum>(in[0]);
            s1 += static_cast<TSum>(in[1]);
            s2 += static_cast<TSum>(in[2]);
        }
        const float r = counts[d];
        float* b = tile + (d - top) * 3;
        b[0] = Scaled(static_cast<float>(s0), r);
        b[1] = Scaled(static_cast<float>(s1), r);
        b[2] = Scaled(static_cast<float>(s2), r);
    }
    sum[0] = s0;
    sum[1] = s1;
    sum[2] = s2;
}

#if defined(__SSE2__)
// Asks for the cache lines of [from, to).
inline void Prefetch(const std::uint8_t* from, const std::uint8_t* to)
{
    const auto line = ~static_cast<std::uintptr_t>(63);
    for (auto at = reinterpret_cast<std::uintptr_t>(from) & line; at < reinterpret_cast<std::uintptr_t>(to);
         at += 64)
        _mm_prefetch(reinterpret_cast<const char*>(at), _MM_HINT_T0);
}

// The same for lines about to be written.
inline void PrefetchForWrite(const std::uint8_t* from, const std::uint8_t* to)
{
    const auto line = ~static_cast<std::uintptr_t>(63);
    for (auto at = reinterpret_cast<std::uintptr_t>(from) & line; at < reinterpret_cast<std::uintptr_t>(to);
         at += 64)
        __builtin_prefetch(reinterpret_cast<const char*>(at), 1, 3);
}

// The same for integer sums, the three colours side by side: four lanes, the fourth idle.
void ColumnRun(const std::uint8_t* column, std::ptrdiff_t height, std::ptrdiff_t radius, std::ptrdiff_t top,
               std::ptrdiff_t bottom, const float* counts, std::int32_t* sum, float* tile)
{
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sum));
    for (std::ptrdiff_t d = top; d < bottom; ++d) {
        if (d - radius > 0)
            s = _mm_sub_epi32(s, Entry(column + (d - radius - 1) * 3));
        if (d + radius < height)
            s = _mm_add_epi32(s, Entry(column + (d + radius) * 3));
        // Four floats: the fourth lands where the next row's first goes, or in the tile's padding.
        _mm_storeu_ps(tile + (d - top) * 3, _mm_div_ps(_mm_cvtepi32_ps(s), _mm_set1_ps(counts[d])));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sum), s);
}
#endif

#if defined(__x86_64__)
// RowRun's sums thirty-two rows at a time, in eight-float registers, where the processor has them: the
// very operations lane by lane. Returns how many of the `lane` sums it took.
__attribute__((target("avx2"))) std::size_t RowRunWide(const float* const* outs, const float* const* ins,
                                                       std::size_t lane, std::ptrdiff_t from,
                                                       std::ptrdiff_t to, const float* counts, float* sum,
                                                       std::uint8_t* target, std::size_t columnBytes)
{
    // The packs interleave the halves of their registers; this puts the bytes back in lane order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 most = _mm256_set1_ps(255.0f);
    std::size_t done = 0;
    for (; done + 32 <= lane; done += 32) {
        __m256 s[4];
        for (int k = 0; k < 4; ++k)
            s[k] = _mm256_loadu_ps(sum + done + 8 * k);
        for (std::ptrdiff_t d = from; d < to; ++d) {
            const float* out = outs[d - from];
            const float* in = ins[d - from];
            const __m256 count = _mm256_set1_ps(counts[d]);
            __m256i octet[4];
            for (int k = 0; k < 4; ++k) {
                if (out)
                    s[k] = _mm256_sub_ps(s[k], _mm256_loadu_ps(out + done + 8 * k));
                if (in)
                    s[k] = _mm256_add_ps(s[k], _mm256_loadu_ps(in + done + 8 * k));
                const __m256 scaled = _mm256_div_ps(s[k], count);
                octet[k] = _mm256_cvtps_epi32(_mm256_min_ps(_mm256_max_ps(scaled, zero), most));
            }
            const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(octet[0], octet[1]),
                                                      _mm256_packs_epi32(octet[2], octet[3]));
            _mm256_storeu_si256(
                reinterpret_cast<__m256i*>(target + static_cast<std::size_t>(d) * columnBytes + done),
                _mm256_permutevar8x32_epi32(bytes, order));
        }
        for (int k = 0; k < 4; ++k)
            _mm256_storeu_ps(sum + done + 8 * k, s[k]);
    }
    return done;
}
#endif

// The second pass along columns [from, to) of one tile's rows: column d removes the first-pass column
// `outs[d - from]` and adds `ins[d - from]` (either null where the window is clipped), `lane` floats
// each, and its means go to `target`, `columnBytes` apart per column. `sum` carries the window sums from
// one stretch of columns to the next; sixteen rows' sums at a time stay in registers along a stretch.
void RowRun(const float* const* outs, const float* const* ins, std::size_t lane, std::ptrdiff_t from,
            std::ptrdiff_t to, const float* counts, float* sum, std::uint8_t* target, std::size_t columnBytes)
{
    std::size_t done = 0;
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide)
        done = RowRunWide(outs, ins, lane, from, to, counts, sum, target, columnBytes);
#endif
#if defined(__SSE2__)
    for (; done + 16 <= lane; done += 16) {
        __m128 s[4];
        for (int k = 0; k < 4; ++k)
            s[k] = _mm_loadu_ps(sum + done + 4 * k);
        for (std::ptrdiff_t d = from; d < to; ++d) {
            const float* out = outs[d - from];
            const float* in = ins[d - from];
            const __m128 count = _mm_set1_ps(counts[d]);
            __m128i quad[4];
            for (int k = 0; k < 4; ++k) {
                if (out)
                    s[k] = _mm_sub_ps(s[k], _mm_loadu_ps(out + done + 4 * k));
                if (in)
                    s[k] = _mm_add_ps(s[k], _mm_loadu_ps(in + done + 4 * k));
                quad[k] = ScaledBytes4(s[k], count);
            }
            const __m128i bytes =
                _mm_packus_epi16(_mm_packs_epi32(quad[0], quad[1]), _mm_packs_epi32(quad[2], quad[3]));
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(target + static_cast<std::size_t>(d) * columnBytes + done), bytes);
        }
        for (int k = 0; k < 4; ++k)
            _mm_storeu_ps(sum + done + 4 * k, s[k]);
    }
#endif
    for (std::ptrdiff_t d = from; d < to && done < lane; ++d) {
        const float* out = outs[d - from];
        const float* in = ins[d - from];
        std::uint8_t* means = target + static_cast<std::size_t>(d) * columnBytes;
        for (std::size_t j = done; j < lane; ++j) {
            if (out)
                sum[j] -= out[j];
            if (in)
                sum[j] += in[j];
            means[j] = ToByte(Scaled(sum[j], counts[d]));
        }
    }
}

} // namespace

bool TArithmeticMean::SetSize(int width, int height)
{
    if (width == m_width && height == m_height)
        return true;
    m_width = 0;
    m_height = 0;
    m_grid.clear();
    m_result.clear();
    if (width <= 0 || height <= 0)
        return width >= 0 && height >= 0;
    const std::size_t entries = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (entries > std::numeric_limits<std::size_t>::max() / 3 - 1)
        return false;
    try {
        // One byte of padding: an entry is read four bytes wide.
        m_grid.assign(entries * 3 + 1, 0);
        m_result.assign(entries * 3 + 1, 0);
    } catch (const std::bad_alloc&) {
        m_grid = {};
        m_result = {};
        return false;
    }
    m_width = width;
    m_height = height;
    return true;
}

// Rows [top, bottom), a tile of rows at a time, a stretch of columns at a time: the first pass of the
// columns the stretch reaches into a ring of them, then the second pass along the stretch. Each row
// sees exactly its own sequence of float additions, its sums carried from stretch to stretch; the
// column sums, exact integers, are carried from tile to tile.
void TArithmeticMean::ComputeBand(std::ptrdiff_t radius, int top, int bottom, int tileRows,
                                  std::ptrdiff_t slots)
{
    const std::ptrdiff_t width = m_width;
    const std::ptrdiff_t height = m_height;
    const std::size_t columnBytes = static_cast<std::size_t>(height) * 3;
    const std::size_t tileStride = static_cast<std::size_t>(tileRows) * 3;
    const bool exact = std::min(height, 2 * radius + 1) <= kExactWindow;
    // One float of padding: a column's last row may be written four floats wide.
    std::vector<float> tile(static_cast<std::size_t>(slots) * tileStride + 1);
    // Four sums per column, the fourth idle, so that the three colours can move together.
    std::vector<std::int32_t> intSums(exact ? static_cast<std::size_t>(width) * 4 : 0, 0);
    std::vector<float> floatSums(exact ? 0 : static_cast<std::size_t>(width) * 4, 0.0f);
    std::vector<float> rowSums(tileStride);

    // The window before `top`: rows max(0, top - 1 - r) .. min(height - 1, top - 1 + r). A band that
    // needs float sums starts at the top, where that is the stated first window.
    const std::ptrdiff_t first = std::max<std::ptrdiff_t>(0, top - 1 - radius);
    const std::ptrdiff_t last = std::min(height - 1, top - 1 + radius);
    for (std::ptrdiff_t x = 0; x < width; ++x) {
        const std::uint8_t* column = m_grid.data() + static_cast<std::size_t>(x) * columnBytes;
        for (std::ptrdiff_t i = first; i <= last; ++i)
            for (int c = 0; c < 3; ++c) {
                if (exact)
                    intSums[static_cast<std::size_t>(x) * 4 + c] += column[i * 3 + c];
                else
                    floatSums[static_cast<std::size_t>(x) * 4 + c] += static_cast<float>(column[i * 3 + c]);
            }
    }

    for (std::ptrdiff_t tileTop = top; tileTop < bottom; tileTop += tileRows) {
        const std::ptrdiff_t tileBottom = std::min<std::ptrdiff_t>(tileTop + tileRows, bottom);
        const std::size_t lane = static_cast<std::size_t>(tileBottom - tileTop) * 3;
        // The entries a tile adds and removes: a few dozen bytes per column, a column's length apart,
        // too many streams for the hardware to foresee, so they are fetched a few columns ahead.
        const std::ptrdiff_t addFrom = std::min(tileTop + radius, height) * 3;
        const std::ptrdiff_t addTo = std::min(tileBottom + radius, height) * 3;
        const std::ptrdiff_t removeFrom = std::max<std::ptrdiff_t>(tileTop - radius - 1, 0) * 3;
        const std::ptrdiff_t removeTo = std::max<std::ptrdiff_t>(tileBottom - radius - 1, 0) * 3;
        std::uint8_t* means = m_result.data() + tileTop * 3;
        // The first pass runs r columns ahead of the second, into the ring's slots in turn.
        std::ptrdiff_t next = 0;
        std::ptrdiff_t nextSlot = 0;
        for (std::ptrdiff_t from = 0; from < width; from += kStretch) {
            const std::ptrdiff_t to = std::min(from + kStretch, width);
            for (const std::ptrdiff_t need = std::min(width, to + radius); next < need; ++next) {
                const std::uint8_t* column = m_grid.data() + static_cast<std::size_t>(next) * columnBytes;
#if defined(__SSE2__)
                if (next + kPrefetchColumns < width) {
                    const std::uint8_t* ahead = column + kPrefetchColumns * columnBytes;
                    Prefetch(ahead + addFrom, ahead + addTo);
                    Prefetch(ahead + removeFrom, ahead + removeTo);
                    // The means the second pass stores, a tile's height per column a column's length
                    // apart, would otherwise each wait for their line.
                    std::uint8_t* stored = means + (next + kPrefetchColumns) * columnBytes;
                    PrefetchForWrite(stored, stored + lane);
                }
#endif
                float* target = tile.data() + static_cast<std::size_t>(nextSlot) * tileStride;
                if (exact)
                    ColumnRun(column, height, radius, tileTop, tileBottom, m_countY.data(),
                              intSums.data() + next * 4, target);
                else
                    ColumnRun(column, height, radius, tileTop, tileBottom, m_countY.data(),
                              floatSums.data() + next * 4, target);
                if (++nextSlot == slots)
                    nextSlot = 0;
            }
            if (from == 0) {
                std::fill(rowSums.begin(), rowSums.end(), 0.0f);
                for (std::ptrdiff_t i = 0; i <= std::min(radius - 1, width - 1); ++i) {
                    const float* in = tile.data() + static_cast<std::size_t>(i) * tileStride;
                    for (std::size_t j = 0; j < lane; ++j)
                        rowSums[j] += in[j];
                }
            }
            const float* outs[kStretch];
            const float* ins[kStretch];
            for (std::ptrdiff_t d = from; d < to; ++d) {
                outs[d - from] =
                    d - radius > 0 ? Slot(tile.data(), tileStride, slots, d - radius - 1) : nullptr;
                ins[d - from] =
                    d + radius < width ? Slot(tile.data(), tileStride, slots, d + radius) : nullptr;
            }
            RowRun(outs, ins, lane, from, to, m_countX.data(), rowSums.data(), means, columnBytes);
        }
    }
}

void TArithmeticMean::Compute(int radius)
{
    const std::ptrdiff_t r = std::max(radius, 0);
    const int steps = m_width + m_height;
    if (m_meter)
        m_meter->Start(steps);
    if (m_width > 0 && m_height > 0) {
        Counts(m_countY, m_height, r);
        Counts(m_countX, m_width, r);
        // The ring keeps the first-pass columns a stretch of the second pass reaches back and ahead to,
        // and one more: a column's last row may be written four floats wide, into the next slot.
        const std::ptrdiff_t slots = std::min<std::ptrdiff_t>(m_width, kStretch + 2 * r + 2);
        const int tileRows = static_cast<int>(std::clamp<std::size_t>(
            kTileBytes / (static_cast<std::size_t>(slots) * 3 * sizeof(float)), 1, kMostTileRows));
        // Float column sums follow the stated sequence only from the top, so they take one band.
        const bool exact = std::min<std::ptrdiff_t>(m_height, 2 * r + 1) <= kExactWindow;
        const int cores = std::clamp(UsableCores(), 1, 8);
        const int bands = exact ? std::clamp(m_height / (4 * tileRows), 1, cores) : 1;
        int stepsDone = 0;
        ParallelBands(
            bands,
            [&](int band) {
                const int top = static_cast<int>(static_cast<std::int64_t>(m_height) * band / bands);
                const int bottom = static_cast<int>(static_cast<std::int64_t>(m_height) * (band + 1) / bands);
                ComputeBand(r, top, bottom, tileRows, slots);
            },
            [&](int done) {
                if (!m_meter)
                    return;
                const int due = static_cast<int>(static_cast<std::int64_t>(steps) * done / bands);
                for (; stepsDone < due; ++stepsDone)
                    m_meter->Step();
            });
        m_grid.swap(m_result);
    }
    if (m_meter)
        m_meter->Start(0);
}
