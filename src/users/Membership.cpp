#include "users/Membership.h"

#include "base/AsciiText.h"
#include "base/PasswordDigest.h"
#include "platform/FileSystem.h"
#include "records/RecordMaintenance.h"
#include "storage/ErrorLog.h"
#include "storage/Locations.h"
#include "storage/RegistryRecords.h"
#include "storage/UserFiles.h"
#include "users/GroupAdmin.h"
#include "users/MoveIntent.h"
#include "users/UndoSteps.h"
#include "users/UnitSums.h"

#include <algorithm>

namespace kalvora {
namespace {

// A shared unit: a group by name, or the public group.
struct Unit {
    std::optional<std::string> group;

    MeasureKind Kind() const { return group ? MeasureKind::Group : MeasureKind::Public; }
    std::uint8_t Mode() const { return group ? 2 : 1; }
};

std::string Failed(const std::string& what, const Error& error)
{
    return what + ": " + error.description;
}

std::string UnitFile(const GroupServices& s, const Unit& unit)
{
    return s.locations.DataPath("Kalvo.KVD", unit.Kind(), unit.group);
}

std::string EntriesFile(const GroupServices& s, const std::string& group)
{
    return s.locations.DataPath("Entry.sys", MeasureKind::Group, group);
}

// The fields held at a limit go to the error log; the change itself stands either way.
void LogHeld(GroupServices& s, const char* operation, const std::string& path,
             const std::vector<std::string>& held)
{
    if (held.empty())
        return;
    auto file = s.log.OpenLog();
    if (!file)
        return;
    for (const std::string& line : held)
        (void)file->Write(std::string(operation) + ": " + path + " " + line + "\r\n");
}

// The personal half of a move: the user's totals and records, read once each.
struct Personal {
    SystemRecord totals;
    std::vector<DayRecord> records;
};

Changed<Personal> ReadPersonal(GroupServices& s, const std::string& name)
{
    Personal p;
    auto totals = s.registry.ReadSystem(name);
    if (!totals)
        return std::unexpected(Failed("個人のシステム設定を読めません", totals.error()));
    p.totals = *totals;
    auto records =
        LoadRecords(s.fs, s.locations.DataPath("Kalvo.KVD", MeasureKind::Personal, name));
    if (!records)
        return std::unexpected(records.error());
    p.records = std::move(*records);
    return p;
}

struct UnitState {
    GroupSystemRecord totals;
    std::vector<DayRecord> records;
};

// The unit's new records and totals in place of the old ones, and the user's record last, as
// the step that makes the move count; whatever was written is put back when a later step fails.
// The state before is kept first, so that a move cut off by a crash is undone at the next start.
Changed<void> Commit(GroupServices& s, const Unit& unit, const UnitChange& change,
                     const UnitState& old, const std::optional<EntryList>& newEntries,
                     const std::optional<EntryList>& oldEntries, const UserRecord& oldUser,
                     const UserRecord& user, bool join)
{
    const MoveIntent intent{
        join,       user.Name,  unit.group,  oldUser.AccessMode, oldUser.GroupName,
        old.totals, oldEntries, old.records, change.totals,      RecordsDigest(change.records)};
    if (auto begun = BeginMove(s, intent); !begun)
        return std::unexpected(begun.error());
    const std::string file = UnitFile(s, unit);
    // The record of the move goes once every repair went through; otherwise the next start
    // puts back the rest.
    bool repaired = true;
    UndoSteps undo;
    undo.Add([&] {
        if (repaired)
            (void)EndMove(s);
    });
    if (auto stored = StoreRecords(s.fs, file, change.records); !stored)
        return std::unexpected(stored.error());
    undo.Add([&] { repaired = StoreRecords(s.fs, file, old.records).has_value() && repaired; });

    if (auto written = s.registry.WriteUnitSystem(change.totals, unit.group, unit.Mode()); !written)
        return std::unexpected(Failed("計測単位のシステム設定に書き込めません", written.error()));
    undo.Add([&] {
        repaired =
            s.registry.WriteUnitSystem(old.totals, unit.group, unit.Mode()).has_value() && repaired;
    });

    if (newEntries) {
        const std::string entries = EntriesFile(s, *unit.group);
        if (auto written = s.users.WriteEntries(*newEntries, entries); !written)
            return std::unexpected(
                Failed("メンバー一覧 (Entry.sys) に書き込めません", written.error()));
        undo.Add([&, entries] {
            repaired = s.users.WriteEntries(*oldEntries, entries).has_value() && repaired;
        });
    }

    if (auto saved = s.users.SaveUser(user); !saved)
        return std::unexpected(Failed("ユーザー情報 (Users.sys) に書き込めません", saved.error()));
    undo.Add([&] { repaired = s.users.SaveUser(oldUser).has_value() && repaired; });

    if (auto ended = EndMove(s); !ended)
        return std::unexpected(ended.error());
    undo.Keep();
    return {};
}

Changed<UnitState> ReadUnit(GroupServices& s, const Unit& unit)
{
    UnitState state;
    auto totals = s.registry.ReadUnitSystem(unit.group, unit.Kind());
    if (!totals)
        return std::unexpected(Failed("計測単位のシステム設定を読めません", totals.error()));
    state.totals = *totals;
    auto records = LoadRecords(s.fs, UnitFile(s, unit));
    if (!records)
        return std::unexpected(records.error());
    state.records = std::move(*records);
    return state;
}

Changed<UserRecord> RegisteredUser(GroupServices& s, const std::string& name)
{
    auto found = s.users.FindUser(name);
    if (!found)
        return std::unexpected(Failed("ユーザー情報 (Users.sys) を読めません", found.error()));
    if (*found == 0)
        return std::unexpected("ユーザー " + name + " は登録されていません。");
    auto user = s.users.ReadUser(*found);
    if (!user)
        return std::unexpected(Failed("ユーザー情報 (Users.sys) を読めません", user.error()));
    return *user;
}

struct JoinPlan {
    UserRecord user;
    std::optional<GroupRecord> group;
    std::optional<EntryList> entries;
    std::size_t slot = 0;
};

Changed<JoinPlan> PlanJoin(GroupServices& s, const std::string& userName, const JoinTarget& target)
{
    JoinPlan plan;
    auto user = RegisteredUser(s, userName);
    if (!user)
        return std::unexpected(user.error());
    plan.user = *user;
    if (!target.group)
        return plan;
    const std::string& name = *target.group;
    auto number = s.users.FindGroup(name);
    if (!number)
        return std::unexpected(Failed("グループ情報 (Group.sys) を読めません", number.error()));
    if (*number == 0 || !IsSafePathName(name) || TrimSpaces(name).empty())
        return std::unexpected("グループ " + name + " は見つかりません。転入できません。");
    auto group = s.users.ReadGroup(*number);
    if (!group)
        return std::unexpected(Failed("グループ情報 (Group.sys) を読めません", group.error()));
    if (!EntryPassWordMatches(*group, target.password))
        return std::unexpected(kWrongEntryPassWord);
    auto entries = s.users.ReadEntries(EntriesFile(s, name));
    if (!entries)
        return std::unexpected(Failed("メンバー一覧 (Entry.sys) を読めません", entries.error()));
    const auto free = std::find_if(entries->begin(), entries->end(), [](const std::string& slot) {
        return TrimSpaces(slot).empty();
    });
    if (free == entries->end())
        return std::unexpected("グループ " + name + " のメンバーは一杯です(" +
                               std::to_string(kEntrySlots) + "人)。転入できません。");
    plan.group = *group;
    plan.entries = *entries;
    plan.slot = static_cast<std::size_t>(free - entries->begin());
    return plan;
}

} // namespace

bool EntryPassWordMatches(const GroupRecord& group, std::optional<std::int32_t> answer)
{
    if (!group.UseEntryPassWord)
        return true;
    return answer && PasswordMatches(group.EntryPassWord, *answer, PasswordKind::Group);
}

Changed<void> CheckJoin(GroupServices& s, const std::string& userName, const JoinTarget& target)
{
    auto plan = PlanJoin(s, userName, target);
    if (!plan)
        return std::unexpected(plan.error());
    return {};
}

Changed<bool> SeparateUser(GroupServices& s, const std::string& userName)
{
    if (auto recovered = RecoverMove(s); !recovered)
        return std::unexpected(recovered.error());
    auto user = RegisteredUser(s, userName);
    if (!user)
        return std::unexpected(user.error());
    if (user->AccessMode == 0)
        return false;
    Unit unit;
    if (user->AccessMode == 2)
        unit.group = TrimSpaces(user->GroupName);
    std::optional<EntryList> oldEntries;
    std::optional<EntryList> newEntries;
    if (unit.group) {
        // A group that is gone has nothing left to take the history out of: the user only
        // becomes personal again.
        auto number = s.users.FindGroup(*unit.group);
        if (!number)
            return std::unexpected(Failed("グループ情報 (Group.sys) を読めません", number.error()));
        if (*number == 0 || !IsSafePathName(*unit.group) || unit.group->empty()) {
            UserRecord left = *user;
            left.AccessMode = 0;
            left.GroupName.clear();
            if (auto saved = s.users.SaveUser(left); !saved)
                return std::unexpected(
                    Failed("ユーザー情報 (Users.sys) に書き込めません", saved.error()));
            return false;
        }
        auto entries = s.users.ReadEntries(EntriesFile(s, *unit.group));
        if (!entries)
            return std::unexpected(
                Failed("メンバー一覧 (Entry.sys) を読めません", entries.error()));
        oldEntries = *entries;
        newEntries = *entries;
        const auto slot =
            std::find_if(newEntries->begin(), newEntries->end(),
                         [&](const std::string& n) { return TrimSpaces(n) == userName; });
        if (slot != newEntries->end())
            slot->clear();
    }
    auto personal = ReadPersonal(s, userName);
    if (!personal)
        return std::unexpected(personal.error());
    auto old = ReadUnit(s, unit);
    if (!old)
        return std::unexpected(old.error());
    const UnitChange change =
        LeftUnit(old->records, old->totals, personal->records, personal->totals);
    UserRecord left = *user;
    left.AccessMode = 0;
    left.GroupName.clear();
    if (auto done = Commit(s, unit, change, *old, newEntries, oldEntries, *user, left, false);
        !done)
        return std::unexpected(done.error());
    LogHeld(s, "SeparateUser", UnitFile(s, unit), change.held);
    if (unit.group && UserFiles::CountEntries(*newEntries) == 0) {
        RemoveGroup(s, *unit.group);
        return true;
    }
    return false;
}

Changed<void> UniteUser(GroupServices& s, const std::string& userName, const JoinTarget& target)
{
    if (auto recovered = RecoverMove(s); !recovered)
        return std::unexpected(recovered.error());
    auto plan = PlanJoin(s, userName, target);
    if (!plan)
        return std::unexpected(plan.error());
    const Unit unit{target.group};
    // A join that already went through is not counted twice; one from another unit waits for
    // the leave.
    if (plan->user.AccessMode != 0) {
        if (plan->user.AccessMode == unit.Mode() &&
            TrimSpaces(plan->user.GroupName) == target.group.value_or(std::string()))
            return {};
        return std::unexpected("ユーザー " + userName +
                               " はほかの計測単位に入っています。転入できません。");
    }
    std::optional<EntryList> newEntries;
    if (plan->entries) {
        newEntries = *plan->entries;
        (*newEntries)[plan->slot] = userName;
    }
    auto personal = ReadPersonal(s, userName);
    if (!personal)
        return std::unexpected(personal.error());
    auto old = ReadUnit(s, unit);
    if (!old)
        return std::unexpected(old.error());
    const UnitChange change =
        JoinedUnit(old->records, old->totals, personal->records, personal->totals);
    UserRecord joined = plan->user;
    joined.AccessMode = unit.Mode();
    joined.GroupName = target.group.value_or(std::string());
    if (auto done =
            Commit(s, unit, change, *old, newEntries, plan->entries, plan->user, joined, true);
        !done)
        return std::unexpected(done.error());
    LogHeld(s, "UniteUser", UnitFile(s, unit), change.held);
    return {};
}

} // namespace kalvora
