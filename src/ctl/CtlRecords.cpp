#include "ctl/Commands.h"
#include "ctl/Csv.h"
#include "ctl/NamedFile.h"
#include "storage/DayRecordCodec.h"

#include <cstdio>
#include <string>

namespace kalvora::ctl {
namespace {

std::vector<std::string> Header()
{
    std::vector<std::string> fields = {"No",     "Year",   "Month", "Day",  "Hour",
                                       "Minute", "Second", "Time",  "Times"};
    for (int h = 0; h < 24; ++h)
        fields.push_back((h < 10 ? "H0" : "H") + std::to_string(h));
    return fields;
}

std::vector<std::string> Row(std::size_t number, const DayRecord& r)
{
    std::vector<std::string> fields = {
        std::to_string(number),        std::to_string(r.Date.Year), std::to_string(r.Date.Month),
        std::to_string(r.Date.Day),    std::to_string(r.Date.Hour), std::to_string(r.Date.Minute),
        std::to_string(r.Date.Second), std::to_string(r.Time),      std::to_string(r.Times)};
    for (const std::int16_t seconds : r.Hour)
        fields.push_back(std::to_string(seconds));
    return fields;
}

} // namespace

int RunRecords(Context& ctx)
{
    if (ctx.args.size() != 1)
        return UsageError(ctx, "使い方: kalvoctl records FILE");
    const std::string path = InProgramFolder(ctx, ctx.args[0]);
    auto bytes = ReadNamedFile(path, kDayRecordSize);
    if (!bytes)
        return Failure(ctx, bytes.error());
    const std::string_view data = *bytes;
    const std::size_t count = data.size() / kDayRecordSize;
    WriteCsvRow(ctx.out, Header());
    for (std::size_t i = 0; i < count; ++i)
        WriteCsvRow(ctx.out,
                    Row(i + 1, UnpackDayRecord(data.substr(i * kDayRecordSize, kDayRecordSize))));
    return 0;
}

} // namespace kalvora::ctl
