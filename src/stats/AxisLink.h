#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kalvora {

// The Y maximum of a graph window as three linked controls: the scroll bar (0..15000 for
// 0..150 %), the seconds box and the percent box. Each input runs the whole chain of changes
// it causes; the window then shows MaxText, PercentText and Scroll. The guard keeps a box
// from being rewritten by the change it started.
class AxisLink {
public:
    static constexpr int kScrollMax = 15000;
    static constexpr int kScrollSmall = 100;
    static constexpr int kScrollLarge = 1000;
    static constexpr int kScrollStandard = 10000;

    enum Guard : std::int16_t { Idle = 0, Seconds = 1, Percent = 2, Scroll = 3 };

    struct Hooks {
        std::function<void()> notice; // the scale became 0
        std::function<void()> redraw;
    };

    AxisLink(std::int32_t standardMax, Hooks hooks);

    // At opening, before the stored maximum goes into the seconds box.
    void SetGraphScale(float scale) { m_graphScale = scale; }

    void MaxTextChanged(std::string_view text);
    void PercentTextChanged(std::string_view text);
    void ScrollChanged(int value);

    const std::string& MaxText() const { return m_maxText; }
    const std::string& PercentText() const { return m_percentText; }
    int ScrollValue() const { return m_scroll; }
    float GraphScale() const { return m_graphScale; }
    std::int16_t EditGuard() const { return m_guard; }
    std::int32_t StandardMax() const { return m_standardMax; }
    // The seconds box as a whole number, for the stored maximum.
    std::int64_t MaxSeconds() const;

private:
    void MoveScroll(int value);

    std::int32_t m_standardMax;
    Hooks m_hooks;
    float m_graphScale = 1.0f;
    int m_scroll = kScrollStandard;
    std::string m_maxText;
    std::string m_percentText = "100.00";
    std::int16_t m_guard = Idle;
};

// The leading number of a box's text, read wide (digits, one decimal point); 0 when none.
// A sign is not part of it: the boxes take only digits.
double LeadingNumber(std::string_view text);
// Key presses the number boxes accept: the digits and Backspace.
bool IsNumberBoxKey(char32_t key);

} // namespace kalvora
