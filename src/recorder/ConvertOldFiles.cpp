#include "recorder/ConvertOldFiles.h"

#include "base/Calendar.h"
#include "platform/FileSystem.h"
#include "storage/DayRecordCodec.h"
#include "storage/UserRecordCodec.h"

#include <cerrno>
#include <optional>

namespace kalvora {
namespace {

constexpr const char* kReportName = "Kalvo.RPT";
constexpr const char* kUsersName = "Users.sys";

Error Named(const std::string& path, const Error& cause)
{
    return Error{cause.code, path + ": " + cause.description};
}

// Why a report date is no calendar date; nullopt when it is one.
std::optional<std::string> DateFault(const ClockMark& date)
{
    if (IsValidDate(date.Year, date.Month, date.Day))
        return std::nullopt;
    if (date.Year < 1 || date.Year > 9999)
        return "年は 1 から 9999 です。";
    if (date.Month < 1 || date.Month > 12)
        return "月は 1 から 12 です。";
    return std::to_string(date.Year) + " 年 " + std::to_string(date.Month) + " 月は " +
           std::to_string(DaysInMonth(date.Year, date.Month)) + " 日までです。";
}

// Length of the old file at `path`; nullopt when there is none. Anything else standing there is
// an error, never taken for a file already converted.
Result<std::optional<std::uint64_t>> OldFileSize(FileSystem& fs, const std::string& path)
{
    auto size = fs.FileSize(path);
    if (!size)
        return std::unexpected(Named(path, size.error()));
    if (!*size && fs.IsFolder(path))
        return std::unexpected(Named(path, Error{EISDIR, "ファイルではなくフォルダです。"}));
    return size;
}

std::string PartialLine(const char* file, std::size_t bytes, std::size_t length)
{
    return std::string(file) + " の最後の " + std::to_string(bytes) + " バイトは " +
           std::to_string(length) + " バイトに満たない半端なレコードなので、変換せずに捨てます。";
}

// Record i of Kalvo.RPT becomes day record i of Kalvo.KVD; day records past the last report
// record keep their bytes.
Status ConvertReport(FileSystem& fs, const std::string& folder, std::vector<std::string>& notes)
{
    const std::string report = folder + kReportName;
    const std::string days = folder + "Kalvo.KVD";
    auto size = OldFileSize(fs, report);
    if (!size)
        return std::unexpected(size.error());
    if (!*size)
        return {};
    auto old = fs.ReadAll(report);
    if (!old)
        return std::unexpected(Named(report, old.error()));
    auto decoded = DecodeReport(*old);
    if (!decoded)
        return std::unexpected(decoded.error());
    std::string out;
    out.reserve(decoded->records.size() * kDayRecordSize);
    for (const DayRecord& day : decoded->records)
        out += PackDayRecord(day);

    auto existing = fs.FileSize(days);
    if (!existing)
        return std::unexpected(Named(days, existing.error()));
    if (*existing && **existing > out.size()) {
        auto kept = fs.ReadAll(days);
        if (!kept)
            return std::unexpected(Named(days, kept.error()));
        const std::size_t whole = kept->size() / kDayRecordSize * kDayRecordSize;
        if (whole > out.size())
            out += kept->substr(out.size(), whole - out.size());
    }
    if (!out.empty() || *existing) {
        if (auto written = fs.ReplaceAll(days, out); !written)
            return std::unexpected(Named(days, written.error()));
    }
    if (auto removed = fs.Remove(report); !removed)
        return std::unexpected(Named(report, removed.error()));
    if (decoded->partialBytes)
        notes.push_back(PartialLine(kReportName, decoded->partialBytes, kReportRecordLength));
    return {};
}

Result<std::string> EncodeUsers(const std::vector<UserRecord>& users)
{
    std::string out;
    out.reserve(users.size() * kUserRecordLength);
    for (std::size_t i = 0; i < users.size(); ++i) {
        auto bytes = EncodeUser(users[i]);
        if (!bytes)
            return std::unexpected(
                RecordError(kUsersName, static_cast<std::int64_t>(i + 1), bytes.error()));
        out += *bytes;
    }
    return out;
}

Status ConvertUserFile(FileSystem& fs, const std::string& folder, std::vector<std::string>& notes)
{
    const std::string users = folder + kUsersName;
    const std::string kept = folder + "Users.tmp";
    // A Users.tmp is the old file of a conversion that did not get as far as saving the new
    // version; Users.sys beside it may already be new and is made again from the old one.
    const bool again = fs.IsPlainFile(kept);
    const std::string source = again ? kept : users;
    auto size = OldFileSize(fs, source);
    if (!size)
        return std::unexpected(size.error());
    if (!*size)
        return {};
    // Whole records of today's length that cannot be whole old ones: converted already.
    if (!again && **size % kUserRecordLength == 0 && **size % kOldUserRecordLength != 0)
        return {};
    auto old = fs.ReadAll(source);
    if (!old)
        return std::unexpected(Named(source, old.error()));
    auto decoded = DecodeOldUsers(*old);
    if (!decoded)
        return std::unexpected(decoded.error());
    auto converted = EncodeUsers(decoded->records);
    if (!converted)
        return std::unexpected(converted.error());
    if (!again) {
        if (auto moved = fs.Rename(users, kept); !moved)
            return std::unexpected(Named(users, moved.error()));
    }
    if (auto written = fs.ReplaceAll(users, *converted); !written)
        return std::unexpected(Named(users, written.error()));
    if (decoded->partialBytes)
        notes.push_back(PartialLine(kUsersName, decoded->partialBytes, kOldUserRecordLength));
    return {};
}

} // namespace

Result<OldRecords<DayRecord>> DecodeReport(std::string_view bytes)
{
    OldRecords<DayRecord> out;
    const std::size_t count = bytes.size() / kReportRecordLength;
    out.partialBytes = bytes.size() % kReportRecordLength;
    out.records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        DayRecord day = UnpackReportRecord(bytes.substr(i * kReportRecordLength));
        if (auto fault = DateFault(day.Date))
            return Fail(EINVAL, std::string(kReportName) + " のレコード " + std::to_string(i + 1) +
                                    " の日付 " + std::to_string(day.Date.Year) + "/" +
                                    std::to_string(day.Date.Month) + "/" +
                                    std::to_string(day.Date.Day) + " は暦にありません: " + *fault);
        out.records.push_back(day);
    }
    return out;
}

Result<OldRecords<UserRecord>> DecodeOldUsers(std::string_view bytes)
{
    OldRecords<UserRecord> out;
    const std::size_t count = bytes.size() / kOldUserRecordLength;
    out.partialBytes = bytes.size() % kOldUserRecordLength;
    out.records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto user = DecodeOldUser(bytes.substr(i * kOldUserRecordLength, kOldUserRecordLength));
        if (!user)
            return std::unexpected(
                RecordError(kUsersName, static_cast<std::int64_t>(i + 1), user.error()));
        out.records.push_back(std::move(*user));
    }
    return out;
}

Result<std::vector<std::string>> ConvertOldFiles(FileSystem& fs, std::int32_t version,
                                                 const std::string& folder)
{
    std::vector<std::string> notes;
    if (version <= 120) {
        if (auto done = ConvertReport(fs, folder, notes); !done)
            return std::unexpected(done.error());
    }
    if (version > 199) {
        if (auto done = ConvertUserFile(fs, folder, notes); !done)
            return std::unexpected(done.error());
    }
    return notes;
}

void DropConversionLeftovers(FileSystem& fs, const std::string& folder)
{
    if (fs.IsPlainFile(folder + "Users.tmp"))
        (void)fs.Remove(folder + "Users.tmp");
}

} // namespace kalvora
