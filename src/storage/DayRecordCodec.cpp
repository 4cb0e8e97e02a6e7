#include "storage/DayRecordCodec.h"

#include <cstdint>

namespace kalvora {
namespace {

// Bytes past the end of `in` read as zeros.
unsigned Byte(std::string_view in, std::size_t at)
{
    return at < in.size() ? static_cast<unsigned char>(in[at]) : 0U;
}

void Put16(std::string& out, std::size_t at, std::int16_t value)
{
    const auto u = static_cast<std::uint16_t>(value);
    out[at] = static_cast<char>(u & 0xFFU);
    out[at + 1] = static_cast<char>(u >> 8);
}

void Put32(std::string& out, std::size_t at, std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>((u >> (8 * i)) & 0xFFU);
}

std::int16_t Get16(std::string_view in, std::size_t at)
{
    const auto u = static_cast<std::uint16_t>(Byte(in, at) | Byte(in, at + 1) << 8);
    return static_cast<std::int16_t>(u);
}

std::int32_t Get32(std::string_view in, std::size_t at)
{
    std::uint32_t u = 0;
    for (std::size_t i = 0; i < 4; ++i)
        u |= static_cast<std::uint32_t>(Byte(in, at + i)) << (8 * i);
    return static_cast<std::int32_t>(u);
}

ClockMark GetDate(std::string_view in)
{
    const std::size_t d = kDayRecordDateOffset;
    return ClockMark{Get32(in, d),      Get32(in, d + 4),  Get32(in, d + 8),
                     Get32(in, d + 12), Get32(in, d + 16), Get32(in, d + 20)};
}

} // namespace

std::string PackDayRecord(const DayRecord& record)
{
    std::string out(kDayRecordSize, '\0');
    Put32(out, 0, record.Time);
    Put16(out, 4, record.Times);
    for (std::size_t h = 0; h < record.Hour.size(); ++h)
        Put16(out, 6 + 2 * h, record.Hour[h]);
    const std::size_t d = kDayRecordDateOffset;
    Put32(out, d, record.Date.Year);
    Put32(out, d + 4, record.Date.Month);
    Put32(out, d + 8, record.Date.Day);
    Put32(out, d + 12, record.Date.Hour);
    Put32(out, d + 16, record.Date.Minute);
    Put32(out, d + 20, record.Date.Second);
    return out;
}

DayRecord UnpackDayRecord(std::string_view bytes)
{
    const std::string_view in = bytes.substr(0, kDayRecordSize);
    DayRecord record;
    record.Time = Get32(in, 0);
    record.Times = Get16(in, 4);
    for (std::size_t h = 0; h < record.Hour.size(); ++h)
        record.Hour[h] = Get16(in, 6 + 2 * h);
    record.Date = GetDate(in);
    return record;
}

DayRecord UnpackReportRecord(std::string_view bytes)
{
    const std::string_view in = bytes.substr(0, kReportRecordLength);
    DayRecord record;
    for (std::size_t h = 0; h < record.Hour.size(); ++h)
        record.Hour[h] = Get16(in, 2 * h);
    record.Time = Get32(in, 48);
    record.Times = Get16(in, 52);
    record.Date = ClockMark{Get16(in, 54), Get16(in, 56), Get16(in, 58), 0, 0, 0};
    return record;
}

ClockMark UnpackDayDate(std::string_view bytes)
{
    return GetDate(bytes.substr(0, kDayRecordSize));
}

} // namespace kalvora
