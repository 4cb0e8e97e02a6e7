#include "stats/GraphPicture.h"

#include <gtest/gtest.h>

#include <vector>

namespace kalvora {
namespace {

std::vector<std::int64_t> Values(int count, std::initializer_list<std::pair<int, std::int64_t>> set)
{
    std::vector<std::int64_t> v(static_cast<std::size_t>(count), 0);
    for (const auto& [at, value] : set)
        v[static_cast<std::size_t>(at)] = value;
    return v;
}

PixelImage Draw(const GraphGeometry& g, const std::vector<std::int64_t>& values, GraphKind kind,
                float scale = 1.0f, bool blink = false)
{
    PixelImage image(g.width, g.height);
    DrawGraph(image, g, values, kind, scale, blink);
    return image;
}

TEST(GraphPicture, ABarAboveTheMaximumFillsItsColumnAndAZeroDrawsNone)
{
    const GraphGeometry g = GeometryOf(GraphPeriod::Day);
    const PixelImage image = Draw(g, Values(24, {{0, 7200}, {2, 1800}}), GraphKind::Bar);
    ASSERT_EQ(image.Width(), 208);
    ASSERT_EQ(image.Height(), 120);
    for (int y = 0; y < 120; ++y) {
        EXPECT_EQ(image.At(8, y), kGridColour) << y;
        EXPECT_EQ(image.At(16, y), kGridColour) << y;
        EXPECT_EQ(image.At(200, y), kGridColour) << y;
        for (int x = 9; x <= 15; ++x)
            EXPECT_EQ(image.At(x, y), kGraphBlue) << x << "," << y;
        for (int x = 17; x <= 23; ++x)
            EXPECT_EQ(image.At(x, y), kPictureBackground) << x << "," << y;
    }
    // Half the maximum: the top row is 60, one pixel inside the column on each side.
    EXPECT_EQ(image.At(25, 59), kPictureBackground);
    EXPECT_EQ(image.At(25, 60), kGraphBlue);
    EXPECT_EQ(image.At(31, 119), kGraphBlue);
    EXPECT_EQ(image.At(4, 0), kPictureBackground);
    EXPECT_EQ(image.At(207, 60), kPictureBackground);
}

TEST(GraphPicture, TheBlinkPhaseDrawsRed)
{
    const GraphGeometry g = GeometryOf(GraphPeriod::Year);
    const PixelImage image = Draw(g, Values(12, {{11, 1}}), GraphKind::Bar, 1.0f, true);
    // A year bar reaches the last row, 185, even for one second: spans x = 121 .. 129.
    EXPECT_EQ(image.At(121, 185), kGraphRed);
    EXPECT_EQ(image.At(129, 185), kGraphRed);
    EXPECT_EQ(image.At(130, 185), kGridColour);
    EXPECT_EQ(image.At(121, 184), kPictureBackground);
}

TEST(GraphPicture, TheLineStartsBelowThePictureAndStepsOnTheBarCentres)
{
    const GraphGeometry g = GeometryOf(GraphPeriod::Day);
    const PixelImage image = Draw(g, Values(24, {{0, 1800}}), GraphKind::Line);
    // From (4, 120), a row below the picture, to (12, 60): x = 4 + nearest(8t / 60).
    struct Pixel {
        int x, y;
    };
    for (const Pixel p : {Pixel{4, 119}, Pixel{4, 117}, Pixel{5, 116}, Pixel{5, 113}, Pixel{6, 105},
                          Pixel{8, 90}, Pixel{12, 60}, Pixel{13, 67}, Pixel{20, 119}})
        EXPECT_EQ(image.At(p.x, p.y), kGraphBlue) << p.x << "," << p.y;
    EXPECT_EQ(image.At(5, 117), kPictureBackground);
    EXPECT_EQ(image.At(4, 116), kPictureBackground);
    // Zeros run along row 120, outside; the grid shows where no line passes.
    EXPECT_EQ(image.At(104, 119), kGridColour);
    EXPECT_EQ(image.At(203, 119), kPictureBackground);
}

TEST(GraphPicture, AThirtyDayMonthHasThirtyOneGridLinesAndClosesAt252)
{
    const GraphGeometry g = GeometryOf(GraphPeriod::Month, 30);
    const PixelImage image = Draw(g, Values(30, {{29, 86400}}), GraphKind::Line);
    for (int i = 0; i <= 30; ++i)
        EXPECT_EQ(image.At(8 + 8 * i, 30), kGridColour) << i;
    EXPECT_EQ(image.At(256, 30), kPictureBackground);
    // The last point (244, 0), then the closing line to (252, 144): x = 244 + nearest(8t/144),
    // halves going right (t = 9, 27).
    struct Pixel {
        int x, y;
    };
    for (const Pixel p :
         {Pixel{244, 0}, Pixel{245, 9}, Pixel{246, 27}, Pixel{248, 72}, Pixel{252, 143}})
        EXPECT_EQ(image.At(p.x, p.y), kGraphBlue) << p.x << "," << p.y;
    EXPECT_EQ(image.At(246, 9), kPictureBackground);
    EXPECT_EQ(image.At(245, 27), kPictureBackground);

    const PixelImage bars = Draw(g, Values(30, {{0, 200000}}), GraphKind::Bar);
    EXPECT_EQ(bars.At(9, 0), kGraphBlue);
    EXPECT_EQ(bars.At(15, 143), kGraphBlue);
}

TEST(GraphPicture, AScaleOfZeroLeavesThePictureAsItWas)
{
    const GraphGeometry g = GeometryOf(GraphPeriod::Day);
    PixelImage image = Draw(g, Values(24, {{3, 3600}}), GraphKind::Bar);
    const PixelImage before = image;
    DrawGraph(image, g, Values(24, {}), GraphKind::Line, 0.0f, true);
    EXPECT_EQ(image, before);
}

TEST(GraphPicture, TheNoticeBoxSitsCentredWithItsShadow)
{
    PixelImage image(208, 120);
    const NoticeBox box = DrawCanNotCompute(image, 90, 13);
    EXPECT_EQ(box.textX, 59);
    EXPECT_EQ(box.textY, 53);
    EXPECT_EQ(image.At(49, 51), kPictureForeground);  // frame corner
    EXPECT_EQ(image.At(158, 67), kPictureForeground); // frame corner
    EXPECT_EQ(image.At(164, 73), kPictureForeground); // shadow corner
    EXPECT_EQ(image.At(165, 73), kPictureBackground);
    EXPECT_EQ(image.At(55, 68), kPictureForeground);  // shadow below the panel
    EXPECT_EQ(image.At(160, 60), kPictureForeground); // shadow right of the panel
    EXPECT_EQ(image.At(100, 60), kPictureBackground); // inside the panel
    EXPECT_EQ(image.At(54, 72), kPictureBackground);
}

TEST(GraphScale, RowsRoundHalfToEvenAndNeverWrap)
{
    const GraphGeometry day = GeometryOf(GraphPeriod::Day);
    EXPECT_EQ(ScaleY(day, 15, 1.0f), 120); // 119.5
    EXPECT_EQ(ScaleY(day, 45, 1.0f), 118); // 118.5
    EXPECT_EQ(ScaleY(day, 3600, 1.0f), 0);
    EXPECT_EQ(ScaleY(day, 1 << 30, 0.0001f), 0);
    EXPECT_EQ(ScaleY(day, -32768, 0.0001f), 1000000);
    const GraphGeometry year = GeometryOf(GraphPeriod::Year);
    EXPECT_EQ(ScaleY(year, kYearStandardMax / 2, 1.0f), 93);
}

TEST(GraphScale, ColumnAtTheClickedX)
{
    struct Case {
        GraphPeriod period;
        int days;
        double x;
        MouseButton button;
        ColumnAction action;
        int column;
    };
    using enum MouseButton;
    using A = ColumnAction;
    const Case cases[] = {
        {GraphPeriod::Day, 31, 7, Left, A::None, 0},
        {GraphPeriod::Day, 31, 8, Left, A::Select, 0},
        {GraphPeriod::Day, 31, 199.4, Left, A::Select, 23},
        {GraphPeriod::Day, 31, 199.6, Left, A::None, 0},
        {GraphPeriod::Day, 31, 20, Middle, A::SetMaxAndMenu, 1},
        {GraphPeriod::Day, 31, 20, Right, A::SetMaxAndMenu, 1},
        {GraphPeriod::Day, 31, -3, Right, A::None, 0},
        {GraphPeriod::Month, 30, 7, Left, A::None, 0},
        {GraphPeriod::Month, 30, 8, Left, A::Select, 1},
        {GraphPeriod::Month, 30, 247, Right, A::SetMaxAndMenu, 30},
        {GraphPeriod::Month, 30, 248, Left, A::None, 0},
        {GraphPeriod::Month, 30, 100, Middle, A::None, 0},
        {GraphPeriod::Year, 31, 9, Left, A::None, 0},
        {GraphPeriod::Year, 31, 10, Left, A::Select, 1},
        {GraphPeriod::Year, 31, 129, Right, A::SetMaxAndMenu, 12},
        {GraphPeriod::Year, 31, 130, Left, A::None, 0},
        {GraphPeriod::Year, 31, 50, Middle, A::None, 0},
    };
    for (const Case& c : cases) {
        const ColumnHit hit = ColumnAt(GeometryOf(c.period, c.days), c.x, c.button);
        EXPECT_EQ(hit.action, c.action) << c.x;
        if (c.action != A::None) {
            EXPECT_EQ(hit.column, c.column) << c.x;
        }
    }
}

} // namespace
} // namespace kalvora
