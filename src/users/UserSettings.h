#pragma once

#include "base/Error.h"
#include "storage/UserRecords.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvora {

class Ui;
class UserFiles;
struct RunState;

// A guard flag of the PassWord tab, in the order of its check boxes chkUserCheck_0 .. _7.
struct GuardFlag {
    const char* caption;
    bool UserRecord::*flag;
};
inline constexpr std::size_t kGuardCount = 8;
inline constexpr std::array<GuardFlag, kGuardCount> kGuardFlags{{
    {"システム記録", &UserRecord::CheckSystem},
    {"グラフ表示", &UserRecord::CheckGraph},
    {"日記", &UserRecord::CheckDiary},
    {"環境設定", &UserRecord::CheckSetup},
    {"システムエディット", &UserRecord::CheckSysEdit},
    {"タイマーエディット", &UserRecord::CheckTimer},
    {"ユーザーエディット", &UserRecord::CheckUserEdit},
    {"メンテナンス", &UserRecord::CheckMaintenance},
}};
using GuardChoices = std::array<bool, kGuardCount>;

GuardChoices GuardsOf(const UserRecord& user);
UserRecord WithProtection(UserRecord user, bool usePassWord, const GuardChoices& guards);

// The text form of a password number, "0000-0000", and back. Only for a number being entered:
// a stored password is never turned into text.
std::string ConvertPassWord(std::int32_t number);
std::int32_t ConvertPassWord(std::string_view text);

// The tabs of the user edit window, in their order.
enum class UserTab { PassWord, UserEntry, GroupEdit, GroupCustom };
struct UserTabSpec {
    UserTab tab;
    const char* key;
    const char* caption;
    const char* toolTip;
};
extern const std::array<UserTabSpec, 4> kUserTabs;
// Only PassWord for a user without a name; GroupCustom only for the manager of the user's group.
std::vector<UserTab> VisibleUserTabs(const UserRecord& user, const GroupRecord& group);

// Whether a password has been chosen: the new-user value 0 (clear, or as the digest the first
// save made of it) counts as none. Never discloses the password.
bool HasChosenPassword(std::int32_t stored);
std::string PasswordStateText(std::int32_t stored);

// A password question: the number confirmed, nullopt when the window was closed without 決定.
using PasswordQuestion = std::function<std::optional<std::int32_t>(const std::string& prompt)>;

enum class PasswordChange { Changed, Cancelled, Mismatch, SaveFailed };

// The PassWord tab: switches protection and the guards, changes the password. Every change
// goes to Users.sys at once and becomes the current user only once it is stored.
class UserSettings {
public:
    static constexpr const char* kOwner = "fUserEdit";

    UserSettings(RunState& state, UserFiles& users, Ui& ui)
        : m_state(state), m_users(users), m_ui(ui)
    {
    }

    // "更新": asks first; false when the user said No or the save failed.
    bool Update(bool usePassWord, const GuardChoices& guards);

    // "パスワードを変更": asks twice; the digest is made once, after both answers agreed.
    PasswordChange ChangePassWord(const PasswordQuestion& ask);

private:
    bool Save(const UserRecord& user);

    RunState& m_state;
    UserFiles& m_users;
    Ui& m_ui;
};

} // namespace kalvora
