#include "stats/AxisLink.h"

#include "stats/Aggregation.h"

#include <algorithm>
#include <cmath>

namespace kalvora {

double LeadingNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    double value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + (text[i] - '0');
    if (i < text.size() && text[i] == '.') {
        double unit = 0.1;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, unit /= 10)
            value += (text[i] - '0') * unit;
    }
    return std::isfinite(value) ? value : 0.0;
}

bool IsNumberBoxKey(char32_t key)
{
    return (key >= U'0' && key <= U'9') || key == U'\b';
}

AxisLink::AxisLink(std::int32_t standardMax, Hooks hooks)
    : m_standardMax(standardMax), m_hooks(std::move(hooks)), m_maxText(std::to_string(standardMax))
{
}

std::int64_t AxisLink::MaxSeconds() const
{
    return static_cast<std::int64_t>(std::nearbyint(LeadingNumber(m_maxText)));
}

void AxisLink::MaxTextChanged(std::string_view text)
{
    if (m_guard != Idle)
        return;
    m_guard = Seconds;
    // Clamped while wide, then narrowed: ten digits must not wrap.
    const double limit = 1.5 * m_standardMax;
    const double v = std::nearbyint(std::clamp(LeadingNumber(text), 0.0, limit));
    m_maxText = std::to_string(static_cast<std::int64_t>(v));
    MoveScroll(static_cast<int>(std::trunc(v / m_standardMax * kScrollStandard)));
    m_guard = Idle;
}

void AxisLink::PercentTextChanged(std::string_view text)
{
    if (m_guard != Idle)
        return;
    m_guard = Percent;
    const double p = std::nearbyint(std::clamp(LeadingNumber(text), 0.0, 150.0));
    m_percentText = FormatFixed2(p);
    MoveScroll(static_cast<int>(p) * 100);
    m_guard = Idle;
}

void AxisLink::MoveScroll(int value)
{
    // A scroll bar set to the value it has reports no change.
    if (value == m_scroll)
        return;
    ScrollChanged(value);
}

void AxisLink::ScrollChanged(int value)
{
    m_scroll = std::clamp(value, 0, kScrollMax);
    m_graphScale = static_cast<float>(m_scroll) / static_cast<float>(kScrollStandard);
    if (m_scroll == 0 && m_hooks.notice)
        m_hooks.notice();
    if (m_hooks.redraw)
        m_hooks.redraw();
    if (m_guard == Idle)
        m_guard = Scroll;
    if (m_guard == Scroll || m_guard == Percent)
        m_maxText = std::to_string(static_cast<std::int64_t>(
            std::trunc(static_cast<double>(m_graphScale) * m_standardMax)));
    if (m_guard == Scroll || m_guard == Seconds)
        m_percentText = FormatFixed2(m_scroll / 100.0);
    if (m_guard == Scroll)
        m_guard = Idle;
}

} // namespace kalvora
