#include "imaging/FreeRotationKernel.h"

#include "imaging/FilterTable.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

namespace freerotation {

namespace {

// Only these functions use AVX2, chosen at run time. No FMA is enabled, so nothing can be contracted
// and every lane rounds as the scalar code does.
#define VELMORA_AVX2 __attribute__((target("avx2")))

constexpr int kPrefetchRows = 4;

// The Hermite weight of four squared distances as filterweight::Hermite computes it, (2x - 3) * x * x + 1
// below 1 and 0 from 1 on, then narrowed to single precision.
VELMORA_AVX2 inline __m128 HermiteWeights(__m256d d2)
{
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d x = _mm256_sqrt_pd(d2);
    __m256d v = _mm256_sub_pd(_mm256_mul_pd(_mm256_set1_pd(2.0), x), _mm256_set1_pd(3.0));
    v = _mm256_mul_pd(v, x);
    v = _mm256_mul_pd(v, x);
    v = _mm256_add_pd(v, one);
    return _mm256_cvtpd_ps(_mm256_and_pd(v, _mm256_cmp_pd(x, one, _CMP_LT_OQ)));
}

// Four destination pixels of one row: their source points, whether each is covered and whether all four
// of its taps lie inside the picture, and the weights and byte offsets of those taps.
struct TQuad
{
    __m256d Sx, Sy, Fx, Fy;
    __m128 W00, W01, W10, W11; // taps (fx, fy), (fx, fy + 1), (fx + 1, fy), (fx + 1, fy + 1)
};

VELMORA_AVX2 inline void LoadQuad(const TColumnPaths& paths, int x, __m256d y, TQuad& q)
{
    q.Sx = _mm256_add_pd(_mm256_loadu_pd(paths.X0 + x), _mm256_mul_pd(_mm256_loadu_pd(paths.StepX + x), y));
    q.Sy = _mm256_add_pd(_mm256_loadu_pd(paths.Y0 + x), _mm256_mul_pd(_mm256_loadu_pd(paths.StepY + x), y));
    q.Fx = _mm256_floor_pd(q.Sx);
    q.Fy = _mm256_floor_pd(q.Sy);
}

// Lanes whose four taps all lie inside the picture (bit per lane). The taps are read eight bytes a row,
// two past the pair, so a pair that ends at the picture's last pixel is left to the plain code.
VELMORA_AVX2 inline int InsideLanes(const TQuad& q, __m256d lastX, __m256d lastY)
{
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
    const __m256d inside = _mm256_and_pd(
        _mm256_and_pd(_mm256_cmp_pd(q.Fx, zero, _CMP_GE_OQ), _mm256_cmp_pd(q.Fx, lastX, _CMP_LT_OQ)),
        _mm256_and_pd(_mm256_cmp_pd(q.Fy, zero, _CMP_GE_OQ), _mm256_cmp_pd(q.Fy, lastY, _CMP_LT_OQ)));
    const __m256d notLast = _mm256_or_pd(_mm256_cmp_pd(_mm256_add_pd(q.Fx, one), lastX, _CMP_LT_OQ),
                                         _mm256_cmp_pd(_mm256_add_pd(q.Fy, one), lastY, _CMP_LT_OQ));
    return _mm256_movemask_pd(_mm256_and_pd(inside, notLast));
}

// Lanes whose nearest source pixel lies inside the picture (bit per lane).
VELMORA_AVX2 inline int CoveredLanes(const TQuad& q, __m256d lastX, __m256d lastY)
{
    const __m256d zero = _mm256_setzero_pd();
    const __m256d rx = _mm256_round_pd(q.Sx, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m256d ry = _mm256_round_pd(q.Sy, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m256d covered = _mm256_and_pd(
        _mm256_and_pd(_mm256_cmp_pd(rx, zero, _CMP_GE_OQ), _mm256_cmp_pd(rx, lastX, _CMP_LE_OQ)),
        _mm256_and_pd(_mm256_cmp_pd(ry, zero, _CMP_GE_OQ), _mm256_cmp_pd(ry, lastY, _CMP_LE_OQ)));
    return _mm256_movemask_pd(covered);
}

VELMORA_AVX2 inline void Weights(TQuad& q)
{
    const __m256d dx0 = _mm256_sub_pd(q.Sx, q.Fx);
    const __m256d dx1 = _mm256_sub_pd(q.Sx, _mm256_add_pd(q.Fx, _mm256_set1_pd(1.0)));
    const __m256d dy0 = _mm256_sub_pd(q.Sy, q.Fy);
    const __m256d dy1 = _mm256_sub_pd(q.Sy, _mm256_add_pd(q.Fy, _mm256_set1_pd(1.0)));
    const __m256d dx0s = _mm256_mul_pd(dx0, dx0), dx1s = _mm256_mul_pd(dx1, dx1);
    const __m256d dy0s = _mm256_mul_pd(dy0, dy0), dy1s = _mm256_mul_pd(dy1, dy1);
    q.W00 = HermiteWeights(_mm256_add_pd(dx0s, dy0s));
    q.W01 = HermiteWeights(_mm256_add_pd(dx0s, dy1s));
    q.W10 = HermiteWeights(_mm256_add_pd(dx1s, dy0s));
    q.W11 = HermiteWeights(_mm256_add_pd(dx1s, dy1s));
}

VELMORA_AVX2 inline __m256 Join(__m128 low, __m128 high)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

// Byte `tap` of every 32-bit lane, as a float.
VELMORA_AVX2 inline __m256 Channel(__m256i taps, int tap)
{
    const auto at = [tap](int lane) { return static_cast<int>(0x80808000u) + 4 * lane + tap; };
    const __m256i pick = _mm256_setr_epi32(at(0), at(1), at(2), at(3), at(0), at(1), at(2), at(3));
    return _mm256_cvtepi32_ps(_mm256_shuffle_epi8(taps, pick));
}

// The four taps of one pixel from two 8-byte loads, one per row (B G R of fx, B G R of fx + 1, two bytes
// more), regrouped as one byte per tap in the scalar order (i outer, j inner): B taps, G taps, R taps.
VELMORA_AVX2 inline __m128i LoadTaps(const std::uint8_t* at, std::ptrdiff_t stride)
{
    const __m128i order = _mm_setr_epi8(0, 8, 3, 11, 1, 9, 4, 12, 2, 10, 5, 13, -1, -1, -1, -1);
    const __m128i row0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
    const __m128i row1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at + stride));
    return _mm_shuffle_epi8(_mm_unpacklo_epi64(row0, row1), order);
}

VELMORA_AVX2 inline __m256i JoinInt(__m128i low, __m128i high)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// Eight filtered pixels from their tap weights and the byte offsets of their taps (fx, fy) from `base`,
// written as 24 bytes of BGR.
VELMORA_AVX2 inline void BlendEight(const TRotationJob& job, __m256 w00, __m256 w01, __m256 w10, __m256 w11,
                                    const std::uint8_t* base, const int* offsets, std::ptrdiff_t ahead,
                                    std::uint8_t* out)
{
    const std::ptrdiff_t stride = job.Source.Stride;
    // The source rows are far apart in memory and each is read only for a short stretch, which no hardware
    // prefetcher follows: ask for the ends of this group's taps some rows further down.
    const auto prefetch = [](const std::uint8_t* at, std::ptrdiff_t by) {
        __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(at) + by));
    };
    prefetch(base + offsets[0], ahead + stride);
    prefetch(base + offsets[7], ahead + stride);
    // Pixel k in lane k: a 4 x 4 transpose in each half turns (B, G, R, 0) per pixel into one vector per
    // channel whose lanes hold a pixel's four taps.
    const __m256i p04 = JoinInt(LoadTaps(base + offsets[0], stride), LoadTaps(base + offsets[4], stride));
    const __m256i p15 = JoinInt(LoadTaps(base + offsets[1], stride), LoadTaps(base + offsets[5], stride));
    const __m256i p26 = JoinInt(LoadTaps(base + offsets[2], stride), LoadTaps(base + offsets[6], stride));
    const __m256i p37 = JoinInt(LoadTaps(base + offsets[3], stride), LoadTaps(base + offsets[7], stride));
    const __m256i bg01 = _mm256_unpacklo_epi32(p04, p15), bg23 = _mm256_unpacklo_epi32(p26, p37);
    const __m256i r01 = _mm256_unpackhi_epi32(p04, p15), r23 = _mm256_unpackhi_epi32(p26, p37);
    const __m256i channels[3] = {_mm256_unpacklo_epi64(bg01, bg23), _mm256_unpackhi_epi64(bg01, bg23),
                                 _mm256_unpacklo_epi64(r01, r23)};

    // Taps in the scalar order: i outer, j inner. The tap nearest the point is at most half a pixel away
    // on each axis, so its weight, and the total, is above 0.2: the plain code's zero-weight case never
    // arises here. Every channel is a mean of bytes under positive weights, within a few rounding errors
    // of [0, 255], so converting to the nearest integer (halves to even, the processor's default mode)
    // and packing with saturation give exactly the plain code's rounded and clamped bytes.
    const __m256 total = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(w00, w01), w10), w11);
    __m256i rounded[3];
    for (int k = 0; k < 3; ++k) {
        __m256 sum = _mm256_mul_ps(w00, Channel(channels[k], 0));
        sum = _mm256_add_ps(sum, _mm256_mul_ps(w01, Channel(channels[k], 1)));
        sum = _mm256_add_ps(sum, _mm256_mul_ps(w10, Channel(channels[k], 2)));
        sum = _mm256_add_ps(sum, _mm256_mul_ps(w11, Channel(channels[k], 3)));
        rounded[k] = _mm256_cvtps_epi32(_mm256_div_ps(sum, total));
    }
    // Each half holds four pixels as B B B B G G G G R R R R 0 0 0 0; interleave them and write exactly
    // 24 bytes.
    const __m256i planes = _mm256_packus_epi16(_mm256_packus_epi32(rounded[0], rounded[1]),
                                               _mm256_packus_epi32(rounded[2], _mm256_setzero_si256()));
    const __m256i interleave = _mm256_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1, 0, 4, 8,
                                                1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1);
    const __m256i packed = _mm256_shuffle_epi8(planes, interleave);
    const __m128i first4 = _mm256_castsi256_si128(packed), last4 = _mm256_extracti128_si256(packed, 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first4);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 12), last4);
    const int tail = _mm_extract_epi32(last4, 2);
    std::memcpy(out + 20, &tail, 4);
}

// Byte offsets of each tap (fx, fy) from the first lane's, exact in double whatever the picture's size;
// neighbouring destination pixels read neighbouring source pixels, so the differences are small.
VELMORA_AVX2 void FilterEight(const TRotationJob& job, TQuad& low, TQuad& high, std::ptrdiff_t ahead,
                              std::uint8_t* out)
{
    Weights(low);
    Weights(high);
    const __m256d strideD = _mm256_set1_pd(job.Source.Stride), three = _mm256_set1_pd(3.0);
    const __m256d offLow = _mm256_add_pd(_mm256_mul_pd(low.Fy, strideD), _mm256_mul_pd(low.Fx, three));
    const __m256d offHigh = _mm256_add_pd(_mm256_mul_pd(high.Fy, strideD), _mm256_mul_pd(high.Fx, three));
    const double first = _mm256_cvtsd_f64(offLow);
    const __m256d firstD = _mm256_set1_pd(first);
    alignas(32) int offsets[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(offsets), _mm256_cvtpd_epi32(_mm256_sub_pd(offLow, firstD)));
    _mm_store_si128(reinterpret_cast<__m128i*>(offsets + 4),
                    _mm256_cvtpd_epi32(_mm256_sub_pd(offHigh, firstD)));
    BlendEight(job, Join(low.W00, high.W00), Join(low.W01, high.W01), Join(low.W10, high.W10),
               Join(low.W11, high.W11), job.Source.PixelPtr(0, 0) + static_cast<std::ptrdiff_t>(first),
               offsets, ahead, out);
}

// Where the taps are kPrefetchRows destination rows later, in bytes: every column moves alike.
std::ptrdiff_t PrefetchAhead(const TRotationJob& job, int column)
{
    return static_cast<std::ptrdiff_t>(std::lround(kPrefetchRows * job.Paths.StepY[column])) *
               job.Source.Stride +
           3 * static_cast<std::ptrdiff_t>(std::lround(kPrefetchRows * job.Paths.StepX[column]));
}

VELMORA_AVX2 void RenderBandAvx2(const TRotationJob& job, const TBand& band)
{
    const int firstColumn = band.FirstColumn, endColumn = band.EndColumn;
    const __m256d lastX = _mm256_set1_pd(job.Width - 1), lastY = _mm256_set1_pd(job.Height - 1);
    const std::ptrdiff_t ahead = PrefetchAhead(job, firstColumn);
    for (int y = band.FirstRow; y < band.EndRow; ++y) {
        std::uint8_t* out = job.Dest.PixelPtr(firstColumn, y);
        std::uint8_t* mask = job.Uncovered + static_cast<std::size_t>(y) * job.DestWidth;
        const __m256d yd = _mm256_set1_pd(y);
        int x = firstColumn;
        for (; x + 8 <= endColumn; x += 8, out += 24) {
            TQuad low, high;
            LoadQuad(job.Paths, x, yd, low);
            LoadQuad(job.Paths, x + 4, yd, high);
            if ((InsideLanes(low, lastX, lastY) & InsideLanes(high, lastX, lastY)) == 0xF) {
                FilterEight(job, low, high, ahead, out);
            } else if ((CoveredLanes(low, lastX, lastY) | CoveredLanes(high, lastX, lastY)) == 0) {
                std::memset(out, 255, 24);
                std::memset(mask + x, 1, 8);
            } else {
                for (int k = 0; k < 8; ++k)
                    RenderPixel<filterweight::Hermite>(job, x + k, y, false, out + 3 * k, mask + x + k);
            }
        }
        for (; x < endColumn; ++x, out += 3)
            RenderPixel<filterweight::Hermite>(job, x, y, false, out, mask + x);
    }
}

} // namespace

bool RenderHermiteBandVector(const TRotationJob& job, const TBand& band)
{
    static const bool supported = __builtin_cpu_supports("avx2");
    if (!supported)
        return false;
    RenderBandAvx2(job, band);
    return true;
}

} // namespace freerotation
