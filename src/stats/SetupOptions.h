#pragma once

#include "storage/SystemRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kalvora {

// A box's text after a change: the text it is to show and what the user is told, if anything.
struct BoxEdit {
    std::string text;
    std::optional<std::string> message;
};

// 超過計測開始時間: read wide, held at the 16-bit bounds with a message, then rewritten in its
// plain number form. A lone "-" stays, so that a negative value can be typed.
struct OverLapEdit : BoxEdit {
    std::int16_t value = 0;
};
OverLapEdit EditOverLapTime(std::string_view text);

// The message close time in tenths of a second, 1 .. 60.
inline constexpr int kCloseTimeMin = 1;
inline constexpr int kCloseTimeMax = 60;
struct CloseTimeEdit {
    std::string text;
    int tenths = kCloseTimeMin;
};
CloseTimeEdit EditCloseTime(std::string_view text);
// The scroll value of a stored CloseMSGTime; one outside the bar's range is shown at its end.
int CloseTimeTenths(float closeMsgTime);

// What the info format gives for the sample duration 1 day 12:32:05.
std::string InfoFormatPreview(std::string_view format);

// The graph maxima of the dialog: one scroll value in ten-thousandths of the selected graph's
// standard maximum, shown as seconds and as a percentage. The stored maximum always comes from
// the scroll value, so it is quantised to a multiple of the standard / 10000.
class GraphMaxEditor {
public:
    static constexpr int kScrollMax = 15000;
    static constexpr int kSmallStep = 10;
    static constexpr int kLargeStep = 100;

    explicit GraphMaxEditor(SystemRecord& working) : m_working(working) {}

    // 0 day, 1 month, 2 year. Shows the working copy's maximum of that graph.
    void Select(int graph);
    // The scroll bar moved.
    void Scroll(int value);
    // Typed into the seconds box; a message when the value was beyond the bound.
    std::optional<std::string> TypeSeconds(std::string_view text);
    void TypePercent(std::string_view text);

    int Graph() const { return m_graph; }
    std::int32_t StandardMax() const { return m_standard; }
    int ScrollValue() const { return m_scroll; }
    const std::string& SecondsText() const { return m_seconds; }
    const std::string& PercentText() const { return m_percent; }

private:
    enum class Source { None, Seconds, Percent };
    void SetScroll(int value, Source source);

    SystemRecord& m_working;
    int m_graph = 0;
    std::int32_t m_standard = 3600;
    int m_scroll = 0;
    std::string m_seconds;
    std::string m_percent;
};

// The check boxes and texts of the dialog that O K copies back.
struct SetupChoices {
    bool showSysInfo = false;
    bool closeMsg = false;
    int closeTenths = kCloseTimeMin;
    std::string infoFormat;
    bool fileBackup = false;
    bool checkFreeSpace = false;
    bool timer = false;
    bool lockPause = false;
    bool msg = false;
    bool msgAi = false;
};
SetupChoices ChoicesOf(const SystemRecord& record);

// The record O K stores: the current one with the edited options of the working copy and the
// choices; every other field (the totals the tick keeps counting) stays as it is now.
SystemRecord AppliedSetup(const SystemRecord& current, const SystemRecord& working,
                          const SetupChoices& choices);

} // namespace kalvora
