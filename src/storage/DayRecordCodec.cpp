#include "storage/DayRecordCodec.h"

#include <array>
#include <cstdint>

namespace kalvora {
namespace {

using Bytes = std::array<unsigned char, kDayRecordSize>;

Bytes ZeroFilled(std::string_view bytes)
{
    Bytes out{};
    const std::size_t n = bytes.size() < out.size() ? bytes.size() : out.size();
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>(bytes[i]);
    return out;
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

std::int16_t Get16(const Bytes& in, std::size_t at)
{
    const auto u = static_cast<std::uint16_t>(in[at] | in[at + 1] << 8);
    return static_cast<std::int16_t>(u);
}

std::int32_t Get32(const Bytes& in, std::size_t at)
{
    std::uint32_t u = 0;
    for (std::size_t i = 0; i < 4; ++i)
        u |= static_cast<std::uint32_t>(in[at + i]) << (8 * i);
    return static_cast<std::int32_t>(u);
}

ClockMark GetDate(const Bytes& in)
{
    const std::size_t d = kDayRecordDateOffset;
    return ClockMark{Get32(in, d), Get32(in, d + 4), Get32(in, d + 8),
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
    const Bytes in = ZeroFilled(bytes);
    DayRecord record;
    record.Time = Get32(in, 0);
    record.Times = Get16(in, 4);
    for (std::size_t h = 0; h < record.Hour.size(); ++h)
        record.Hour[h] = Get16(in, 6 + 2 * h);
    record.Date = GetDate(in);
    return record;
}

ClockMark UnpackDayDate(std::string_view bytes)
{
    return GetDate(ZeroFilled(bytes));
}

} // namespace kalvora
