#include "support/RecordBuilders.h"

#include "storage/CodeText.h"
#include "storage/DayRecordCodec.h"
#include "support/Files.h"

#include <stdexcept>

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

DayRecord May1996Day(std::int32_t day, std::int16_t hour10, std::int32_t time)
{
    DayRecord r;
    r.Date = {1996, 5, day, 9, 0, 0};
    r.Hour[10] = hour10;
    r.Time = time;
    r.Times = 1;
    return r;
}

int HourSum(const DayRecord& record)
{
    int sum = 0;
    for (const auto h : record.Hour)
        sum += h;
    return sum;
}

namespace {

void Put(std::string& out, std::int64_t value, int bytes)
{
    const auto bits = static_cast<std::uint64_t>(value);
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((bits >> (8 * i)) & 0xFFU);
}

void PutName(std::string& out, const std::string& name)
{
    auto codes = TextToCodes(name, kNameSlots);
    if (!codes)
        throw std::invalid_argument("name does not fit: " + name);
    for (const std::int16_t code : *codes)
        Put(out, code, 2);
}

} // namespace

std::string OldUserBytes(const UserRecord& user)
{
    std::string out;
    PutName(out, user.Name);
    Put(out, user.AccessMode, 1);
    PutName(out, user.GroupName);
    Put(out, user.UsePassWord ? -1 : 0, 2);
    Put(out, user.PassWord, 4);
    for (const bool flag : {user.CheckSystem, user.CheckGraph, user.CheckDiary, user.CheckSetup,
                            user.CheckSysEdit, user.CheckTimer})
        Put(out, flag ? -1 : 0, 2);
    return out;
}

std::string ReportBytes(const DayRecord& day)
{
    std::string out;
    for (const std::int16_t cell : day.Hour)
        Put(out, cell, 2);
    Put(out, day.Time, 4);
    Put(out, day.Times, 2);
    for (const std::int32_t part : {day.Date.Year, day.Date.Month, day.Date.Day})
        Put(out, part, 2);
    return out;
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
