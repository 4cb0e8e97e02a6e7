// Kalvo.RPT and the Users.sys of 2.00 of arbitrary bytes: their decoders, and the conversion of
// a folder holding them, which ends with the new files or with the folder as it was.
#include "FuzzSupport.h"

#include "base/Calendar.h"
#include "base/PasswordDigest.h"
#include "recorder/ConvertOldFiles.h"
#include "storage/DayRecordCodec.h"
#include "storage/UserRecordCodec.h"

using namespace kalvora;
using namespace kalvora::fuzz;

namespace {

const std::string kFolder = "/fuzz/";
constexpr std::size_t kPassWordAt = 131; // the same in both user layouts

std::int16_t Get16(std::string_view bytes, std::size_t at)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(
        static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8));
}

std::int32_t Get32(std::string_view bytes, std::size_t at)
{
    std::uint32_t u = 0;
    for (std::size_t i = 0; i < 4; ++i)
        u |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return static_cast<std::int32_t>(u);
}

void Put(std::string& out, std::int32_t value, std::size_t bytes)
{
    for (std::size_t i = 0; i < bytes; ++i)
        out += static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFFU);
}

// A report record as version 1 wrote it, field by field.
std::string ReportRecord(const DayRecord& day)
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

// Number (from 1) of the first report record whose raw date is no calendar date; 0 when none.
std::size_t FirstBadDate(std::string_view bytes)
{
    for (std::size_t at = 0; at + kReportRecordLength <= bytes.size(); at += kReportRecordLength) {
        if (!IsValidDate(Get16(bytes, at + 54), Get16(bytes, at + 56), Get16(bytes, at + 58)))
            return at / kReportRecordLength + 1;
    }
    return 0;
}

bool NamesRecord(const Error& error, const char* file, std::size_t number)
{
    return error.description.starts_with(std::string(file) + " のレコード " +
                                         std::to_string(number) + " の");
}

void CheckReport(std::string_view input)
{
    const auto decoded = DecodeReport(input);
    const std::size_t bad = FirstBadDate(input);
    KALVORA_REQUIRE(decoded.has_value() == (bad == 0));
    if (!decoded) {
        KALVORA_REQUIRE(NamesRecord(decoded.error(), "Kalvo.RPT", bad));
        return;
    }
    KALVORA_REQUIRE(decoded->records.size() == input.size() / kReportRecordLength);
    KALVORA_REQUIRE(decoded->partialBytes == input.size() % kReportRecordLength);
    for (std::size_t i = 0; i < decoded->records.size(); ++i) {
        const DayRecord& day = decoded->records[i];
        KALVORA_REQUIRE(IsValidDate(day.Date.Year, day.Date.Month, day.Date.Day));
        KALVORA_REQUIRE(day.Date.Hour == 0 && day.Date.Minute == 0 && day.Date.Second == 0);
        // Nothing of the old record is lost on the way into the new one.
        KALVORA_REQUIRE(ReportRecord(day) ==
                        input.substr(i * kReportRecordLength, kReportRecordLength));
        KALVORA_REQUIRE(UnpackDayRecord(PackDayRecord(day)) == day);
    }
}

void CheckOldUsers(std::string_view input)
{
    const auto decoded = DecodeOldUsers(input);
    const std::size_t whole = input.size() / kOldUserRecordLength;
    std::size_t bad = 0;
    for (std::size_t i = 0; i < whole && bad == 0; ++i) {
        if (!DecodeOldUser(input.substr(i * kOldUserRecordLength, kOldUserRecordLength)))
            bad = i + 1;
    }
    KALVORA_REQUIRE(decoded.has_value() == (bad == 0));
    if (!decoded) {
        KALVORA_REQUIRE(NamesRecord(decoded.error(), "Users.sys", bad));
        return;
    }
    KALVORA_REQUIRE(decoded->records.size() == whole);
    KALVORA_REQUIRE(decoded->partialBytes == input.size() % kOldUserRecordLength);
    for (const UserRecord& user : decoded->records) {
        KALVORA_REQUIRE(!user.CheckUserEdit && !user.CheckMaintenance);
        // What was read can be written in today's layout and reads back the same. A clear
        // password would be digested, slowly on purpose; one that is no clear number stays.
        UserRecord record = user;
        if (IsClearPassword(record.PassWord))
            record.PassWord = -2;
        const auto encoded = EncodeUser(record);
        KALVORA_REQUIRE(encoded && encoded->size() == kUserRecordLength);
        const auto again = DecodeUser(*encoded);
        KALVORA_REQUIRE(again && *again == record);
    }
}

// Version 1.20: Kalvo.RPT, beside a Kalvo.KVD of the same bytes when the first byte is odd.
void CheckReportConversion(std::string_view input)
{
    MemoryFiles fs;
    const std::string report = kFolder + "Kalvo.RPT";
    const std::string days = kFolder + "Kalvo.KVD";
    fs.files[report] = std::string(input);
    const bool withDays = !input.empty() && (input[0] & 1) != 0;
    if (withDays)
        fs.files[days] = std::string(input);
    const auto before = fs.files;
    const auto decoded = DecodeReport(input);

    const auto notes = ConvertOldFiles(fs, 120, kFolder);
    KALVORA_REQUIRE(notes.has_value() == decoded.has_value());
    if (!notes) {
        KALVORA_REQUIRE(fs.files == before);
        return;
    }
    KALVORA_REQUIRE(notes->size() == (decoded->partialBytes ? 1U : 0U));
    KALVORA_REQUIRE(!fs.files.contains(report));
    std::string expected;
    for (const DayRecord& day : decoded->records)
        expected += PackDayRecord(day);
    if (withDays) {
        // Day records past the last report record keep their bytes; a partial tail goes.
        const std::size_t whole = input.size() / kDayRecordSize * kDayRecordSize;
        if (whole > expected.size())
            expected += input.substr(expected.size(), whole - expected.size());
    }
    if (expected.empty() && !withDays)
        KALVORA_REQUIRE(!fs.files.contains(days));
    else
        KALVORA_REQUIRE(fs.files.at(days) == expected);
}

// Version 2.00: Users.sys, with every password made no clear number first.
void CheckUserConversion(std::string_view input)
{
    std::string planted(input);
    for (std::size_t at = 0; at + kOldUserRecordLength <= planted.size();
         at += kOldUserRecordLength) {
        if (IsClearPassword(Get32(planted, at + kPassWordAt)))
            planted[at + kPassWordAt + 3] = '\xFF'; // negative: never a clear number
    }
    MemoryFiles fs;
    const std::string users = kFolder + "Users.sys";
    const std::string kept = kFolder + "Users.tmp";
    fs.files[users] = planted;
    const auto before = fs.files;
    const auto decoded = DecodeOldUsers(planted);

    const auto notes = ConvertOldFiles(fs, 200, kFolder);
    if (!notes) {
        KALVORA_REQUIRE(!decoded);
        KALVORA_REQUIRE(fs.files == before);
        return;
    }
    if (fs.files == before) {
        // Taken for a file converted already: whole records of today's length only.
        KALVORA_REQUIRE(notes->empty());
        KALVORA_REQUIRE(!planted.empty() && planted.size() % kUserRecordLength == 0 &&
                        planted.size() % kOldUserRecordLength != 0);
        return;
    }
    KALVORA_REQUIRE(decoded);
    KALVORA_REQUIRE(notes->size() == (decoded->partialBytes ? 1U : 0U));
    KALVORA_REQUIRE(fs.files.at(kept) == planted);
    const std::string& now = fs.files.at(users);
    KALVORA_REQUIRE(now.size() == decoded->records.size() * kUserRecordLength);
    for (std::size_t i = 0; i < decoded->records.size(); ++i) {
        const auto user =
            DecodeUser(std::string_view(now).substr(i * kUserRecordLength, kUserRecordLength));
        KALVORA_REQUIRE(user && *user == decoded->records[i]);
    }
    // Once more from the kept old file: the same new file.
    const std::string first = now;
    KALVORA_REQUIRE(ConvertOldFiles(fs, 200, kFolder).has_value());
    KALVORA_REQUIRE(fs.files.at(users) == first);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = Bytes(data, size);
    CheckReport(input);
    CheckOldUsers(input);
    CheckReportConversion(input);
    CheckUserConversion(input);
    return 0;
}
