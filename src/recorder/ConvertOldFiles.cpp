#include "recorder/ConvertOldFiles.h"

#include "platform/FileSystem.h"
#include "storage/DayRecordCodec.h"
#include "storage/UserRecordCodec.h"

namespace kalvora {
namespace {

Error Named(const std::string& path, const Error& cause)
{
    return Error{cause.code, path + ": " + cause.description};
}

// Record i of Kalvo.RPT becomes day record i of Kalvo.KVD; day records past the last report
// record keep their bytes.
Status ConvertReport(FileSystem& fs, const std::string& folder)
{
    const std::string report = folder + "Kalvo.RPT";
    const std::string days = folder + "Kalvo.KVD";
    auto size = fs.FileSize(report);
    if (!size)
        return std::unexpected(Named(report, size.error()));
    if (!*size)
        return {};
    auto old = fs.ReadAll(report);
    if (!old)
        return std::unexpected(Named(report, old.error()));
    const std::size_t count = old->size() / kReportRecordLength;
    std::string out;
    out.reserve(count * kDayRecordSize);
    for (std::size_t i = 0; i < count; ++i)
        out += PackDayRecord(
            UnpackReportRecord(std::string_view(*old).substr(i * kReportRecordLength)));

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
    return {};
}

Result<std::string> ConvertUsers(std::string_view old)
{
    std::string out;
    const std::size_t count = old.size() / kOldUserRecordLength;
    out.reserve(count * kUserRecordLength);
    for (std::size_t i = 0; i < count; ++i) {
        const auto number = static_cast<std::int64_t>(i + 1);
        auto user = DecodeOldUser(old.substr(i * kOldUserRecordLength, kOldUserRecordLength));
        if (!user)
            return std::unexpected(RecordError("Users.sys", number, user.error()));
        auto bytes = EncodeUser(*user);
        if (!bytes)
            return std::unexpected(RecordError("Users.sys", number, bytes.error()));
        out += *bytes;
    }
    return out;
}

Status ConvertUserFile(FileSystem& fs, const std::string& folder)
{
    const std::string users = folder + "Users.sys";
    const std::string kept = folder + "Users.tmp";
    // A Users.tmp is the old file of a conversion that did not get as far as saving the new
    // version; Users.sys beside it may already be new and is made again from the old one.
    const bool again = fs.IsPlainFile(kept);
    const std::string source = again ? kept : users;
    auto size = fs.FileSize(source);
    if (!size)
        return std::unexpected(Named(source, size.error()));
    if (!*size)
        return {};
    // Whole records of today's length that cannot be whole old ones: converted already.
    if (!again && **size % kUserRecordLength == 0 && **size % kOldUserRecordLength != 0)
        return {};
    auto old = fs.ReadAll(source);
    if (!old)
        return std::unexpected(Named(source, old.error()));
    auto converted = ConvertUsers(*old);
    if (!converted)
        return std::unexpected(converted.error());
    if (!again) {
        if (auto moved = fs.Rename(users, kept); !moved)
            return std::unexpected(Named(users, moved.error()));
    }
    if (auto written = fs.ReplaceAll(users, *converted); !written)
        return std::unexpected(Named(users, written.error()));
    return {};
}

} // namespace

Status ConvertOldFiles(FileSystem& fs, std::int32_t version, const std::string& folder)
{
    if (version <= 120) {
        if (auto done = ConvertReport(fs, folder); !done)
            return done;
    }
    if (version > 199)
        return ConvertUserFile(fs, folder);
    return {};
}

void DropConversionLeftovers(FileSystem& fs, const std::string& folder)
{
    if (fs.IsPlainFile(folder + "Users.tmp"))
        (void)fs.Remove(folder + "Users.tmp");
}

} // namespace kalvora
