#include "stats/SetupOptions.h"

#include "base/AsciiText.h"
#include "base/DurationFormat.h"
#include "stats/NumberBoxText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kalvora {
namespace {

constexpr std::int32_t kStandardMax[3] = {3600, 86400, 2678400};

std::string HundredthsText(int value)
{
    const int whole = value / 100;
    const int part = value % 100;
    return std::to_string(whole) + (part < 10 ? ".0" : ".") + std::to_string(part);
}

std::string Bounded(std::string_view what, std::int64_t bound)
{
    return std::string(what) + std::to_string(bound) + " です。";
}

} // namespace

OverLapEdit EditOverLapTime(std::string_view text)
{
    OverLapEdit edit;
    const double value = BoxValue(text);
    constexpr std::int64_t kMin = std::numeric_limits<std::int16_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int16_t>::max();
    if (value > static_cast<double>(kMax)) {
        edit.message = Bounded("最大値は ", kMax);
        edit.text = std::to_string(kMax);
    } else if (value < static_cast<double>(kMin)) {
        edit.message = Bounded("最小値は ", kMin);
        edit.text = std::to_string(kMin);
    } else if (text == "-") {
        edit.text = "-";
    } else {
        edit.text = GeneralNumberText(value);
    }
    edit.value = static_cast<std::int16_t>(RoundedInto(value, kMin, kMax));
    return edit;
}

CloseTimeEdit EditCloseTime(std::string_view text)
{
    CloseTimeEdit edit;
    edit.tenths = static_cast<int>(TruncatedInto(BoxValue(text), kCloseTimeMin, kCloseTimeMax));
    edit.text = std::to_string(edit.tenths);
    return edit;
}

int CloseTimeTenths(float closeMsgTime)
{
    return static_cast<int>(
        RoundedInto(static_cast<double>(closeMsgTime) * 10.0, kCloseTimeMin, kCloseTimeMax));
}

std::string InfoFormatPreview(std::string_view format)
{
    Duration sample;
    sample.Days = 1;
    sample.Hours = 12;
    sample.Minutes = 32;
    sample.Seconds = 5;
    return FormatDuration(sample, format);
}

void GraphMaxEditor::Select(int graph)
{
    m_graph = std::clamp(graph, 0, 2);
    m_standard = kStandardMax[m_graph];
    const double stored = m_graph == 0   ? m_working.DayGraphMax
                          : m_graph == 1 ? m_working.MonthGraphMax
                                         : m_working.YearGraphMax;
    SetScroll(static_cast<int>(TruncatedInto(stored / m_standard * 10000.0, 0, kScrollMax)),
              Source::None);
}

void GraphMaxEditor::Scroll(int value)
{
    SetScroll(value, Source::None);
}

void GraphMaxEditor::SetScroll(int value, Source source)
{
    m_scroll = std::clamp(value, 0, kScrollMax);
    const std::int64_t maximum = std::int64_t{m_standard} * m_scroll / 10000;
    if (source != Source::Seconds)
        m_seconds = std::to_string(maximum);
    if (source != Source::Percent)
        m_percent = HundredthsText(m_scroll);
    // 1.5 × the largest standard fits 32 bits, 1.5 × 3600 fits 16.
    if (m_graph == 0)
        m_working.DayGraphMax = static_cast<std::int16_t>(maximum);
    else if (m_graph == 1)
        m_working.MonthGraphMax = static_cast<std::int32_t>(maximum);
    else
        m_working.YearGraphMax = static_cast<std::int32_t>(maximum);
}

std::optional<std::string> GraphMaxEditor::TypeSeconds(std::string_view text)
{
    std::optional<std::string> message;
    const std::int64_t bound = std::int64_t{m_standard} * 3 / 2;
    std::int64_t t = RoundedInto(BoxValue(text), std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max());
    m_seconds = std::string(text);
    if (t > bound) {
        t = bound;
        m_seconds = std::to_string(bound);
        message = Bounded("最大値は ", bound);
    } else if (t < 0) {
        t = 0;
        m_seconds = "0";
    }
    SetScroll(static_cast<int>(static_cast<double>(t) / m_standard * 10000.0), Source::Seconds);
    return message;
}

void GraphMaxEditor::TypePercent(std::string_view text)
{
    double p = BoxValue(text);
    m_percent = std::string(text);
    if (p > 150.0) {
        p = 150.0;
        m_percent = "150";
    } else if (p < 0.0 || std::isnan(p)) {
        p = 0.0;
        m_percent = "0";
    }
    SetScroll(static_cast<int>(RoundedInto(p * 100.0, 0, kScrollMax)), Source::Percent);
}

SetupChoices ChoicesOf(const SystemRecord& record)
{
    SetupChoices choices;
    choices.showSysInfo = record.ShowSysInfo;
    choices.closeMsg = record.CloseMSG;
    choices.closeTenths = CloseTimeTenths(record.CloseMSGTime);
    choices.infoFormat = record.InfoFormat;
    choices.fileBackup = record.FileBackup;
    choices.checkFreeSpace = record.CheckFreeSpace;
    choices.timer = record.Timer;
    choices.lockPause = record.PauseWhileLocked;
    choices.msg = record.MSG;
    choices.msgAi = record.MSGAI;
    return choices;
}

SystemRecord AppliedSetup(const SystemRecord& current, const SystemRecord& working,
                          const SetupChoices& choices)
{
    SystemRecord record = current;
    record.DayGraphMax = working.DayGraphMax;
    record.MonthGraphMax = working.MonthGraphMax;
    record.YearGraphMax = working.YearGraphMax;
    record.OverLapTime = working.OverLapTime;
    record.MSG = choices.msg;
    record.MSGAI = choices.msgAi;
    record.Timer = choices.timer;
    record.PauseWhileLocked = choices.lockPause;
    record.CheckFreeSpace = choices.checkFreeSpace;
    record.ShowSysInfo = choices.showSysInfo;
    record.FileBackup = choices.fileBackup;
    record.CloseMSG = choices.closeMsg;
    record.CloseMSGTime =
        static_cast<float>(std::clamp(choices.closeTenths, kCloseTimeMin, kCloseTimeMax)) / 10.0F;
    record.InfoFormat = TrimSpaces(choices.infoFormat);
    return record;
}

} // namespace kalvora
