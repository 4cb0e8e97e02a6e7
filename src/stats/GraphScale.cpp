#include "stats/GraphScale.h"

#include <algorithm>
#include <cmath>

namespace kalvora {

std::int32_t StandardMaxOf(GraphPeriod period)
{
    switch (period) {
    case GraphPeriod::Day: return kDayStandardMax;
    case GraphPeriod::Month: return kMonthStandardMax;
    case GraphPeriod::Year: return kYearStandardMax;
    }
    return kDayStandardMax;
}

GraphGeometry GeometryOf(GraphPeriod period, int days)
{
    switch (period) {
    case GraphPeriod::Day: return {period, 208, 120, 8, 8, 24, 24, 4, 120, kDayStandardMax};
    case GraphPeriod::Month: return {period, 264, 144, 8, 8, days, days, 4, 143, kMonthStandardMax};
    case GraphPeriod::Year: return {period, 140, 186, 10, 10, 12, 12, 5, 185, kYearStandardMax};
    }
    return {};
}

int ScaleY(const GraphGeometry& g, std::int64_t seconds, float graphScale)
{
    double y = 0;
    if (g.period == GraphPeriod::Day) {
        const float h = static_cast<float>(g.height);
        y = h - h * static_cast<float>(seconds) / (static_cast<float>(g.standardMax) * graphScale);
    } else {
        const double h = g.height;
        y = h - h * static_cast<double>(seconds) /
                    (static_cast<double>(g.standardMax) * static_cast<double>(graphScale));
    }
    // Clamped before it becomes an integer: far below the picture is as good as any row there.
    if (!(y > 0))
        return 0;
    y = std::min(y, 1.0e6);
    return static_cast<int>(std::nearbyint(y));
}

ColumnHit ColumnAt(const GraphGeometry& g, double x, MouseButton button)
{
    const double clamped = std::clamp(x, -1.0e6, 1.0e6);
    const auto px = static_cast<std::int32_t>(std::nearbyint(clamped));
    // Integer division truncates towards zero, as the original's did.
    const int column = px / g.step - (g.period == GraphPeriod::Day ? 1 : 0);
    const int first = g.period == GraphPeriod::Day ? 0 : 1;
    const int last = g.period == GraphPeriod::Day ? 23 : g.columns;
    if (column < first || column > last)
        return {};
    if (button == MouseButton::Left)
        return {ColumnAction::Select, column};
    if (button == MouseButton::Right || g.period == GraphPeriod::Day)
        return {ColumnAction::SetMaxAndMenu, column};
    return {};
}

} // namespace kalvora
