/*
 * Tests the separation run on marked regions through a host that records repaints, notes whether
 * grown labels were present at any repaint, and can ask for an abort after a set number of polls.
 * A fixture builds a uniform grey region from a row-major label list, reads labels and stored
 * labels back row by row, and recounts every point to check the region's kept counts. The tests
 * cover the full and edge regimes, slice counts, boundary marking, aborts, missing marks and the
 * step that shows the result. One test checks that a run which shows its growth leaves the same
 * labels, stored labels, counts and pixels as one that does not.
 */
#include "cutout/SeparationRun.h"
#include "cutout/MarkedRegion.h"

#include "CutoutTestSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

struct TRecordingHost : ISeparationHost
{
    const TMarkedRegion* Region = nullptr;
    int Repaints = 0;
    int AbortAfter = -1; // answers to AbortRequested before saying yes; -1 never
    bool SawGrowth = false;
    bool Shows = true;

    void Repaint(const TQpRect&) override
    {
        ++Repaints;
        // Growth only counts if a grown label exists at the moment of a repaint, so this records
        // whether growth was visible mid-run, not only at the end.
        if (Region && (Region->HasLabel(kLabelGrownObject) || Region->HasLabel(kLabelGrownBackground)))
            SawGrowth = true;
    }
    void ProcessMessages() override {}
    // Post-decrement: with AbortAfter 0 the first poll says yes and leaves -1, so later polls say
    // no; with 2 the third poll says yes.
    bool AbortRequested() override { return AbortAfter >= 0 && AbortAfter-- == 0; }
    bool ShowsGrowth() const override { return Shows; }
};

// Everything a separation leaves: labels, stored labels, counts and pixels after each run.
struct TSeparated
{
    std::vector<std::uint8_t> Labels, Stored, Pixels;
    std::vector<TLabelCounts> Counts;
    // Defaulted equality compares all four vectors element by element, so two SeparateTwice
    // results compare directly.
    bool operator==(const TSeparated&) const = default;
};

// A textured photo with a white square in black that nothing can conquer; a second run adds an object
// stroke and starts from the first one's boundary. The edge regime splits two unknown bands first.
TSeparated SeparateTwice(TSeparationRegime regime, bool showsGrowth)
{
    const int width = 150, height = 80;
    auto pixels = MakePixels(width, height);
    // Linear congruential noise: the top four bits add 0 to 15 to a gradient below 200, so v stays
    // within 0 to 214 and fits a byte.
    std::uint32_t noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const auto v = static_cast<std::uint8_t>((x * 3 + y * 2) % 200 + (noise >> 28));
            PutPixel(*pixels, x, y,
                     {v, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(v / 2)});
        }
    // A black 20 x 20 square with a white 4 x 4 centre at x 88 to 91, y 48 to 51; grey 255 beside
    // 0 gives similarity 0, so no force reaches the centre.
    for (int y = 40; y < 60; ++y)
        for (int x = 80; x < 100; ++x)
            PutGrey(*pixels, x, y, x >= 88 && x < 92 && y >= 48 && y < 52 ? 255 : 0);
    TMarkedRegion region;
    EXPECT_TRUE(region.Attach(pixels.get()));
    ApplySeparationDisplayModes(region, TBackgroundEffect::Color);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Three-column strips at both sides: unknown bands on unmarked ground in the edge
            // regime, or object on the left and background on the right otherwise.
            const bool band = x < 3 || x >= width - 3;
            if (regime == TSeparationRegime::Edge)
                region.SetLabel(x, y, band ? kLabelUnknown : kLabelUnmarked);
            else if (band)
                region.SetLabel(x, y, x < 3 ? kLabelObject : kLabelBackground);
        }
    TRecordingHost host;
    host.Region = &region;
    host.Shows = showsGrowth;
    TSeparated out;
    for (int run = 0; run < 2; ++run) {
        // The second run starts from the first run's result plus an object stroke in column 60,
        // rows 20 to 39.
        if (run == 1)
            for (int y = 20; y < 40; ++y)
                region.SetLabel(60, y, kLabelObject);
        EXPECT_EQ(RunSeparation(region, regime, host).Outcome, TSeparationOutcome::Separated);
        // Columns outer, rows inner, so point (x, y) lands at index x * height + y.
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y) {
                out.Labels.push_back(region.Label(x, y));
                out.Stored.push_back(region.StoredLabel(x, y));
                out.Pixels.insert(out.Pixels.end(), pixels->PixelPtr(x, y), pixels->PixelPtr(x, y) + 3);
            }
        out.Counts.push_back(region.Counts());
    }
    // Grown labels must appear at a repaint exactly when the host shows growth.
    EXPECT_EQ(host.SawGrowth, showsGrowth);
    return out;
}

struct TSeparationFixture : ::testing::Test
{
    std::unique_ptr<TQpPixelBuffer> Pixels;
    TMarkedRegion Region;
    TRecordingHost Host;

    // Labels are row-major, and every point gets the same colour, grey 90 unless given.
    void Make(int width, int height, const std::vector<int>& labels, TTestBgr colour = {90, 90, 90})
    {
        Pixels = MakePixels(width, height, colour);
        ASSERT_TRUE(Region.Attach(Pixels.get()));
        ApplySeparationDisplayModes(Region, TBackgroundEffect::Color);
        Region.SetFillColor(0xFFFFFF);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                Region.SetLabel(x, y,
                                static_cast<std::uint8_t>(labels[static_cast<std::size_t>(y * width + x)]));
        Host.Region = &Region;
    }
    std::vector<int> Rows(bool stored) const
    {
        std::vector<int> out;
        for (int y = 0; y < Region.Height(); ++y)
            for (int x = 0; x < Region.Width(); ++x)
                out.push_back(stored ? Region.StoredLabel(x, y) : Region.Label(x, y));
        return out;
    }
    void ExpectCountsMatchPoints() const
    {
        // A full recount over every point, compared with the counts the region keeps as labels
        // change.
        TLabelCounts counted{};
        for (int x = 0; x < Region.Width(); ++x)
            for (int y = 0; y < Region.Height(); ++y)
                ++counted[Region.Label(x, y)];
        EXPECT_EQ(counted, Region.Counts());
    }
};

using SeparationRunTest = TSeparationFixture;

} // namespace

TEST_F(SeparationRunTest, GrowsInCommittedSlicesAndLeavesTheBoundary)
{
    // One row of equal colour: each slice moves both fronts by one pixel (7 and 8 while growing); they
    // meet between x = 2 and 3, which become the boundary, the rest of the grown points unmarked again.
    Make(6, 1, {1, 0, 0, 0, 0, 2});
    const TSeparationResult result = RunSeparation(Region, TSeparationRegime::Full, Host);
    EXPECT_EQ(result.Outcome, TSeparationOutcome::Separated);
    EXPECT_EQ(result.Undecided, (TQpRect{1, 0, 5, 1}));
    EXPECT_EQ(result.Slices, 3u);
    EXPECT_TRUE(Host.SawGrowth);
    // Points 2 and 3 sit where the fronts meet and carry label 6; the stored labels hold the full
    // split.
    EXPECT_EQ(Rows(false), (std::vector<int>{1, 0, 6, 6, 0, 2}));
    EXPECT_EQ(Rows(true), (std::vector<int>{1, 1, 1, 2, 2, 2}));
    ExpectCountsMatchPoints();
    // Threshold negative of grey 90 on the boundary, the photo elsewhere.
    EXPECT_EQ(Pixels->PixelPtr(2, 0)[0], 255);
    EXPECT_EQ(Pixels->PixelPtr(1, 0)[0], 90);

    // Showing swaps the two layers: labels become 4 on the stored-object side and 5 on the other,
    // and stored labels keep the labels from before.
    ASSERT_TRUE(ShowSeparationResult(Region, TBackgroundEffect::Color, Host));
    EXPECT_EQ(Rows(false), (std::vector<int>{4, 4, 4, 5, 5, 5}));
    EXPECT_EQ(Rows(true), (std::vector<int>{1, 0, 6, 6, 0, 2}));
    // Points now labelled 5 read 255 in channel 1; the object side keeps grey 90.
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(Pixels->PixelPtr(x, 0)[1], x < 3 ? 90 : 255) << x;
}

TEST_F(SeparationRunTest, BoundaryOnAWideFieldFollowsTheResultInEveryColumn)
{
    // Wide enough for several groups and bands of columns in the boundary pass.
    const int width = 1300, height = 4;
    std::vector<int> labels(static_cast<std::size_t>(width * height), 0);
    // Seeds every 200 columns alternate between label 1 in the top row and label 2 in the bottom
    // row (columns 0, 400, 800, 1200 versus 200, 600, 1000), with a last label 2 at the
    // bottom-right corner, so seams cross the field several times.
    for (int x = 0; x < width; x += 200)
        labels[static_cast<std::size_t>((x / 200 % 2 == 0 ? 0 : height - 1) * width + x)] = x / 200 % 2 + 1;
    labels[static_cast<std::size_t>(height * width - 1)] = 2;
    Make(width, height, labels);
    ASSERT_EQ(RunSeparation(Region, TSeparationRegime::Full, Host).Outcome, TSeparationOutcome::Separated);
    int boundaries = 0;
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            // Only points that started unmarked are checked; the seeds keep their own labels.
            if (labels[static_cast<std::size_t>(y * width + x)] != 0)
                continue;
            const int own = Region.StoredLabel(x, y);
            bool boundary = false;
            // A point is on the boundary when any 4-neighbour inside the field has a different
            // stored label.
            for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
                if (x + dx >= 0 && x + dx < width && y + dy >= 0 && y + dy < height)
                    boundary |= Region.StoredLabel(x + dx, y + dy) != own;
            boundaries += boundary;
            ASSERT_EQ(Region.Label(x, y), boundary ? kLabelBoundary : kLabelUnmarked) << x << "," << y;
            ASSERT_EQ(Pixels->PixelPtr(x, y)[0], boundary ? 255 : 90) << x << "," << y;
        }
    // Seven label changes run along the row of seeds, each seam crossing all four rows.
    EXPECT_GT(boundaries, 6 * height);
    ExpectCountsMatchPoints();
}

TEST(SeparationRunWithoutShowing, LeavesWhatShowingTheGrowthLeaves)
{
    for (const TSeparationRegime regime : {TSeparationRegime::Full, TSeparationRegime::Edge}) {
        const TSeparated shown = SeparateTwice(regime, true);
        EXPECT_EQ(SeparateTwice(regime, false), shown) << static_cast<int>(regime);
        // With height 80, index 90 * 80 + 50 is point (90, 50), inside the white centre.
        EXPECT_EQ(shown.Stored[90 * 80 + 50], 0) << "the white square stays unreached";
        EXPECT_GT(shown.Counts[1][kLabelBoundary], shown.Counts[0][kLabelBoundary] / 2);
    }
}

TEST_F(SeparationRunTest, WithoutBothMarksNothingRuns)
{
    // Only label 1 marks exist, so the run reports MissingMarks, leaves the labels as given and
    // stores nothing.
    Make(3, 2, {1, 0, 0, 0, 0, 1});
    const TSeparationResult result = RunSeparation(Region, TSeparationRegime::Full, Host);
    EXPECT_EQ(result.Outcome, TSeparationOutcome::MissingMarks);
    EXPECT_EQ(Rows(false), (std::vector<int>{1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(Rows(true), (std::vector<int>(6, 0)));
}

TEST_F(SeparationRunTest, EdgeRegimeSplitsUnknownComponentsAndReturnsThem)
{
    // Unknown outside and inside a cleaned ring: the first component found (x outer) is the outside and
    // becomes background, the inside object.
    std::vector<int> labels(49, 3);
    // All points start unknown (3) except a ring of unmarked points on rows and columns 1 and 5,
    // which splits the unknown points into an outer border and a 3 x 3 inside.
    for (int i = 1; i < 6; ++i)
        for (int j : {1, 5}) {
            labels[static_cast<std::size_t>(j * 7 + i)] = 0;
            labels[static_cast<std::size_t>(i * 7 + j)] = 0;
        }
    Make(7, 7, labels);
    const TSeparationResult result = RunSeparation(Region, TSeparationRegime::Edge, Host);
    ASSERT_EQ(result.Outcome, TSeparationOutcome::Separated);
    // The undecided area is the ring's bounding box, x and y from 1 up to but not including 6.
    EXPECT_EQ(result.Undecided, (TQpRect{1, 1, 6, 6}));
    for (int x = 0; x < 7; ++x)
        for (int y = 0; y < 7; ++y) {
            const bool inside = x >= 2 && x <= 4 && y >= 2 && y <= 4;
            const bool outside = x == 0 || x == 6 || y == 0 || y == 6;
            if (inside || outside) {
                // After the run the split components show as unknown again while their stored
                // labels say which side they were given.
                EXPECT_EQ(Region.Label(x, y), kLabelUnknown) << x << "," << y;
                EXPECT_EQ(Region.StoredLabel(x, y), inside ? 1 : 2) << x << "," << y;
            } else {
                EXPECT_NE(Region.StoredLabel(x, y), 0);
                EXPECT_TRUE(Region.Label(x, y) == 0 || Region.Label(x, y) == kLabelBoundary);
            }
        }
    EXPECT_FALSE(Region.HasLabel(kLabelObject));
    EXPECT_FALSE(Region.HasLabel(kLabelBackground));
    ExpectCountsMatchPoints();
}

TEST_F(SeparationRunTest, AbortInTheEdgeRegimeReturnsTheSplitComponentsToUnknown)
{
    // The split turns unknown points outside the undecided area into marks; an undo restores only that
    // area, so the run itself must put them back.
    std::vector<int> labels(100, 3);
    // The same ring pattern on 10 x 10, rows and columns 1 and 8.
    for (int i = 1; i < 9; ++i)
        for (int j : {1, 8}) {
            labels[static_cast<std::size_t>(j * 10 + i)] = 0;
            labels[static_cast<std::size_t>(i * 10 + j)] = 0;
        }
    Make(10, 10, labels);
    // The first abort poll says yes, so exactly one slice runs before the abort.
    Host.AbortAfter = 0;
    const TSeparationResult result = RunSeparation(Region, TSeparationRegime::Edge, Host);
    EXPECT_EQ(result.Outcome, TSeparationOutcome::Aborted);
    EXPECT_EQ(result.Slices, 1u);
    EXPECT_EQ(Region.Label(0, 0), kLabelUnknown);
    EXPECT_EQ(Region.Label(4, 4), kLabelUnknown);
    EXPECT_FALSE(Region.HasLabel(kLabelObject));
    EXPECT_FALSE(Region.HasLabel(kLabelBackground));
    ExpectCountsMatchPoints();
}

TEST_F(SeparationRunTest, MarksCoveringEverythingAreTheResult)
{
    // Every point is already marked, so the result can be shown without a run; a single unmarked
    // point below makes it fail.
    Make(2, 2, {1, 2, 2, 2});
    ASSERT_TRUE(ShowSeparationResult(Region, TBackgroundEffect::Color, Host));
    EXPECT_EQ(Rows(false), (std::vector<int>{4, 5, 5, 5}));
    EXPECT_EQ(Rows(true), (std::vector<int>{1, 2, 2, 2}));

    Make(2, 2, {1, 2, 0, 2});
    EXPECT_FALSE(ShowSeparationResult(Region, TBackgroundEffect::Color, Host)) << "no result yet";
}
