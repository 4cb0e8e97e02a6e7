#include "users/UserSettings.h"

#include "base/AsciiText.h"
#include "base/PasswordDigest.h"
#include "base/ValueText.h"
#include "runtime/RunState.h"
#include "runtime/Ui.h"
#include "storage/UserFiles.h"

#include <cstdio>

namespace kalvora {

const std::array<UserTabSpec, 4> kUserTabs{{
    {UserTab::PassWord, "PassWord", "パスワード", "適用個所やパスワードの設定"},
    {UserTab::UserEntry, "UserEntry", "ユーザーエントリ", "計測モードの変更"},
    {UserTab::GroupEdit, "GroupEdit", "グループエディット",
     "グループの新規作成やユーザのいないグループの削除"},
    {UserTab::GroupCustom, "GroupCustom", "グループカスタム",
     "グループの設定を変更\u3000管理者以外は権限がありません"},
}};

GuardChoices GuardsOf(const UserRecord& user)
{
    GuardChoices guards{};
    for (std::size_t i = 0; i < kGuardCount; ++i)
        guards[i] = user.*kGuardFlags[i].flag;
    return guards;
}

UserRecord WithProtection(UserRecord user, bool usePassWord, const GuardChoices& guards)
{
    user.UsePassWord = usePassWord;
    for (std::size_t i = 0; i < kGuardCount; ++i)
        user.*kGuardFlags[i].flag = guards[i];
    return user;
}

std::string ConvertPassWord(std::int32_t number)
{
    // The upper half rounded down, the last four digits of the whole as they are written.
    const std::int64_t n = number;
    const std::int64_t upper = n >= 0 ? n / 10000 : -((-n + 9999) / 10000);
    char upperText[24];
    std::snprintf(upperText, sizeof upperText, "%04lld", static_cast<long long>(upper));
    char wholeText[24];
    std::snprintf(wholeText, sizeof wholeText, "%04lld", static_cast<long long>(n));
    const std::string whole(wholeText);
    return std::string(upperText) + "-" + whole.substr(whole.size() - 4);
}

std::int32_t ConvertPassWord(std::string_view text)
{
    const std::string digits =
        std::string(text.substr(0, 4)) + std::string(text.size() > 5 ? text.substr(5, 4) : "");
    return LeadingInteger(digits);
}

std::vector<UserTab> VisibleUserTabs(const UserRecord& user, const GroupRecord& group)
{
    const std::string name = TrimSpaces(user.Name);
    if (name.empty())
        return {UserTab::PassWord};
    std::vector<UserTab> tabs{UserTab::PassWord, UserTab::UserEntry, UserTab::GroupEdit};
    if (user.AccessMode == 2 && group.HasManager && group.Manager == user.Name)
        tabs.push_back(UserTab::GroupCustom);
    return tabs;
}

bool HasChosenPassword(std::int32_t stored)
{
    // The digest of 0 is known without the rounds.
    return stored != 0 && stored != DigestPassword(0, PasswordKind::User);
}

std::string PasswordStateText(std::int32_t stored)
{
    return HasChosenPassword(stored) ? "パスワードは設定されています。"
                                     : "パスワードはまだ設定されていません。";
}

bool UserSettings::Save(const UserRecord& user)
{
    if (const Status saved = m_users.SaveUser(user); !saved) {
        m_ui.MessageBox(kOwner,
                        "ユーザー情報を保存できません。変更は取り消されました。\n" +
                            saved.error().description,
                        MsgStyle::OkOnly | MsgStyle::Critical);
        return false;
    }
    m_state.CurrentUser = user;
    return true;
}

bool UserSettings::Update(bool usePassWord, const GuardChoices& guards)
{
    if (m_ui.MessageBox(kOwner, "本当に変更してよろしいですか？", MsgStyle::YesNo) !=
        MsgAnswer::Yes)
        return false;
    return Save(WithProtection(m_state.CurrentUser, usePassWord, guards));
}

PasswordChange UserSettings::ChangePassWord(const PasswordQuestion& ask)
{
    // A closed question ends the change: the cancel marker is never an answer.
    const std::optional<std::int32_t> first = ask("新しいﾊﾟｽﾜｰﾄﾞを入力して下さい。");
    if (!first || !IsClearPassword(*first))
        return PasswordChange::Cancelled;
    const std::optional<std::int32_t> second = ask("もう一度ﾊﾟｽﾜｰﾄﾞを入力して下さい。");
    if (!second)
        return PasswordChange::Cancelled;
    if (*second != *first) {
        m_ui.MessageBox(kOwner, "前後でパスワードが違います。");
        return PasswordChange::Mismatch;
    }
    UserRecord user = m_state.CurrentUser;
    user.PassWord = DigestPassword(*first, PasswordKind::User);
    return Save(user) ? PasswordChange::Changed : PasswordChange::SaveFailed;
}

} // namespace kalvora
