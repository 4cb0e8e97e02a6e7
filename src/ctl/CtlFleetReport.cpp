#include "ctl/Commands.h"
#include "ctl/Csv.h"
#include "ctl/CtlStore.h"
#include "ctl/FleetSchema.h"
#include "ctl/PngFile.h"
#include "ctl/Pq.h"
#include "ctl/ReportOptions.h"

#include "base/Calendar.h"
#include "platform/Clock.h"
#include "stats/Aggregation.h"
#include "stats/AxisLink.h"
#include "stats/GraphPicture.h"
#include "stats/GraphScale.h"

#include <cstdio>
#include <map>

namespace kalvora::ctl {
namespace {

struct Options : ReportOptions {
    std::string by; // "", machine, user, unit
    std::vector<std::string> machines, users;
    std::optional<std::string> conninfo;
};

std::optional<std::string> Parse(const std::vector<std::string>& args, bool graph, Options& o)
{
    if (args.size() < 2)
        return "day, month か year を指定してください";
    if (auto wrong = TakePeriod(args[1], o))
        return wrong;
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (i + 1 >= args.size())
            return "値がありません: " + a;
        if (a == "--machine" || a == "--user") {
            // NAME...: every word up to the next option.
            auto& names = a == "--machine" ? o.machines : o.users;
            while (i + 1 < args.size() && !args[i + 1].starts_with("--"))
                names.push_back(args[++i]);
            if (names.empty())
                return "値がありません: " + a;
            continue;
        }
        const std::string& v = args[++i];
        if (auto read = TakeReportOption(a, v, graph, o)) {
            if (!read->empty())
                return read;
        } else if (a == "--by" && !graph) {
            if (v != "machine" && v != "user" && v != "unit")
                return "--by は machine, user か unit です: " + v;
            o.by = v;
        } else if (a == "--conninfo") {
            o.conninfo = v;
        } else {
            return "不明なオプションです: " + a;
        }
    }
    if (graph && o.out.empty())
        return "--out FILE.png を指定してください";
    return std::nullopt;
}

// A text[] parameter: every element quoted, so no name is read as syntax.
pq::Param ArrayParam(const std::vector<std::string>& names)
{
    if (names.empty())
        return std::nullopt;
    std::string text = "{";
    for (const std::string& n : names) {
        text += text.size() > 1 ? ",\"" : "\"";
        for (const char c : n) {
            if (c == '"' || c == '\\')
                text += '\\';
            text += c;
        }
        text += '"';
    }
    return text + "}";
}

struct Row {
    std::string key;
    std::int64_t slot = 0; // hour, day or month
    std::int64_t seconds = 0, starts = 0;
};

// The sums over the fleet: per slot of the period, or per key of --by. A day recorded twice
// in one file (before a merge) counts with its first record, as the day window shows it.
pq::PqResult<std::vector<Row>> Query(pq::Connection& conn, const Options& o)
{
    const std::map<std::string, std::string> keys = {{"", "''"},
                                                     {"machine", "m.name"},
                                                     {"user", "d.user_name"},
                                                     {"unit", "d.unit_kind || ':' || d.unit_name"}};
    const std::string key = keys.at(o.by);
    std::string where = " FROM kalvora.days d JOIN kalvora.machines m USING (machine_id) "
                        "WHERE d.seq = 0 AND d.year = $1 AND ($4::text[] IS NULL OR "
                        "m.name = ANY ($4::text[])) AND ($5::text[] IS NULL OR d.user_name = "
                        "ANY ($5::text[]))";
    std::vector<pq::Param> params = {std::to_string(o.year), std::to_string(o.month),
                                     std::to_string(o.day), ArrayParam(o.machines),
                                     ArrayParam(o.users)};
    if (o.period != GraphPeriod::Year)
        where += " AND d.month = $2::smallint";
    else
        where += " AND $2::text IS NOT NULL";
    if (o.period == GraphPeriod::Day)
        where += " AND d.day = $3::smallint";
    else
        where += " AND $3::text IS NOT NULL";
    std::string sql;
    if (!o.by.empty()) {
        sql = "SELECT " + key + ", 0, sum(d.seconds), sum(d.starts)" + where +
              " GROUP BY 1 ORDER BY 1";
    } else if (o.period == GraphPeriod::Day) {
        sql = "SELECT '', h.hour, sum(h.seconds), 0" + where.substr(0, where.find(" WHERE")) +
              " CROSS JOIN LATERAL unnest(ARRAY[d.h00, d.h01, d.h02, d.h03, d.h04, d.h05, "
              "d.h06, d.h07, d.h08, d.h09, d.h10, d.h11, d.h12, d.h13, d.h14, d.h15, d.h16, "
              "d.h17, d.h18, d.h19, d.h20, d.h21, d.h22, d.h23]) WITH ORDINALITY "
              "AS h(seconds, hour)" +
              where.substr(where.find(" WHERE")) + " GROUP BY 2 ORDER BY 2";
    } else {
        const char* slot = o.period == GraphPeriod::Month ? "d.day" : "d.month";
        sql = std::string("SELECT '', ") + slot + ", sum(d.seconds), sum(d.starts)" + where +
              " GROUP BY 2 ORDER BY 2";
    }
    auto rows = conn.Exec(sql, params);
    if (!rows)
        return std::unexpected(rows.error());
    std::vector<Row> result;
    for (int r = 0; r < rows->Count(); ++r) {
        auto slot = rows->Integer<std::int64_t>(r, 1);
        auto seconds = rows->Integer<std::int64_t>(r, 2);
        auto starts = rows->Integer<std::int64_t>(r, 3);
        for (const auto* read : {&slot, &seconds, &starts})
            if (!*read)
                return std::unexpected(read->error());
        result.push_back(Row{rows->Text(r, 0), *slot, *seconds, *starts});
    }
    return result;
}

std::string JsonText(const std::string& text)
{
    std::string json = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            json += std::string("\\") + c;
        else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            json += escaped;
        } else
            json += c;
    }
    return json + "\"";
}

std::string PeriodText(const Options& o)
{
    char text[16];
    if (o.period == GraphPeriod::Day)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", o.year, o.month, o.day);
    else if (o.period == GraphPeriod::Month)
        std::snprintf(text, sizeof text, "%04d-%02d", o.year, o.month);
    else
        std::snprintf(text, sizeof text, "%04d", o.year);
    return text;
}

// The slots of the period with zeros where nothing was recorded.
std::vector<Row> Slots(const Options& o, const std::vector<Row>& rows)
{
    const std::int64_t count = o.period == GraphPeriod::Day     ? 24
                               : o.period == GraphPeriod::Month ? DaysInMonth(o.year, o.month)
                                                                : 12;
    const std::int64_t first = 1;
    std::vector<Row> slots;
    for (std::int64_t s = first; s < first + count; ++s)
        slots.push_back(Row{"", s, 0, 0});
    for (const Row& r : rows)
        if (r.slot >= first && r.slot < first + count)
            slots[static_cast<std::size_t>(r.slot - first)] = r;
    return slots;
}

void Print(Context& ctx, const Options& o, const std::vector<Row>& rows)
{
    const char* kinds[] = {"day", "month", "year"};
    const std::string kind = kinds[static_cast<int>(o.period)];
    std::int64_t seconds = 0, starts = 0;
    for (const Row& r : rows) {
        seconds += r.seconds;
        starts += r.starts;
    }
    const bool byKey = !o.by.empty();
    // Hours are numbered 0..23 as in `kalvoctl report`; days and months from 1.
    auto slotName = [&](const Row& r) {
        return o.period == GraphPeriod::Day ? r.slot - 1 : r.slot;
    };
    const std::string item = byKey                            ? o.by
                             : o.period == GraphPeriod::Day   ? "hour"
                             : o.period == GraphPeriod::Month ? "day"
                                                              : "month";
    if (o.format == "csv") {
        // The hours of a day have no starts, as in `kalvoctl report day`.
        const bool hours = !byKey && o.period == GraphPeriod::Day;
        WriteCsvRow(ctx.out, hours ? std::vector<std::string>{item, "seconds", "share"}
                                   : std::vector<std::string>{item, "seconds", "starts", "share"});
        for (const Row& r : rows) {
            std::vector<std::string> fields = {byKey ? r.key : std::to_string(slotName(r)),
                                               std::to_string(r.seconds)};
            if (!hours)
                fields.push_back(std::to_string(r.starts));
            fields.push_back(FormatFixed2(Share(r.seconds, seconds)));
            WriteCsvRow(ctx.out, fields);
        }
        return;
    }
    if (o.format == "json") {
        ctx.out << "{\"kind\":\"" << kind << "\",\"" << kind << "\":\"" << PeriodText(o) << "\"";
        if (byKey)
            ctx.out << ",\"by\":\"" << o.by << "\"";
        ctx.out << ",\"seconds\":" << seconds << ",\"starts\":" << starts << ",\"" << item
                << "s\":[";
        for (std::size_t i = 0; i < rows.size(); ++i)
            ctx.out << (i ? "," : "") << "{\"" << item
                    << "\":" << (byKey ? JsonText(rows[i].key) : std::to_string(slotName(rows[i])))
                    << ",\"seconds\":" << rows[i].seconds << ",\"starts\":" << rows[i].starts
                    << ",\"share\":" << FormatFixed2(Share(rows[i].seconds, seconds)) << "}";
        ctx.out << "]}\n";
        return;
    }
    const char* titles[] = {"日別データ ", "月別データ ", "年別データ "};
    ctx.out << "全マシンの" << titles[static_cast<int>(o.period)] << PeriodText(o) << "\n";
    for (const Row& r : rows) {
        char line[64];
        std::snprintf(line, sizeof line, " %9lld %5lld %8s\n", static_cast<long long>(r.seconds),
                      static_cast<long long>(r.starts),
                      FormatFixed2(Share(r.seconds, seconds)).c_str());
        if (byKey)
            ctx.out << r.key << line;
        else
            ctx.out << (slotName(r) < 10 ? "0" : "") << slotName(r) << line;
    }
    ctx.out << "累計 " << seconds << " 秒  起動 " << starts << " 回\n";
}

int Run(Context& ctx, bool graph)
{
    Options o;
    if (auto bad = Parse(ctx.args, graph, o))
        return UsageError(ctx, *bad);
    if (!o.conninfo) {
        auto store = OpenStoreToRead(ctx);
        if (!store)
            return Failure(ctx, store.error().description);
        auto stored = (*store)->FindValue("Fleet", "Conninfo");
        if (!stored)
            return Failure(ctx, stored.error().description);
        if (!*stored || (*stored)->empty())
            return Failure(ctx, "サーバーに接続していません (--conninfo CONNINFO か kalvoctl "
                                "fleet connect)");
        o.conninfo = **stored;
    }
    if (auto checked = pq::CheckConninfo(*o.conninfo); !checked)
        return Failure(ctx, "CONNINFO を読めません: " + checked.error().message);
    auto conn = pq::Connection::Open(*o.conninfo);
    if (!conn)
        return Failure(ctx,
                       "サーバー " + *o.conninfo + " に接続できません: " + conn.error().message);
    // Every read goes through the reader role, whatever else the login may do.
    if (auto reader = conn->Exec(std::string("SET ROLE ") + kFleetReaderRole); !reader)
        return Failure(ctx,
                       std::string("ロール ") + kFleetReaderRole +
                           " になれません (管理者が GRANT " + kFleetReaderRole +
                           " TO ログインロール を実行してください): " + reader.error().message);
    if (auto schema = CheckFleetSchema(*conn); !schema)
        return Failure(ctx, schema.error());
    auto rows = Query(*conn, o);
    if (!rows)
        return Failure(ctx, "集計を読めません: " + rows.error().message);
    if (!graph) {
        Print(ctx, o, o.by.empty() ? Slots(o, *rows) : *rows);
        return 0;
    }
    std::vector<std::int64_t> values;
    for (const Row& r : Slots(o, *rows))
        values.push_back(r.seconds);
    const GraphGeometry g = GeometryOf(o.period, DaysInMonth(o.year, o.month));
    const std::int64_t max = o.max ? *o.max : StandardMaxOf(o.period);
    AxisLink link(g.standardMax, {});
    link.SetGraphScale(static_cast<float>(max) / static_cast<float>(g.standardMax));
    link.MaxTextChanged(std::to_string(max));
    if (link.GraphScale() == 0.0f)
        return Failure(ctx, "最大値が 0 のグラフは描けません (Can not compute)");
    if (auto written = WriteGraphPng(o.out, g, values, o.kind, link.GraphScale(), o.scale);
        !written)
        return Failure(ctx, o.out + ": " + written.error().description);
    return 0;
}

} // namespace

int RunFleetReport(Context& ctx, bool graph)
{
    return Run(ctx, graph);
}

} // namespace kalvora::ctl
