#include "ctl/FleetLocal.h"

#include "ctl/Pq.h"

#include "base/Sha256.h"
#include "platform/FileSystem.h"
#include "storage/DayRecordCodec.h"
#include "storage/Locations.h"
#include "storage/RegistryRecords.h"
#include "storage/SettingsStore.h"
#include "storage/UserFiles.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace kalvora::ctl {
namespace {

constexpr const char* kLedgerName = "Fleet.ledger";
constexpr const char* kLedgerMagic = "kalvora-fleet-ledger 1";
constexpr const char* kRecordFileName = "Kalvo.KVD";

std::string Hex(const std::array<std::uint8_t, 32>& digest)
{
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t b : digest) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

bool Exists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// A record file read until two reads agree: the recorder rewrites today's record in place
// every second, and one read could meet half of such a write.
Result<std::string> ReadSettled(FileSystem& fs, const std::string& path)
{
    auto last = fs.ReadAll(path);
    if (!last)
        return last;
    for (int tries = 0; tries < 20; ++tries) {
        auto again = fs.ReadAll(path);
        if (!again)
            return again;
        if (*again == *last)
            return last;
        last = std::move(again);
    }
    return Fail(EAGAIN, path + ": 記録が書き換わり続けていて読めません");
}

void AddUnit(FleetData& data, const std::string& kind, const std::string& unit,
             const std::string& user, const std::string& bytes)
{
    std::map<std::tuple<int, int, int>, int> seen;
    // A record being appended is not whole yet; it goes with the next push.
    const std::size_t count = bytes.size() / kDayRecordSize;
    for (std::size_t i = 0; i < count; ++i) {
        const DayRecord r =
            UnpackDayRecord(std::string_view(bytes).substr(i * kDayRecordSize, kDayRecordSize));
        FleetDay d;
        d.kind = kind;
        d.unit = unit;
        d.user = user;
        d.year = r.Date.Year;
        d.month = r.Date.Month;
        d.day = r.Date.Day;
        d.seq = seen[{d.year, d.month, d.day}]++;
        d.seconds = r.Time;
        d.starts = r.Times;
        d.hours = r.Hour;
        data.days.push_back(std::move(d));
    }
}

std::string Unescape(const std::string& field)
{
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            text += field[i];
            continue;
        }
        const char c = field[++i];
        text += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return text;
}

} // namespace

Result<FleetData> GatherFleetData(const std::string& home, SettingsStore& store)
{
    FileSystem& fs = PosixFiles();
    Locations locations(home);
    UserFiles files(fs, locations);
    std::vector<UserRecord> users;
    if (Exists(home + "Users.sys")) {
        auto count = files.CountUsers();
        if (!count)
            return std::unexpected(count.error());
        for (std::int32_t n = 1; n <= *count; ++n) {
            auto user = files.ReadUser(n);
            if (!user)
                return std::unexpected(user.error());
            if (!TrimSpaces(user->Name).empty() && IsSafePathName(TrimSpaces(user->Name)))
                users.push_back(*user);
        }
    }
    std::vector<std::string> groups;
    if (Exists(home + "Group.sys")) {
        auto count = files.CountGroups();
        if (!count)
            return std::unexpected(count.error());
        for (std::int32_t n = 1; n <= *count; ++n) {
            auto group = files.ReadGroup(n);
            if (!group)
                return std::unexpected(group.error());
            const std::string name = TrimSpaces(group->GroupName);
            if (!name.empty() && IsSafePathName(name))
                groups.push_back(name);
        }
    }

    // A group a user measures in counts even when Group.sys does not list it.
    for (const UserRecord& u : users) {
        const std::string name = TrimSpaces(u.GroupName);
        if (!name.empty() && IsSafePathName(name) &&
            std::find(groups.begin(), groups.end(), name) == groups.end())
            groups.push_back(name);
    }

    FleetData data;
    auto add = [&](const std::string& kind, MeasureKind measure, const std::string& unit,
                   const std::string& user) -> Status {
        const std::string path = locations.DataPath(
            kRecordFileName, measure,
            measure == MeasureKind::Public ? std::nullopt : std::optional<std::string>(unit));
        if (!Exists(path))
            return {};
        auto bytes = ReadSettled(fs, path);
        if (!bytes)
            return std::unexpected(bytes.error());
        AddUnit(data, kind, unit, user, *bytes);
        return {};
    };
    for (const UserRecord& u : users) {
        const std::string name = TrimSpaces(u.Name);
        if (auto added = add("personal", MeasureKind::Personal, name, name); !added)
            return std::unexpected(added.error());
    }
    for (const std::string& g : groups)
        if (auto added = add("group", MeasureKind::Group, g, ""); !added)
            return std::unexpected(added.error());
    if (auto added = add("public", MeasureKind::Public, "", ""); !added)
        return std::unexpected(added.error());

    RegistryRecords registry(store, locations);
    auto read = store.ReadConsistently([&]() -> Status {
        for (const UserRecord& u : users) {
            const std::string name = TrimSpaces(u.Name);
            std::vector<Error> bad;
            auto system = registry.ReadSystem(name, &bad);
            if (!system)
                return std::unexpected(system.error());
            FleetUser f;
            f.name = name;
            f.starts = system->StartingTimes;
            f.ends = system->EndingTimes;
            f.downs = std::max(0, f.starts - f.ends - 1);
            f.seconds = system->Time;
            data.users.push_back(std::move(f));
        }
        return {};
    });
    if (!read)
        return std::unexpected(read.error());
    return data;
}

namespace {

// Every push builds the text of every row to find the changed ones: no temporaries here.
void AppendNumber(std::string& text, std::int64_t value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text += '\t';
    text.append(digits, end);
}

} // namespace

std::string DayKey(const FleetDay& d)
{
    std::string key;
    key.reserve(48);
    pq::AppendCopyField(key, d.kind);
    key += '\t';
    pq::AppendCopyField(key, d.unit);
    for (const std::int32_t n : {d.year, d.month, d.day, d.seq})
        AppendNumber(key, n);
    return key;
}

std::string DayCopyRow(const FleetDay& d)
{
    std::string row;
    row.reserve(160);
    pq::AppendCopyField(row, d.kind);
    row += '\t';
    pq::AppendCopyField(row, d.unit);
    row += '\t';
    pq::AppendCopyField(row, d.user);
    for (const std::int32_t n : {d.year, d.month, d.day, d.seq, d.seconds, d.starts})
        AppendNumber(row, n);
    for (const std::int16_t h : d.hours)
        AppendNumber(row, h);
    return row;
}

std::string UserCopyRow(const FleetUser& u)
{
    std::string row;
    pq::AppendCopyField(row, u.name);
    row += '\t' + std::to_string(u.starts) + '\t' + std::to_string(u.ends) + '\t' +
           std::to_string(u.downs) + '\t' + std::to_string(u.seconds);
    return row;
}

std::string ContentHash(const std::string& row)
{
    std::uint64_t h = 14695981039346656037ULL;
    for (const char c : row) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

std::string LedgerPath(const std::string& home)
{
    return home + kLedgerName;
}

std::optional<FleetLedger> ParseLedger(std::string_view bytes)
{
    std::istringstream in{std::string(bytes)};
    std::string line;
    FleetLedger ledger;
    if (!std::getline(in, line) || line != kLedgerMagic)
        return std::nullopt;
    if (!std::getline(in, ledger.machineId) || !std::getline(in, line))
        return std::nullopt;
    ledger.conninfo = Unescape(line);
    if (!std::getline(in, ledger.lastPush))
        return std::nullopt;
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos)
            return std::nullopt;
        ledger.hashes.emplace(line.substr(tab + 1), line.substr(0, tab));
    }
    return ledger;
}

std::string LedgerText(const FleetLedger& ledger)
{
    std::string conninfo;
    pq::AppendCopyField(conninfo, ledger.conninfo);
    std::string text = std::string(kLedgerMagic) + "\n" + ledger.machineId + "\n" + conninfo +
                       "\n" + ledger.lastPush + "\n";
    std::vector<const std::pair<const std::string, std::string>*> rows;
    rows.reserve(ledger.hashes.size());
    for (const auto& row : ledger.hashes)
        rows.push_back(&row);
    std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->first < b->first; });
    for (const auto* row : rows)
        text += row->second + "\t" + row->first + "\n";
    return text;
}

std::optional<FleetLedger> ReadLedger(const std::string& home)
{
    std::ifstream in(LedgerPath(home), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in && !in.eof())
        return std::nullopt;
    return ParseLedger(bytes.str());
}

Status WriteLedger(const std::string& home, const FleetLedger& ledger)
{
    return PosixFiles().ReplaceAll(LedgerPath(home), LedgerText(ledger));
}

Result<std::string> ThisMachineId()
{
    const char* file = std::getenv("KALVORA_MACHINE_ID_FILE");
    const std::string path = file && *file ? file : "/etc/machine-id";
    std::ifstream in(path);
    std::string id;
    if (!in || !std::getline(in, id))
        return Fail(ENOENT, path + " を読めません。このマシンを識別できません");
    while (!id.empty() && (id.back() == ' ' || id.back() == '\r'))
        id.pop_back();
    if (id.empty())
        return Fail(EINVAL, path + " が空です。このマシンを識別できません");
    return Hex(Sha256("kalvora-fleet:" + id));
}

} // namespace kalvora::ctl
