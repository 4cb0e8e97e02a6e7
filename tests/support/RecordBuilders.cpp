#include "support/RecordBuilders.h"

#include "storage/DayRecordCodec.h"
#include "support/Files.h"

namespace kalvora::test {

UserRecord User(std::string name, std::uint8_t mode, std::string group)
{
    UserRecord u;
    u.Name = std::move(name);
    u.AccessMode = mode;
    u.GroupName = std::move(group);
    return u;
}

std::string TeamMessage()
{
    std::string message = "Say \"hi\", team,\r\nまた明日。"; // 22 characters
    for (int i = 0; i < 256 - 22; ++i)
        message += "あ";
    return message;
}

int HourSum(const DayRecord& record)
{
    int sum = 0;
    for (const auto h : record.Hour)
        sum += h;
    return sum;
}

std::string PackDayRecords(const std::vector<DayRecord>& records)
{
    std::string bytes;
    for (const DayRecord& r : records)
        bytes += PackDayRecord(r);
    return bytes;
}

std::vector<DayRecord> UnpackDayRecords(std::string_view bytes)
{
    std::vector<DayRecord> records;
    for (std::size_t at = 0; at + kDayRecordSize <= bytes.size(); at += kDayRecordSize)
        records.push_back(UnpackDayRecord(bytes.substr(at, kDayRecordSize)));
    return records;
}

std::vector<DayRecord> ReadDayRecords(const std::string& path)
{
    return UnpackDayRecords(ReadBytes(path));
}

std::int32_t Int32At(std::string_view bytes, std::size_t at)
{
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i)
        bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return static_cast<std::int32_t>(bits);
}

} // namespace kalvora::test
