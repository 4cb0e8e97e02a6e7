#include "ctl/Commands.h"
#include "ctl/Csv.h"
#include "ctl/NamedFile.h"
#include "ctl/PngFile.h"
#include "ctl/ReportOptions.h"

#include "base/Calendar.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/UserName.h"
#include "stats/Aggregation.h"
#include "stats/AxisLink.h"
#include "stats/GraphPicture.h"
#include "storage/RecordFile.h"
#include "storage/RegistryRecords.h"
#include "storage/SqliteSettingsStore.h"
#include "storage/UserFiles.h"

#include <cstdio>
#include <map>
#include <optional>
#include <sstream>

namespace kalvora::ctl {
namespace {

struct Options : ReportOptions {
    std::optional<std::string> file;
};

class KeptFailure final : public RecordFailureSink {
public:
    void RecordFailed(const RecordFailure& failure) override { last = failure; }
    std::optional<RecordFailure> last;
};

// The date options, the rest; an error text when something does not parse.
std::optional<std::string> Parse(Context& ctx, bool graph, Options& o)
{
    if (ctx.args.empty())
        return "day, month か year を指定してください";
    if (auto wrong = TakePeriod(ctx.args[0], o))
        return wrong;
    for (std::size_t i = 1; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        if (i + 1 >= ctx.args.size())
            return "値がありません: " + a;
        const std::string& v = ctx.args[++i];
        if (auto read = TakeReportOption(a, v, graph, o)) {
            if (!read->empty())
                return read;
        } else if (a == "--file") {
            o.file = InProgramFolder(ctx, v);
        } else {
            return "不明なオプションです: " + a;
        }
    }
    if (graph && o.out.empty())
        return "--out FILE.png を指定してください";
    return std::nullopt;
}

// The logged-on user's record in Users.sys, which decides the unit; a user not yet registered
// measures personally.
UserRecord LoggedOnUser(const std::string& home)
{
    Locations plain(home);
    UserFiles users(PosixFiles(), plain);
    const std::string name = SystemUserName().UserName();
    auto found = users.GetUser(name);
    UserRecord user = found ? *found : UserRecord{};
    if (user.Name.empty())
        user.Name = name;
    return user;
}

std::int64_t StoredMax(const std::string& home, const UserRecord& user, GraphPeriod period)
{
    const std::string path = home + "Registry.db";
    auto store = SqliteSettingsStore::OpenReadOnly(path);
    if (store) {
        Locations locations(home, user);
        RegistryRecords registry(**store, locations);
        std::vector<Error> bad;
        if (auto system = registry.ReadSystem(user.Name, &bad); system && bad.empty()) {
            if (period == GraphPeriod::Day)
                return system->DayGraphMax;
            if (period == GraphPeriod::Month)
                return system->MonthGraphMax;
            return system->YearGraphMax;
        }
    }
    return StandardMaxOf(period);
}

std::string Share2(std::int64_t part, std::int64_t whole)
{
    return FormatFixed2(Share(part, whole));
}

struct Gathered {
    std::vector<DayRecord> records;
    DayRecord day;
    MonthTable month;
    YearTable year;
    std::int32_t days = 0;
};

void PrintDay(Context& ctx, const Options& o, const DayRecord& r)
{
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", o.year, o.month, o.day);
    if (o.format == "csv") {
        WriteCsvRow(ctx.out, {"hour", "seconds", "share"});
        for (int h = 0; h < 24; ++h) {
            const std::int16_t seconds = r.Hour[static_cast<std::size_t>(h)];
            WriteCsvRow(ctx.out,
                        {std::to_string(h), std::to_string(seconds), Share2(seconds, r.Time)});
        }
    } else if (o.format == "json") {
        ctx.out << "{\"kind\":\"day\",\"date\":\"" << date << "\",\"seconds\":" << r.Time
                << ",\"starts\":" << r.Times << ",\"hours\":[";
        for (int h = 0; h < 24; ++h)
            ctx.out << (h ? "," : "") << r.Hour[static_cast<std::size_t>(h)];
        ctx.out << "]}\n";
    } else {
        ctx.out << "日別データ " << date << "\n時  秒数  占有率(%)\n";
        for (int h = 0; h < 24; ++h) {
            char line[64];
            std::snprintf(line, sizeof line, "%02d %6d %8s\n", h,
                          r.Hour[static_cast<std::size_t>(h)],
                          Share2(r.Hour[static_cast<std::size_t>(h)], r.Time).c_str());
            ctx.out << line;
        }
        ctx.out << "累計 " << r.Time << " 秒  起動 " << r.Times << " 回\n";
    }
}

template <typename Slot>
void PrintTable(Context& ctx, const Options& o, const char* kind, const std::string& key,
                const std::vector<Slot>& rows, StatTotal total, std::int32_t records)
{
    if (o.format == "csv") {
        WriteCsvRow(ctx.out, {o.period == GraphPeriod::Month ? "day" : "month", "seconds", "starts",
                              "share"});
        for (std::size_t i = 0; i < rows.size(); ++i)
            WriteCsvRow(ctx.out, {std::to_string(i + 1), std::to_string(rows[i].Time),
                                  std::to_string(rows[i].Times), Share2(rows[i].Time, total.Time)});
    } else if (o.format == "json") {
        const char* item = o.period == GraphPeriod::Month ? "day" : "month";
        ctx.out << "{\"kind\":\"" << kind << "\",\"" << kind << "\":" << key
                << ",\"seconds\":" << total.Time << ",\"starts\":" << total.Times
                << ",\"records\":" << records << ",\"" << item << "s\":[";
        for (std::size_t i = 0; i < rows.size(); ++i)
            ctx.out << (i ? "," : "") << "{\"" << item << "\":" << i + 1
                    << ",\"seconds\":" << rows[i].Time << ",\"starts\":" << rows[i].Times
                    << ",\"share\":" << Share2(rows[i].Time, total.Time) << "}";
        ctx.out << "]}\n";
    } else {
        const bool month = o.period == GraphPeriod::Month;
        ctx.out << (month ? "月別データ " : "年別データ ") << (month ? key.substr(1, 7) : key)
                << "\n"
                << (month ? "日" : "月") << "  秒数  起動  占有率(%)\n";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            char line[80];
            std::snprintf(line, sizeof line, "%02zu %9lld %5lld %8s\n", i + 1,
                          static_cast<long long>(rows[i].Time),
                          static_cast<long long>(rows[i].Times),
                          Share2(rows[i].Time, total.Time).c_str());
            ctx.out << line;
        }
        ctx.out << "累計 " << total.Time << " 秒  起動 " << total.Times << " 回  記録 " << records
                << " 日\n";
    }
}

int Run(Context& ctx, bool graph)
{
    Options o;
    if (auto bad = Parse(ctx, graph, o))
        return UsageError(ctx, *bad);
    if (o.file) {
        if (auto named = OpenNamedFile(*o.file, kDayRecordSize); !named)
            return Failure(ctx, named.error());
    }
    const UserRecord user = LoggedOnUser(ctx.home);
    Locations locations(ctx.home, user);
    KeptFailure failure;
    RecordFile file(PosixFiles(), locations, failure);
    auto all = file.ReadAllRecords(MeasureKind::CurrentUnit, o.file);
    if (!all)
        return Failure(ctx, all.error().path + ": " + all.error().error.description);
    const std::vector<DayRecord>& records = *all;

    // The same gatherings and drawing as the windows; no live record is laid over.
    const DayRecord day = FindDayRecord(records, o.year, o.month, o.day);
    const MonthTable month = GatherMonth(records, o.year, o.month, std::nullopt);
    const YearTable year = GatherYear(records, o.year, std::nullopt);
    const std::int32_t days = DaysInMonth(o.year, o.month);

    if (!graph) {
        if (o.period == GraphPeriod::Day) {
            PrintDay(ctx, o, day);
        } else if (o.period == GraphPeriod::Month) {
            char key[16];
            std::snprintf(key, sizeof key, "\"%04d-%02d\"", o.year, o.month);
            std::vector<StatSlot> rows(month.Days.begin(), month.Days.begin() + days);
            PrintTable(ctx, o, "month", key, rows, MonthTotal(month), month.Matching);
        } else {
            std::vector<StatTotal> rows;
            for (std::int32_t m = 1; m <= 12; ++m)
                rows.push_back(MonthOfYearTotal(year, m));
            PrintTable(ctx, o, "year", std::to_string(o.year), rows, YearTotal(year),
                       year.Matching);
        }
        return 0;
    }

    const GraphGeometry g = GeometryOf(o.period, days);
    const std::int64_t max = o.max ? *o.max : StoredMax(ctx.home, user, o.period);
    // The window's opening: the scale from the stored maximum, then the box takes it.
    AxisLink link(g.standardMax, {});
    link.SetGraphScale(static_cast<float>(max) / static_cast<float>(g.standardMax));
    link.MaxTextChanged(std::to_string(max));
    if (link.GraphScale() == 0.0f)
        return Failure(ctx, "最大値が 0 のグラフは描けません (Can not compute)");
    const std::vector<std::int64_t> values = o.period == GraphPeriod::Day ? DayValues(day)
                                             : o.period == GraphPeriod::Month
                                                 ? MonthValues(month, days)
                                                 : YearValues(year);
    if (auto written = WriteGraphPng(o.out, g, values, o.kind, link.GraphScale(), o.scale);
        !written)
        return Failure(ctx, o.out + ": " + written.error().description);
    return 0;
}

} // namespace

int RunReport(Context& ctx)
{
    return Run(ctx, false);
}
int RunGraph(Context& ctx)
{
    return Run(ctx, true);
}

} // namespace kalvora::ctl
