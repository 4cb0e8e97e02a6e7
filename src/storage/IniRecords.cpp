#include "storage/IniRecords.h"

#include "base/ValueText.h"
#include "storage/IniFile.h"

#include <limits>
#include <utility>

namespace kalvora {
namespace {

// NextMilestoneHours(0): the first usage milestone, in hours.
constexpr std::int32_t kFirstMilestoneHours = 50;

constexpr const char* kClockParts[] = {"Year", "Month", "Day", "Hour", "Minute", "Second"};

std::int32_t ClockMark::*const kClockFields[] = {&ClockMark::Year,   &ClockMark::Month,
                                                 &ClockMark::Day,    &ClockMark::Hour,
                                                 &ClockMark::Minute, &ClockMark::Second};

// Sets keys until the first refusal, which it keeps; nothing reaches the file before Save.
class RecordWriter {
public:
    RecordWriter(IniDocument& doc, std::string_view section) : m_doc(doc), m_section(section) {}

    template <IniNumber T> void Value(std::string_view key, T value)
    {
        Keep(m_doc.WriteValue(m_section, key, value));
    }
    void Bool(std::string_view key, bool value) { Keep(m_doc.WriteBool(m_section, key, value)); }
    void Text(std::string_view key, std::string_view text)
    {
        Keep(m_doc.WriteText(m_section, key, text));
    }
    void Clock(std::string_view prefix, const ClockMark& mark)
    {
        for (std::size_t i = 0; i < std::size(kClockParts); ++i)
            Value(std::string(prefix) + kClockParts[i], mark.*kClockFields[i]);
    }

    Status Save()
    {
        if (m_error)
            return std::unexpected(*m_error);
        return m_doc.Save();
    }

private:
    void Keep(Status status)
    {
        if (!status && !m_error)
            m_error = std::move(status.error());
    }

    IniDocument& m_doc;
    std::string_view m_section;
    std::optional<Error> m_error;
};

// Reads keys until the first failure, which it keeps; later reads give their defaults.
class RecordReader {
public:
    RecordReader(const IniDocument& doc, std::string_view section) : m_doc(doc), m_section(section)
    {
    }

    std::int32_t Int(std::string_view key, std::int32_t def = 0)
    {
        return Take(m_doc.ReadInt(m_section, key, def), def);
    }
    // A value that does not fit in 16 bits overflows, as the conversion to Integer did.
    std::int16_t Int16(std::string_view key, std::int16_t def = 0)
    {
        const std::int32_t value = Int(key, def);
        if (value < std::numeric_limits<std::int16_t>::min() ||
            value > std::numeric_limits<std::int16_t>::max()) {
            Keep(Error{6, m_doc.Path() + ": [" + std::string(m_section) + "] " + std::string(key) +
                              " = " + std::to_string(value) + ": オーバーフローしました。"});
            return def;
        }
        return static_cast<std::int16_t>(value);
    }
    // Read as text and taken by its leading number, so any size a Long holds survives.
    std::int32_t LeadingNumber(std::string_view key) { return LeadingInteger(Text(key, "0")); }
    bool Bool(std::string_view key, std::optional<bool> def)
    {
        return Take(m_doc.ReadBool(m_section, key, def), def.value_or(false));
    }
    std::string Text(std::string_view key, std::string_view def = "")
    {
        return Take(m_doc.ReadText(m_section, key, def), std::string(def));
    }
    ClockMark Clock(std::string_view prefix)
    {
        ClockMark mark;
        for (std::size_t i = 0; i < std::size(kClockParts); ++i)
            mark.*kClockFields[i] = Int(std::string(prefix) + kClockParts[i]);
        return mark;
    }

    template <typename T> Result<T> Finish(T record)
    {
        if (m_error)
            return std::unexpected(*m_error);
        return record;
    }

private:
    template <typename T> T Take(Result<T> result, T def)
    {
        if (result)
            return *std::move(result);
        Keep(std::move(result.error()));
        return def;
    }
    void Keep(Error error)
    {
        if (!m_error)
            m_error = std::move(error);
    }

    const IniDocument& m_doc;
    std::string_view m_section;
    std::optional<Error> m_error;
};

std::string FileOr(const std::optional<std::string>& file, const std::string& programFolder,
                   const char* name)
{
    return file ? *file : programFolder + name;
}

} // namespace

Status WriteSystemIni(FileSystem& fs, const std::string& programFolder, const SystemRecord& record,
                      const std::optional<std::string>& file, std::string_view section)
{
    auto doc = IniDocument::Load(fs, FileOr(file, programFolder, "System.ini"));
    if (!doc)
        return std::unexpected(doc.error());
    RecordWriter w(*doc, section);
    w.Bool("IsAllRight", record.IsAllRight);
    w.Clock("Start", record.Start);
    w.Clock("Last", record.Last);
    w.Value("Time", record.Time);
    w.Value("StartingTimes", record.StartingTimes);
    w.Value("EndingTimes", record.EndingTimes);
    w.Value("OverLapTime", record.OverLapTime);
    w.Value("DayGraphMax", record.DayGraphMax);
    w.Value("MonthGraphMax", record.MonthGraphMax);
    w.Value("YearGraphMax", record.YearGraphMax);
    w.Bool("MSG", record.MSG);
    w.Value("MSGCount", record.MSGCount);
    w.Bool("MSGAI", record.MSGAI);
    w.Bool("KeepWatchApplication", record.KeepWatchApplication);
    w.Text("ActivedApplication", record.ActivedApplication);
    w.Bool("CheckFreeSpace", record.CheckFreeSpace);
    w.Bool("Timer", record.Timer);
    w.Bool("Completed", record.Completed);
    w.Bool("ShowSysInfo", record.ShowSysInfo);
    w.Bool("FileBackup", record.FileBackup);
    w.Bool("CloseMSG", record.CloseMSG);
    w.Value("CloseMSGTime", record.CloseMSGTime);
    w.Text("InfoFormat", record.InfoFormat);
    w.Value("NextPertyTime", record.NextPertyTime);
    w.Bool("PauseWhileLocked", record.PauseWhileLocked);
    return w.Save();
}

Result<SystemRecord> ReadSystemIni(FileSystem& fs, const std::string& programFolder,
                                   const std::optional<std::string>& file, std::string_view section)
{
    auto doc = IniDocument::Load(fs, FileOr(file, programFolder, "System.ini"));
    if (!doc)
        return std::unexpected(doc.error());
    RecordReader r(*doc, section);
    SystemRecord s;
    s.IsAllRight = r.Bool("IsAllRight", false);
    s.Start = r.Clock("Start");
    s.Last = r.Clock("Last");
    s.Time = r.LeadingNumber("Time");
    s.StartingTimes = r.Int16("StartingTimes");
    s.EndingTimes = r.Int16("EndingTimes");
    s.OverLapTime = r.Int16("OverLapTime");
    s.DayGraphMax = r.Int16("DayGraphMax", 3600);
    s.MonthGraphMax = r.Int("MonthGraphMax", 1440);
    s.YearGraphMax = r.Int("YearGraphMax", 8760);
    s.MSG = r.Bool("MSG", true);
    s.MSGCount = r.Int16("MSGCount");
    s.MSGAI = r.Bool("MSGAI", true);
    s.KeepWatchApplication = r.Bool("KeepWatchApplication", true);
    s.ActivedApplication = r.Text("ActivedApplication");
    s.CheckFreeSpace = r.Bool("CheckFreeSpace", true);
    s.Timer = r.Bool("Timer", false);
    s.Completed = r.Bool("Completed", true);
    s.ShowSysInfo = r.Bool("ShowSysInfo", true);
    s.FileBackup = r.Bool("FileBackup", true);
    s.CloseMSG = r.Bool("CloseMSG", true);
    // Read as an integer on purpose: a stored 2.5 comes back as 2, as it always did.
    s.CloseMSGTime = static_cast<float>(r.Int("CloseMSGTime", 4));
    s.InfoFormat = r.Text("InfoFormat", kDefaultInfoFormat);
    s.NextPertyTime = r.Int("NextPertyTime", kFirstMilestoneHours);
    s.PauseWhileLocked = r.Bool("PauseWhileLocked", false);
    return r.Finish(std::move(s));
}

Status WriteUnitSystemIni(FileSystem& fs, const std::string& programFolder,
                          const GroupSystemRecord& record, const std::optional<std::string>& file,
                          std::string_view section)
{
    auto doc = IniDocument::Load(fs, FileOr(file, programFolder, "GroupSystem.ini"));
    if (!doc)
        return std::unexpected(doc.error());
    RecordWriter w(*doc, section);
    w.Clock("Start", record.Start);
    w.Clock("Last", record.Last);
    w.Value("Time", record.Time);
    w.Value("StartingTimes", record.StartingTimes);
    w.Value("EndingTimes", record.EndingTimes);
    w.Bool("Completed", record.Completed);
    return w.Save();
}

Result<GroupSystemRecord> ReadUnitSystemIni(FileSystem& fs, const std::string& programFolder,
                                            const std::optional<std::string>& file,
                                            std::string_view section)
{
    auto doc = IniDocument::Load(fs, FileOr(file, programFolder, "GroupSystem.ini"));
    if (!doc)
        return std::unexpected(doc.error());
    RecordReader r(*doc, section);
    GroupSystemRecord g;
    g.Start = r.Clock("Start");
    g.Last = r.Clock("Last");
    g.Time = r.LeadingNumber("Time");
    g.StartingTimes = r.Int16("StartingTimes");
    g.EndingTimes = r.Int16("EndingTimes");
    g.Completed = r.Bool("Completed", true);
    return r.Finish(std::move(g));
}

Status WritePublicSystemIni(FileSystem& fs, const PublicSystemRecord& record,
                            const std::string& file, std::string_view section)
{
    auto doc = IniDocument::Load(fs, file);
    if (!doc)
        return std::unexpected(doc.error());
    RecordWriter w(*doc, section);
    w.Text("Version", std::to_string(record.Version));
    w.Text("Path", record.Path);
    w.Text("Time", std::to_string(record.Time));
    w.Text("StartingTimes", std::to_string(record.StartingTimes));
    w.Text("EndingTimes", std::to_string(record.EndingTimes));
    w.Bool("Completed", record.Completed);
    return w.Save();
}

Result<PublicSystemRecord> ReadPublicSystemIni(FileSystem& fs, const std::string& programFolder,
                                               const std::optional<std::string>& file,
                                               std::string_view section)
{
    auto doc = IniDocument::Load(fs, FileOr(file, programFolder, "PublicSystem.ini"));
    if (!doc)
        return std::unexpected(doc.error());
    RecordReader r(*doc, section);
    PublicSystemRecord p;
    p.Version = r.Int16("Version");
    p.Path = r.Text("Path");
    p.Time = r.Int("Time");
    p.StartingTimes = r.Int("StartingTimes");
    p.EndingTimes = r.Int("EndingTimes");
    p.Completed = r.Bool("Completed", true);
    return r.Finish(std::move(p));
}

Status WritePublic(FileSystem& fs, const std::string& programFolder, const TickCounters& counters,
                   const std::optional<std::string>& file, std::string_view section)
{
    auto doc = IniDocument::Load(fs, FileOr(file, programFolder, "Public.ini"));
    if (!doc)
        return std::unexpected(doc.error());
    RecordWriter w(*doc, section);
    w.Value("SecondInTime", counters.SecondInTime);
    w.Value("MinuteInTime", counters.MinuteInTime);
    w.Value("HourInTime", counters.HourInTime);
    w.Value("DayInTime", counters.DayInTime);
    w.Value("SystemInTime", counters.SystemInTime);
    w.Value("Save.Second", counters.Save.Second);
    w.Value("Save.Minute", counters.Save.Minute);
    w.Value("Save.Hour", counters.Save.Hour);
    w.Value("Save.Day", counters.Save.Day);
    w.Value("Save.Month", counters.Save.Month);
    w.Value("Save.Year", counters.Save.Year);
    w.Value("MinusSecond", counters.MinusSecond);
    w.Bool("InputedPassWord", counters.InputedPassWord);
    return w.Save();
}

Result<TickCounters> ReadPublic(FileSystem& fs, const std::string& programFolder,
                                const std::optional<std::string>& file, std::string_view section)
{
    auto doc = IniDocument::Load(fs, FileOr(file, programFolder, "Public.ini"));
    if (!doc)
        return std::unexpected(doc.error());
    RecordReader r(*doc, section);
    TickCounters t;
    t.SecondInTime = r.Int("SecondInTime");
    t.MinuteInTime = r.Int("MinuteInTime");
    t.HourInTime = r.Int("HourInTime");
    t.DayInTime = r.Int("DayInTime");
    t.SystemInTime = r.Int("SystemInTime");
    t.Save.Second = r.Int("Save.Second");
    t.Save.Minute = r.Int("Save.Minute");
    t.Save.Hour = r.Int("Save.Hour");
    t.Save.Day = r.Int("Save.Day");
    t.Save.Month = r.Int("Save.Month");
    t.Save.Year = r.Int("Save.Year");
    t.MinusSecond = r.Int("MinusSecond");
    t.InputedPassWord = r.Bool("InputedPassWord", std::nullopt);
    return r.Finish(std::move(t));
}

} // namespace kalvora
