#include "storage/ErrorLog.h"

#include "base/Cp932.h"
#include "base/ProgramTitle.h"
#include "base/ValueText.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/UserName.h"
#include "storage/Locations.h"

#include <cerrno>
#include <charconv>
#include <utility>

namespace kalvora {
namespace {

constexpr std::size_t kLabelWidth = 25;
constexpr const char* kEnd = "\r\n";
// The log is the only file held open while it is written, as the first free handle would be.
constexpr int kLogFileNumber = 1;

std::string Preamble()
{
    const std::string title = kProgramTitle;
    return std::string("　このファイルは Windows95 環境外では表示か崩れる場合があります。なるべく "
                       "Windows95 ｱﾌﾟﾘｹｰｼｮﾝを使ってお読みください。") +
           kEnd + "　このログは｢" + title +
           "｣の生成ファイルとして固定幅ﾌｫﾝﾄ用に生成･書き込みされます。固定幅ﾌｫﾝﾄで表示すると"
           "項目がキチンと整理されますが、ﾌﾟﾛﾎﾟｰｼｮﾅﾙ ﾌｫﾝﾄ(ＭＳ Ｐゴシック)などの文字サイズが"
           "変わるﾌｫﾝﾄでの閲覧は多少見難くなります。なるべくＭＳゴシックなどの固定幅ﾌｫﾝﾄを"
           "利用してご覧ください。" +
           kEnd + "Written by " + title + " System." + kEnd + kEnd + kEnd;
}

// Length of the UTF-8 sequence that starts with `lead`, 1 for a stray byte.
std::size_t SequenceLength(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else if (lead >= 0xE0)
        length = 3;
    else if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    if (at + length > text.size())
        return 1;
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0U) != 0x80U)
            return 1;
    }
    return length;
}

std::string Item(std::string_view label, std::string_view value)
{
    return LogItem(label, value) + kEnd;
}

std::string Item(std::string_view label, std::int64_t value)
{
    return Item(label, std::to_string(value));
}

std::string Ratio(std::uint64_t size, std::int64_t recordLength)
{
    const double value = static_cast<double>(size) / static_cast<double>(recordLength);
    char buffer[40];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    (void)ec;
    return std::string(buffer, end);
}

} // namespace

LogFile::LogFile(std::unique_ptr<File> file, int number) : m_file(std::move(file)), m_number(number)
{
}

Status LogFile::Write(std::string_view utf8)
{
    return m_file->Append(LogBytes(utf8));
}

std::string LogBytes(std::string_view utf8)
{
    if (auto whole = ToCp932(utf8))
        return *std::move(whole);
    std::string out;
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t length = SequenceLength(utf8, at);
        auto one = ToCp932(utf8.substr(at, length));
        out += one ? *one : std::string("?");
        at += length;
    }
    return out;
}

std::string LogItem(std::string_view label, std::string_view value)
{
    const std::size_t width = LogBytes(label).size();
    std::string line(label);
    if (width < kLabelWidth)
        line.append(kLabelWidth - width, ' ');
    line += ':';
    line += value;
    return line;
}

ErrorLog::ErrorLog(FileSystem& fs, const Locations& locations, Clock& clock,
                   UserNameSource& userName)
    : m_fs(fs), m_locations(locations), m_clock(clock), m_userName(userName)
{
}

std::string ErrorLog::LogPath() const
{
    return m_locations.DataPath("LogFile.log", MeasureKind::ProgramFolder);
}

Result<LogFile> ErrorLog::OpenLog(const std::optional<std::string>& path)
{
    const std::string target = path.value_or(LogPath());
    auto existing = m_fs.FileSize(target);
    if (!existing)
        return std::unexpected(existing.error());
    auto file = m_fs.Open(target, OpenMode::AppendCreate);
    if (!file)
        return std::unexpected(file.error());
    LogFile log(std::move(*file), kLogFileNumber);
    if (!existing->has_value()) {
        if (auto written = log.Write(Preamble()); !written)
            return std::unexpected(written.error());
    }
    return log;
}

std::string ErrorLog::StampText()
{
    // One reading of the clock, so a stamp taken across midnight cannot mix two days.
    const ClockMark now = m_clock.Now();
    return std::string(kEnd) + ">>ﾛｸﾞの記録日付です" + kEnd +
           Item("UserName", m_userName.UserName()) + Item("Year", now.Year) +
           Item("Month", now.Month) + Item("Day", now.Day) + Item("Hour", now.Hour) +
           Item("Minute", now.Minute) + Item("Second", now.Second) + kEnd + kEnd + kEnd + kEnd;
}

Status ErrorLog::WriteLogStamp(LogFile& log)
{
    return log.Write(StampText());
}

Status ErrorLog::WriteErrorBlock(LogFile& log, const std::string& accessedPath,
                                 std::int64_t recordNumber, std::int64_t recordLength,
                                 const Error& error)
{
    const Error handled = error; // taken before anything else can fail and replace it
    Status first;
    const auto put = [&](const std::string& text) {
        auto written = log.Write(text);
        if (!written && first)
            first = std::unexpected(written.error());
        return written.has_value();
    };
    const auto guarded = [&](const std::string& text) {
        if (!put(text))
            put(std::string("Error") + kEnd);
    };
    const auto line = [&](const char* label, const Result<std::string>& value) {
        guarded(label);
        if (value)
            guarded(*value + kEnd);
        else
            put(std::string("Error") + kEnd);
    };

    const ClockMark now = m_clock.Now();
    const auto size = [&]() -> Result<std::uint64_t> {
        auto found = m_fs.FileSize(accessedPath);
        if (!found)
            return std::unexpected(found.error());
        if (!found->has_value())
            return Fail(ENOENT, ErrnoDescription(ENOENT));
        return **found;
    }();

    line("UserName      :", m_userName.UserName());
    line("Date & Time   :", std::to_string(now.Year) + "/" + std::to_string(now.Month) + "/" +
                                std::to_string(now.Day) + " " + std::to_string(now.Hour) + ":" +
                                std::to_string(now.Minute) + ":" + std::to_string(now.Second));
    line("AccessFileName:", accessedPath);
    line("FileOpenNo    :", std::to_string(log.Number()));
    line("AccessNumber  :", std::to_string(recordNumber));
    line("ErrorNo       :", std::to_string(handled.code));
    line("ErrorMessage  :", handled.description);
    line("FileSize      :", size ? Result<std::string>(std::to_string(*size))
                                 : Result<std::string>(std::unexpected(size.error())));
    Result<std::string> count = Fail(kCodeBadValue, "レコード長が 0 です。");
    if (!size)
        count = std::unexpected(size.error());
    else if (recordLength > 0)
        count = Ratio(*size, recordLength);
    line("FileEntryCount:", count);
    return first;
}

Status ErrorLog::WriteTextSystem(const SystemRecord& r, const std::optional<std::string>& caption)
{
    std::string text = std::string("WriteTextSystem ﾌﾟﾛｼｰｼﾞｬのログです") + kEnd;
    if (caption)
        text += *caption + kEnd;
    text += kEnd;
    text += Item("IsAllRight", BoolText(r.IsAllRight));
    text += Item("StartYear", r.Start.Year) + Item("StartMonth", r.Start.Month) +
            Item("StartDay", r.Start.Day) + Item("StartHour", r.Start.Hour) +
            Item("StartMinute", r.Start.Minute) + Item("StartSecond", r.Start.Second);
    text += Item("LastYear", r.Last.Year) + Item("LastMonth", r.Last.Month) +
            Item("LastDay", r.Last.Day) + Item("LastHour", r.Last.Hour) +
            Item("LastMinute", r.Last.Minute) + Item("LastSecond", r.Last.Second);
    text += Item("Time", r.Time) + Item("StartingTimes", r.StartingTimes) +
            Item("EndingTimes", r.EndingTimes) + Item("OverLapTime", r.OverLapTime) +
            Item("DayGraphMax", r.DayGraphMax) + Item("MonthGraphMax", r.MonthGraphMax) +
            Item("YearGraphMax", r.YearGraphMax);
    text += Item("MSG", BoolText(r.MSG)) + Item("MSGCount", r.MSGCount) +
            Item("MSGAI", BoolText(r.MSGAI)) +
            Item("KeepWatchApplication", BoolText(r.KeepWatchApplication)) +
            Item("ActivedApplication", r.ActivedApplication) +
            Item("CheckFreeSpace", BoolText(r.CheckFreeSpace)) + Item("Timer", BoolText(r.Timer)) +
            Item("Completed", BoolText(r.Completed)) +
            Item("ShowSysInfo", BoolText(r.ShowSysInfo)) +
            Item("FileBackup", BoolText(r.FileBackup)) + Item("CloseMSG", BoolText(r.CloseMSG)) +
            Item("CloseMSGTime", SingleText(r.CloseMSGTime)) + Item("InfoFormat", r.InfoFormat) +
            Item("NextPertyTime", r.NextPertyTime);
    text += StampText();

    auto file = m_fs.Open(LogPath(), OpenMode::AppendCreate);
    if (!file)
        return std::unexpected(file.error());
    return LogFile(std::move(*file), kLogFileNumber).Write(text);
}

Status ErrorLog::WriteTextRecord(const DayRecord& r, std::optional<std::int32_t> number,
                                 const std::optional<std::string>& caption)
{
    std::string text = std::string("WriteTextRecord ﾌﾟﾛｼｰｼﾞｬのログです") + kEnd;
    if (caption)
        text += *caption + kEnd;
    text += kEnd;
    text += Item("RecordNo", number ? std::to_string(*number) : std::string("不明"));
    text += Item("Year", r.Date.Year) + Item("Month", r.Date.Month) + Item("Day", r.Date.Day) +
            Item("Time", r.Time) + Item("Times", r.Times);
    for (std::size_t h = 0; h < r.Hour.size(); ++h) {
        const std::string label =
            std::string("Hour(") + (h < 10 ? "0" : "") + std::to_string(h) + ")";
        text += Item(label, r.Hour[h]);
    }
    text += StampText();

    auto log = OpenLog();
    if (!log)
        return std::unexpected(log.error());
    return log->Write(text);
}

} // namespace kalvora
