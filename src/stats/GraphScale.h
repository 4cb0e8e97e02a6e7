#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace kalvora {

enum class GraphPeriod { Day, Month, Year };
enum class GraphKind { Bar, Line };

// The pixel layout of one window's graph: picture size, column step, first grid x, last grid
// index, columns, line start x and bar bottom.
struct GraphGeometry {
    GraphPeriod period = GraphPeriod::Day;
    int width = 0;
    int height = 0;
    int step = 0;
    int x0 = 0;
    int lastGrid = 0;
    int columns = 0;
    int lineStart = 0;
    int barBottom = 0;
    std::int32_t standardMax = 0;
};

inline constexpr std::int32_t kDayStandardMax = 3600;
inline constexpr std::int32_t kMonthStandardMax = 86400;
inline constexpr std::int32_t kYearStandardMax = 2678400;

std::int32_t StandardMaxOf(GraphPeriod period);
// `days` is the month's length; the other periods ignore it.
GraphGeometry GeometryOf(GraphPeriod period, int days = 31);

// The pixel row of `seconds`: values above the maximum are cut at the top. The day graph
// computes in single precision, the others in double. `graphScale` must not be 0.
int ScaleY(const GraphGeometry& g, std::int64_t seconds, float graphScale);

enum class MouseButton { Left, Right, Middle };
enum class ColumnAction { None, Select, SetMaxAndMenu };

struct ColumnHit {
    ColumnAction action = ColumnAction::None;
    int column = 0; // hour 0..23, day 1..N, month 1..12
};

// What a mouse release at x does on the graph: a left click selects the column, a right click
// (and on the day graph any other button) takes its value for "最大値に設定" and opens the menu.
ColumnHit ColumnAt(const GraphGeometry& g, double x, MouseButton button);

} // namespace kalvora
