#pragma once

#include "base/ClockMark.h"
#include "storage/UserRecords.h"
#include "users/GroupAdmin.h"
#include "users/GroupServices.h"
#include "users/UserSettings.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kalvora {

// The measurement a user chooses on the UserEntry tab, in the order of its options.
enum class EntryKind { Personal = 0, Group = 1, Public = 2 };

// Which option of the UserEntry tab the user's current mode disables.
EntryKind CurrentEntryKind(const UserRecord& user);

// What the entry password label shows: whether one is set or about to be, never the number.
std::string EntryPassWordStateText(bool use, std::int32_t stored, bool pending);

// The questions, messages and steps of the UserEntry, GroupEdit and GroupCustom commands. Each
// returns true when it changed something; the caller then reloads the user's state.
class GroupCommands {
public:
    static constexpr const char* kOwner = "fUserEdit";

    GroupCommands(GroupServices& services, PasswordQuestion ask)
        : m_s(services), m_ask(std::move(ask))
    {
    }

    // "更新" of UserEntry: asks, checks the join, leaves the old unit and joins the new one.
    bool ChangeMode(const std::string& user, EntryKind kind, const std::string& group);

    // "追加": false when refused, cancelled or failed, each said in a box.
    bool AddGroup(const std::string& creator, NewGroup group, const ClockMark& now);
    // "削除".
    bool RemoveGroupCommand(const std::string& group);

    // "ｴﾝﾄﾘﾊﾟｽﾜｰﾄﾞを変更": the new number, or nullopt when the question was cancelled.
    std::optional<std::int32_t> AskNewEntryPassWord();
    // "更新" of GroupCustom: the settings, then the name. `newPassWord` is a number just chosen.
    bool Rewrite(const std::string& group, bool useEntryPassWord,
                 std::optional<std::int32_t> newPassWord, const std::string& message,
                 bool autoDelete, const std::string& newName,
                 const std::function<void(bool)>& hideWindow = {});
    bool SeparateMember(const std::string& member);
    bool Entrust(const std::string& group, const std::string& member);
    bool Resign(const std::string& group);
    bool BreakUp(const std::string& group);

private:
    bool Ask(const std::string& text);
    void Tell(const std::string& text);

    GroupServices& m_s;
    PasswordQuestion m_ask;
};

} // namespace kalvora
