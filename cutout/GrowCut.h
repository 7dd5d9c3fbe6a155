#pragma once
// GrowCut segmentation: an asynchronous, frontier-driven cellular automaton over the marked region.
// Seeds (labels outside the region's free set) conquer their 4-neighbours when their strength, weighted
// by colour similarity, exceeds the neighbour's. Label changes wait for the caller's Commit, so a run can
// be shown growing and stopped between Run calls. Freeing the object writes every cell's label into the
// region's stored labels. The region is not owned and must outlive the object.

#include "imaging/PageAllocator.h"
#include "imaging/QpPixels.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class TMarkedRegion;

class TGrowCut
{
public:
    struct TEntry
    {
        int X = 0;
        int Y = 0;
        std::uint8_t Label = 0;
    };
    // Which code attacks: the fastest the processor offers, the two-halves vector code without three-input
    // logic where the processor has it, or the plain code. All give the same results; tests try each.
    enum class TAttacks
    {
        Fastest,
        Vector,
        Plain
    };

    explicit TGrowCut(TAttacks attacks = TAttacks::Fastest) : m_attacks(attacks) {}
    TGrowCut(const TGrowCut&) = delete;
    TGrowCut& operator=(const TGrowCut&) = delete;
    ~TGrowCut();

    // Sizes the cells to the region and seeds the active stack. The rectangle is not used: the whole
    // image always takes part. False, leaving nothing prepared, when memory runs out.
    // `poll` runs between columns, so that a caller can keep its window alive on large fields.
    bool Prepare(TMarkedRegion& region, const TQpRect& rect, const std::function<void()>& poll = {});
    // Up to maxSteps steps; returns the number of entries left in the active stack.
    std::size_t Run(int maxSteps);
    // Makes the pending label of active-stack entry `index` the cell's label; true when that changed it.
    bool Commit(std::size_t index)
    {
        std::uint64_t& cell = m_cells[m_active[index]];
        const bool changed = !IsStable(cell);
        cell = (cell & ~(kByte << kLabelShift)) | (((cell >> kPendingShift) & kByte) << kLabelShift);
        return changed;
    }
    TEntry Entry(std::size_t index) const
    {
        const std::uint32_t cell = m_active[index];
        TEntry entry = Position(cell);
        entry.Label = LabelOf(m_cells[cell]);
        return entry;
    }
    // Commit over every active-stack entry at once: writes to `changed` (room for ActiveCount() values)
    // each entry whose label that changed, as its cell with the new label in bits 32 to 39, in stack
    // order, and returns how many.
    std::size_t CommitAll(std::uint64_t* changed);
    // The same without the list.
    void CommitAll();
    // Position and label of a value written by CommitAll. Reads no cell, so another thread may ask while
    // the automaton runs.
    TEntry Committed(std::uint64_t value) const
    {
        TEntry entry = Position(static_cast<std::uint32_t>(value));
        entry.Label = static_cast<std::uint8_t>(value >> 32);
        return entry;
    }
    // True when an existing 4-neighbour carries a different cell label.
    bool IsBoundary(int x, int y) const { return IsBoundaryCell(Cell(x, y), x, y); }
    // CellLabel and IsBoundary for `count` points of column x from row `top` on, in one pass.
    void LabelColumn(int x, int top, int count, std::uint8_t* labels, bool* boundary) const;
    // For a caller that has stored every cell's label in a pass of its own: freeing then stores nothing.
    void LeaveLabelsStored() { m_region = nullptr; }

    std::size_t ActiveCount() const { return m_activeCount; }
    // Cell label and strength, for inspection.
    std::uint8_t CellLabel(int x, int y) const { return LabelOf(m_cells[Cell(x, y)]); }
    std::uint8_t PendingLabel(int x, int y) const
    {
        return static_cast<std::uint8_t>(m_cells[Cell(x, y)] >> kPendingShift);
    }
    float Strength(int x, int y) const;

    // One 64-bit word per cell: the strength's bits in the low 30 bits (non-negative floats up to 1 fit
    // and order as their bit patterns, so an attack compares integers), the active and queued flags in
    // bits 30 and 31, then similarity down, similarity right, label and pending label. An attack reads
    // and writes one word.
    static constexpr std::uint64_t kByte = 0xFF;
    static constexpr std::uint64_t kActive = std::uint64_t{1} << 30;
    static constexpr std::uint64_t kQueued = std::uint64_t{1} << 31;
    static constexpr std::uint32_t kStrengthMask = 0x3FFFFFFF;
    static constexpr int kDownShift = 32;
    static constexpr int kRightShift = 40;
    static constexpr int kLabelShift = 48;
    static constexpr int kPendingShift = 56;
    // Cells lie in stripes of kLanes columns, row by row inside a stripe, so the neighbours of a cell are
    // at most one stripe row away (32 lanes measured faster than 8 or 16). Stripes are padded to full
    // width, and one zero stripe lies before the first and after the last: every neighbour exists in
    // storage, and those beyond the image are attacked and attack with similarity 0, which never succeeds.
    static constexpr std::uint32_t kLanes = 32;

private:
    static float StrengthOf(std::uint64_t cell)
    {
        return std::bit_cast<float>(static_cast<std::uint32_t>(cell) & kStrengthMask);
    }
    static std::uint8_t LabelOf(std::uint64_t cell) { return static_cast<std::uint8_t>(cell >> kLabelShift); }
    static bool IsStable(std::uint64_t cell)
    {
        return static_cast<std::uint8_t>(cell >> kLabelShift) ==
               static_cast<std::uint8_t>(cell >> kPendingShift);
    }

    std::uint32_t Cell(int x, int y) const
    {
        const auto ux = static_cast<std::uint32_t>(x);
        return (ux / kLanes + 1) * m_stripe + static_cast<std::uint32_t>(y) * kLanes + (ux % kLanes);
    }
    TEntry Position(std::uint32_t cell) const
    {
        const auto stripe =
            static_cast<std::uint32_t>((static_cast<unsigned __int128>(cell) * m_stripeReciprocal) >> 64);
        const std::uint32_t within = cell - stripe * m_stripe;
        return {static_cast<int>((stripe - 1) * kLanes + (within & (kLanes - 1))),
                static_cast<int>(within / kLanes), 0};
    }
    bool IsBoundaryCell(std::uint32_t cell, int x, int y) const
    {
        const std::uint8_t label = LabelOf(m_cells[cell]);
        return (x > 0 && LabelOf(m_cells[Cell(x - 1, y)]) != label) ||
               (x < m_width - 1 && LabelOf(m_cells[Cell(x + 1, y)]) != label) ||
               (y > 0 && LabelOf(m_cells[cell - kLanes]) != label) ||
               (y < m_height - 1 && LabelOf(m_cells[cell + kLanes]) != label);
    }
    // Sets up the cells of columns [first, end) and appends the boundary seeds among them to `seeds`.
    void PrepareColumns(int first, int end, std::vector<std::uint32_t>& seeds);
    // Set-up and the final store run on column bands of this width.
    static constexpr int kBandColumns = 64;
    int Bands() const;
    void Release();
    template <class TAttack> std::size_t Steps(int maxSteps, const TAttack& attack);
    template <bool List> std::size_t CommitEntries(std::uint64_t* changed);
    std::size_t StepsVector(int maxSteps);
    std::size_t StepsWide(int maxSteps);

    TAttacks m_attacks;
    // Whole pages, huge where the system allows: the cells with their guard stripes.
    TPageBlock m_cellPages;
    std::uint64_t* m_cells = nullptr; // from the leading guard stripe
    // Cell indices rather than packed 16-bit halves, so no size can wrap a position.
    TPageBlock m_listPages;
    std::uint32_t* m_active = nullptr;
    std::uint32_t* m_changed = nullptr;
    std::size_t m_activeCount = 0;
    int m_width = 0;
    int m_height = 0;
    std::uint32_t m_stripe = 0; // cells per stripe
    std::uint64_t m_stripeReciprocal = 0;
    TMarkedRegion* m_region = nullptr; // not owned
};
