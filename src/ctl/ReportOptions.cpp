#include "ctl/ReportOptions.h"

#include "base/Calendar.h"
#include "platform/Clock.h"

#include <map>

namespace kalvora::ctl {
namespace {

bool Digits(const std::string& text, std::size_t from, std::size_t count)
{
    if (text.size() < from + count)
        return false;
    for (std::size_t i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

std::int32_t Number(const std::string& text, std::size_t from, std::size_t count)
{
    return static_cast<std::int32_t>(std::stol(text.substr(from, count)));
}

} // namespace

std::optional<std::string> TakePeriod(const std::string& word, ReportOptions& o)
{
    const std::map<std::string, GraphPeriod> periods = {
        {"day", GraphPeriod::Day}, {"month", GraphPeriod::Month}, {"year", GraphPeriod::Year}};
    const auto period = periods.find(word);
    if (period == periods.end())
        return "day, month か year を指定してください: " + word;
    o.period = period->second;
    const ClockMark now = SystemClock().Now();
    o.year = now.Year;
    o.month = now.Month;
    o.day = now.Day;
    return std::nullopt;
}

std::optional<std::string> TakeReportOption(const std::string& a, const std::string& v, bool graph,
                                            ReportOptions& o)
{
    if (a == "--date" && o.period == GraphPeriod::Day) {
        if (v.size() != 10 || !Digits(v, 0, 4) || v[4] != '-' || !Digits(v, 5, 2) || v[7] != '-' ||
            !Digits(v, 8, 2) || !IsValidDate(Number(v, 0, 4), Number(v, 5, 2), Number(v, 8, 2)))
            return "日付は YYYY-MM-DD で指定してください: " + v;
        o.year = Number(v, 0, 4);
        o.month = Number(v, 5, 2);
        o.day = Number(v, 8, 2);
    } else if (a == "--month" && o.period == GraphPeriod::Month) {
        if (v.size() != 7 || !Digits(v, 0, 4) || v[4] != '-' || !Digits(v, 5, 2) ||
            Number(v, 5, 2) < 1 || Number(v, 5, 2) > 12)
            return "月は YYYY-MM で指定してください: " + v;
        o.year = Number(v, 0, 4);
        o.month = Number(v, 5, 2);
    } else if (a == "--year" && o.period == GraphPeriod::Year) {
        if (v.size() != 4 || !Digits(v, 0, 4))
            return "年は YYYY で指定してください: " + v;
        o.year = Number(v, 0, 4);
    } else if (a == "--format" && !graph) {
        if (v != "text" && v != "csv" && v != "json")
            return "--format は text, csv か json です: " + v;
        o.format = v;
    } else if (a == "--kind" && graph) {
        if (v != "bar" && v != "line")
            return "--kind は bar か line です: " + v;
        o.kind = v == "bar" ? GraphKind::Bar : GraphKind::Line;
    } else if (a == "--max" && graph) {
        if (v.empty() || v.size() > 12 || !Digits(v, 0, v.size()))
            return "--max は秒数です: " + v;
        o.max = std::stoll(v);
    } else if (a == "--out" && graph) {
        o.out = v;
    } else if (a == "--scale" && graph) {
        if (v.empty() || v.size() > 2 || !Digits(v, 0, v.size()) || std::stoi(v) < 1 ||
            std::stoi(v) > 16)
            return "--scale は 1 から 16 の整数です: " + v;
        o.scale = std::stoi(v);
    } else {
        return std::nullopt;
    }
    return std::string();
}

} // namespace kalvora::ctl
