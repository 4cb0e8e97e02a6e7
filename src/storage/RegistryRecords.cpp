#include "storage/RegistryRecords.h"

#include "base/AsciiText.h"
#include "base/ValueText.h"

#include <string_view>
#include <type_traits>

namespace kalvora {
namespace {

constexpr const char* kSystemLeaf = "System";

// The settings store matches names as SQLite's NOCASE does: ASCII letters only.
bool SameName(std::string_view a, std::string_view b)
{
    return EqualsIgnoringAsciiCase(a, b);
}

std::string Text(bool value)
{
    return BoolText(value);
}
std::string Text(std::int16_t value)
{
    return std::to_string(value);
}
std::string Text(std::int32_t value)
{
    return std::to_string(value);
}
std::string Text(float value)
{
    return SingleText(value);
}
std::string Text(const std::string& value)
{
    return value;
}

// Each sets `field` only when the text converts.
template <typename T> bool Store(Result<T> parsed, T& field)
{
    if (!parsed)
        return false;
    field = *parsed;
    return true;
}
bool Parse(std::string_view text, bool& field)
{
    return Store(ParseBoolText(text), field);
}
bool Parse(std::string_view text, std::int16_t& field)
{
    return Store(ParseInt16Text(text), field);
}
bool Parse(std::string_view text, std::int32_t& field)
{
    return Store(ParseInt32Text(text), field);
}
bool Parse(std::string_view text, float& field)
{
    return Store(ParseSingleText(text), field);
}
bool Parse(std::string_view text, std::string& field)
{
    field = text;
    return true;
}

// An explicit absent-key default, for the fields whose default is not their initial value.
template <typename T> using Absent = std::type_identity_t<std::optional<T>>;

// Collects every field as key/text, in visiting order.
class Writer {
public:
    explicit Writer(std::size_t keys) { m_values.reserve(keys); }

    template <typename T> void Field(std::string_view key, const T& value, Absent<T> = std::nullopt)
    {
        m_values.emplace_back(std::string(key), Text(value));
    }
    const SettingValues& Values() const { return m_values; }

private:
    SettingValues m_values;
};

// Fills a default-constructed record from the pairs of its section. A field whose key is
// absent keeps its initial value (the absent-key default) unless an explicit default is given.
class Reader {
public:
    Reader(const std::string& section, const std::optional<SettingValues>& values,
           std::vector<Error>* badValues)
        : m_section(section), m_values(values), m_badValues(badValues)
    {
    }

    template <typename T>
    void Field(std::string_view key, T& field, Absent<T> absent = std::nullopt)
    {
        if (m_failure)
            return;
        const std::string* text = Find(key);
        if (text != nullptr && Parse(*text, field))
            return;
        if (text != nullptr) {
            Error bad = BadValue(m_section, key, *text);
            if (m_badValues == nullptr) {
                m_failure = std::move(bad);
                return;
            }
            m_badValues->push_back(std::move(bad));
        }
        if (absent)
            field = *absent;
    }

    template <typename Record> Result<Record> Finish(Record record) const
    {
        if (m_failure)
            return std::unexpected(*m_failure);
        return record;
    }

private:
    // Keys are stored in field order as a rule, so the search starts after the last find.
    const std::string* Find(std::string_view key)
    {
        if (!m_values)
            return nullptr;
        const SettingValues& pairs = *m_values;
        for (std::size_t n = 0; n < pairs.size(); ++n) {
            const std::size_t i = (m_next + n) % pairs.size();
            if (SameName(pairs[i].first, key)) {
                m_next = i + 1;
                return &pairs[i].second;
            }
        }
        return nullptr;
    }

    const std::string& m_section;
    const std::optional<SettingValues>& m_values;
    std::vector<Error>* m_badValues;
    std::optional<Error> m_failure;
    std::size_t m_next = 0;
};

// The visitors below list each record's keys once, in field order, for reading and writing.
// `Record` is the record type, const when writing.

template <typename Mark, typename Visitor>
void VisitClock(Visitor& v, const std::string& prefix, Mark& mark)
{
    v.Field(prefix + "Year", mark.Year);
    v.Field(prefix + "Month", mark.Month);
    v.Field(prefix + "Day", mark.Day);
    v.Field(prefix + "Hour", mark.Hour);
    v.Field(prefix + "Minute", mark.Minute);
    v.Field(prefix + "Second", mark.Second);
}

// Start .. EndingTimes, shared by the user's record and the unit's; a missing EndingTimes
// counts every start as ended normally.
template <typename Record, typename Visitor> void VisitTotals(Visitor& v, Record& r)
{
    VisitClock(v, "Start", r.Start);
    VisitClock(v, "Last", r.Last);
    v.Field("Time", r.Time);
    v.Field("StartingTimes", r.StartingTimes);
    v.Field("EndingTimes", r.EndingTimes, r.StartingTimes);
}

template <typename Record, typename Visitor>
void VisitPublicSystem(Visitor& v, Record& r, const std::string& programFolder)
{
    v.Field("Version", r.Version);
    v.Field("Path", r.Path, programFolder);
    v.Field("Time", r.Time);
    v.Field("StartingTimes", r.StartingTimes);
    v.Field("EndingTimes", r.EndingTimes);
    v.Field("Completed", r.Completed);
}

template <typename Record, typename Visitor> void VisitSystem(Visitor& v, Record& r)
{
    v.Field("IsAllRight", r.IsAllRight);
    VisitTotals(v, r);
    v.Field("OverLapTime", r.OverLapTime);
    v.Field("DayGraphMax", r.DayGraphMax);
    v.Field("MonthGraphMax", r.MonthGraphMax);
    v.Field("YearGraphMax", r.YearGraphMax);
    v.Field("MSG", r.MSG);
    v.Field("MSGCount", r.MSGCount);
    v.Field("MSGAI", r.MSGAI);
    v.Field("KeepWatchApplication", r.KeepWatchApplication);
    v.Field("ActivedApplication", r.ActivedApplication);
    v.Field("CheckFreeSpace", r.CheckFreeSpace);
    v.Field("Timer", r.Timer);
    v.Field("Completed", r.Completed);
    v.Field("ShowSysInfo", r.ShowSysInfo);
    v.Field("FileBackup", r.FileBackup);
    v.Field("CloseMSG", r.CloseMSG);
    v.Field("CloseMSGTime", r.CloseMSGTime);
    v.Field("InfoFormat", r.InfoFormat);
    v.Field("NextPertyTime", r.NextPertyTime);
    v.Field("PauseWhileLocked", r.PauseWhileLocked);
}

template <typename Record, typename Visitor> void VisitUnitSystem(Visitor& v, Record& r)
{
    VisitTotals(v, r);
    v.Field("Completed", r.Completed);
}

constexpr std::size_t kPublicSystemKeys = 6;
constexpr std::size_t kSystemKeys = 35;
constexpr std::size_t kUnitSystemKeys = 16;

// One query for the whole section; the same result as one lookup per key with its default.
template <typename Record, typename Visit>
Result<Record> ReadRecord(SettingsStore& store, const std::string& section,
                          std::vector<Error>* badValues, Visit visit)
{
    auto values = store.GetAllValues(section);
    if (!values)
        return std::unexpected(std::move(values.error()));
    Reader reader(section, *values, badValues);
    Record record;
    visit(reader, record);
    return reader.Finish(std::move(record));
}

template <typename Record, typename Visit>
Status WriteRecord(SettingsStore& store, const std::string& section, std::size_t keys,
                   const Record& record, Visit visit)
{
    Writer writer(keys);
    visit(writer, record);
    return store.SaveValues(section, writer.Values());
}

} // namespace

std::string RegistryRecords::SystemSection(const std::optional<std::string>& userName) const
{
    return m_locations.SectionPath(kSystemLeaf, MeasureKind::Personal, userName);
}

Result<PublicSystemRecord> RegistryRecords::ReadPublicSystem(std::vector<Error>* badValues) const
{
    const std::string& folder = m_locations.ProgramFolder();
    return ReadRecord<PublicSystemRecord>(
        m_store, kPublicSystemSection, badValues,
        [&](Reader& v, PublicSystemRecord& r) { VisitPublicSystem(v, r, folder); });
}

Status RegistryRecords::WritePublicSystem(const PublicSystemRecord& record) const
{
    const std::string& folder = m_locations.ProgramFolder();
    return WriteRecord(
        m_store, kPublicSystemSection, kPublicSystemKeys, record,
        [&](Writer& v, const PublicSystemRecord& r) { VisitPublicSystem(v, r, folder); });
}

Result<Version1SystemRecord> RegistryRecords::ReadVersion1System() const
{
    return ReadRecord<Version1SystemRecord>(m_store, "System", nullptr,
                                            [](Reader& v, Version1SystemRecord& r) {
                                                v.Field("Version", r.Version);
                                                VisitClock(v, "Start", r.Start);
                                                VisitClock(v, "Last", r.Last);
                                                v.Field("Time", r.Time);
                                                v.Field("StartingTimes", r.StartingTimes);
                                                v.Field("EndingTimes", r.EndingTimes);
                                                v.Field("OverLapTime", r.OverLapTime);
                                                v.Field("DayGraphMax", r.DayGraphMax);
                                                v.Field("MonthGraphMax", r.MonthGraphMax);
                                                v.Field("YearGraphMax", r.YearGraphMax);
                                                v.Field("Path", r.Path);
                                                v.Field("MSG", r.MSG);
                                                v.Field("MSGCount", r.MSGCount);
                                                v.Field("MSGAI", r.MSGAI);
                                            });
}

Result<SystemRecord> RegistryRecords::ReadSystem(std::optional<std::string> userName,
                                                 std::vector<Error>* badValues) const
{
    return ReadRecord<SystemRecord>(m_store, SystemSection(userName), badValues,
                                    [](Reader& v, SystemRecord& r) { VisitSystem(v, r); });
}

Status RegistryRecords::WriteSystem(const SystemRecord& record,
                                    std::optional<std::string> userName) const
{
    return WriteRecord(m_store, SystemSection(userName), kSystemKeys, record,
                       [](Writer& v, const SystemRecord& r) { VisitSystem(v, r); });
}

Result<GroupSystemRecord> RegistryRecords::ReadUnitSystem(std::optional<std::string> name,
                                                          MeasureKind kind,
                                                          std::vector<Error>* badValues) const
{
    return ReadRecord<GroupSystemRecord>(
        m_store, m_locations.SectionPath(kSystemLeaf, kind, name), badValues,
        [](Reader& v, GroupSystemRecord& r) { VisitUnitSystem(v, r); });
}

Status RegistryRecords::WriteUnitSystem(const GroupSystemRecord& record,
                                        std::optional<std::string> name,
                                        std::optional<std::uint8_t> mode) const
{
    std::optional<MeasureKind> userKind;
    if (mode)
        userKind = KindOf(*mode);
    return WriteRecord(
        m_store, m_locations.SectionPath(kSystemLeaf, MeasureKind::CurrentUnit, name, userKind),
        kUnitSystemKeys, record,
        [](Writer& v, const GroupSystemRecord& r) { VisitUnitSystem(v, r); });
}

SettingValues RegistryRecords::PublicSystemValues(const PublicSystemRecord& record) const
{
    Writer writer(kPublicSystemKeys);
    VisitPublicSystem(writer, record, m_locations.ProgramFolder());
    return writer.Values();
}

SettingValues RegistryRecords::SystemValues(const SystemRecord& record)
{
    Writer writer(kSystemKeys);
    VisitSystem(writer, record);
    return writer.Values();
}

SettingValues RegistryRecords::UnitSystemValues(const GroupSystemRecord& record)
{
    Writer writer(kUnitSystemKeys);
    VisitUnitSystem(writer, record);
    return writer.Values();
}

Status RegistryRecords::WriteCounted(const PublicSystemRecord& publicSystem,
                                     const SystemRecord& system,
                                     const GroupSystemRecord* unit) const
{
    const std::string& folder = m_locations.ProgramFolder();
    Writer pub(kPublicSystemKeys);
    VisitPublicSystem(pub, publicSystem, folder);
    Writer sys(kSystemKeys);
    VisitSystem(sys, system);
    const std::string publicSection = kPublicSystemSection;
    const std::string systemSection = SystemSection(std::nullopt);
    std::vector<SectionValues> parts{{publicSection, pub.Values()}, {systemSection, sys.Values()}};
    Writer unitWriter(kUnitSystemKeys);
    const std::string unitSection = m_locations.SectionPath(kSystemLeaf, MeasureKind::CurrentUnit);
    if (unit != nullptr) {
        VisitUnitSystem(unitWriter, *unit);
        parts.push_back({unitSection, unitWriter.Values()});
    }
    return m_store.SaveSections(parts);
}

} // namespace kalvora
