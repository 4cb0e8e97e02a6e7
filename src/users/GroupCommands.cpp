#include "users/GroupCommands.h"

#include "base/AsciiText.h"
#include "base/PasswordDigest.h"
#include "runtime/Ui.h"
#include "storage/UserFiles.h"
#include "users/Membership.h"
#include "users/UnitNames.h"

namespace kalvora {
namespace {

const char* const kAskEntryPassWord = "ｴﾝﾄﾘﾊﾟｽﾜｰﾄﾞを入力して下さい";

bool IsAnswer(const std::optional<std::int32_t>& answer)
{
    return answer && *answer != kPasswordCancelled;
}

} // namespace

EntryKind CurrentEntryKind(const UserRecord& user)
{
    switch (user.AccessMode) {
    case 1: return EntryKind::Public;
    case 2: return EntryKind::Group;
    default: return EntryKind::Personal;
    }
}

std::string EntryPassWordStateText(bool use, std::int32_t stored, bool pending)
{
    if (pending)
        return "新しいパスワード (更新で保存)";
    if (!use)
        return "使用しない";
    return stored == 0 ? "未設定" : "設定済み";
}

bool GroupCommands::Ask(const std::string& text)
{
    return m_s.ui.MessageBox(kOwner, text, MsgStyle::YesNo | MsgStyle::Question) == MsgAnswer::Yes;
}

void GroupCommands::Tell(const std::string& text)
{
    m_s.ui.MessageBox(kOwner, text, MsgStyle::OkOnly | MsgStyle::Exclamation);
}

bool GroupCommands::ChangeMode(const std::string& user, EntryKind kind, const std::string& group)
{
    if (!Ask("!!!!警告!!!!!!!!\nユーザー設定を変更します。不用意な変更は絶対に避けて下さい。\n"
             "本当に変更してよろしいですか？"))
        return false;
    Ui& ui = m_s.ui;
    ui.PushPointer(kPointerHourglass);
    JoinTarget target;
    if (kind == EntryKind::Group) {
        target.group = group;
        auto record = m_s.users.GetGroup(group);
        if (record && record->UseEntryPassWord)
            target.password = m_ask(kAskEntryPassWord);
    }
    // Everything a join needs is checked before the user leaves the old unit.
    if (kind != EntryKind::Personal) {
        if (auto checked = CheckJoin(m_s, user, target); !checked) {
            ui.PopPointer();
            m_s.ui.MessageBox(kOwner, checked.error(), MsgStyle::OkOnly);
            return false;
        }
    }
    ui.ShowProgress(kOwner, "ユーザーエントリ処理");
    ui.BeginStage("分離準備中");
    ui.SetStageText("分離中");
    auto left = SeparateUser(m_s, user);
    ui.EndStage();
    bool changed = left.has_value();
    if (left && kind != EntryKind::Personal) {
        ui.BeginStage("結合準備中");
        ui.SetStageText("結合中");
        auto joined = UniteUser(m_s, user, target);
        ui.EndStage();
        if (!joined) {
            ui.CloseProgress();
            ui.ResetPointer();
            Tell(joined.error() + "\n個人計測のままです。");
            return true;
        }
    }
    ui.CloseProgress();
    ui.ResetPointer();
    if (!left)
        Tell(left.error());
    return changed;
}

bool GroupCommands::AddGroup(const std::string& creator, NewGroup group, const ClockMark& now)
{
    group.name = TrimSpaces(group.name);
    auto names = GroupNames(m_s);
    if (!names) {
        Tell(names.error());
        return false;
    }
    if (auto fault = CheckUnitName(group.name, NameKind::Group, *names)) {
        Tell(fault == NameFault::Taken ? "既存のグループと名前が重複しています。既存のグループを削"
                                         "除してから再登録して下さい。"
                                       : NameFaultText(*fault));
        return false;
    }
    m_s.ui.PushPointer(kPointerHourglass);
    if (group.useEntryPassWord) {
        const auto answer = m_ask(kAskEntryPassWord);
        // A cancelled question stops the creation: a group is never locked by a non-password.
        if (!IsAnswer(answer)) {
            m_s.ui.ResetPointer();
            return false;
        }
        group.entryPassWord = *answer;
    }
    while (!group.message.empty() && group.message.back() == ' ')
        group.message.pop_back();
    auto created = CreateGroup(m_s, creator, group, now);
    m_s.ui.ResetPointer();
    if (!created)
        Tell(created.error());
    return created.has_value();
}

bool GroupCommands::RemoveGroupCommand(const std::string& group)
{
    auto members = GroupMembers(m_s, TrimSpaces(group));
    if (members && !members->empty()) {
        m_s.ui.MessageBox(kOwner, "ユーザが存在します。削除できません。", MsgStyle::OkOnly);
        return false;
    }
    m_s.ui.PushPointer(kPointerHourglass);
    auto removed = DeleteGroup(m_s, TrimSpaces(group));
    m_s.ui.ResetPointer();
    if (!removed)
        Tell(removed.error());
    return removed.has_value();
}

std::optional<std::int32_t> GroupCommands::AskNewEntryPassWord()
{
    auto answer = m_ask("新しいｴﾝﾄﾘﾊﾟｽﾜｰﾄﾞを入力して下さい");
    if (!IsAnswer(answer))
        return std::nullopt;
    return answer;
}

bool GroupCommands::Rewrite(const std::string& group, bool useEntryPassWord,
                            std::optional<std::int32_t> newPassWord, const std::string& message,
                            bool autoDelete, const std::string& newName,
                            const std::function<void(bool)>& hideWindow)
{
    auto record = m_s.users.GetGroup(group);
    if (!record || record->GroupName != group) {
        Tell("グループ " + group + " は見つかりません。");
        return false;
    }
    record->UseEntryPassWord = useEntryPassWord;
    if (newPassWord)
        record->EntryPassWord = DigestPassword(*newPassWord, PasswordKind::Group);
    record->Message = message;
    record->AutoDelete = autoDelete;
    if (auto saved = SaveGroupSettings(m_s, *record); !saved) {
        Tell(saved.error());
        return false;
    }
    const std::string wanted = TrimSpaces(newName);
    if (wanted == group)
        return true;
    auto names = GroupNames(m_s);
    if (!names) {
        Tell(names.error());
        return true;
    }
    if (auto fault = CheckUnitName(wanted, NameKind::Group, *names)) {
        m_s.ui.MessageBox(
            kOwner,
            fault == NameFault::Taken
                ? "既存のグループと名前が重複します。グループ名は変更できませんでした。"
                : NameFaultText(*fault),
            MsgStyle::OkOnly);
        return true;
    }
    if (!Ask("名前を変更してよろしいですか？"))
        return true;
    m_s.ui.ShowProgress(kOwner, "グループの名前を変更しています。");
    if (hideWindow)
        hideWindow(true);
    m_s.ui.SetProgress(0, 0, 65);
    auto renamed = RenameGroup(m_s, group, wanted);
    m_s.ui.SetProgress(65);
    m_s.ui.CloseProgress();
    if (hideWindow)
        hideWindow(false);
    if (!renamed)
        Tell(renamed.error());
    return true;
}

bool GroupCommands::SeparateMember(const std::string& member)
{
    if (!Ask("元に戻すことはできません、ユーザ" + member + "に分離しますか？"))
        return false;
    if (!Ask("元に戻すことはできません、ユーザ" + member + "に本当に分離しますか？"))
        return false;
    m_s.ui.PushPointer(kPointerHourglass);
    auto left = SeparateUser(m_s, member);
    m_s.ui.ResetPointer();
    if (!left) {
        Tell(left.error());
        return false;
    }
    m_s.ui.MessageBox(kOwner, "指定ユーザを分離しました。", MsgStyle::OkOnly);
    return true;
}

bool GroupCommands::Entrust(const std::string& group, const std::string& member)
{
    if (!Ask("元に戻すことはできません、ユーザ " + member + " に委任なさいますか？"))
        return false;
    if (!Ask("最終通告です、ユーザ " + member + " に本当に委任なさいますか？"))
        return false;
    m_s.ui.PushPointer(kPointerHourglass);
    m_s.ui.MessageBox(kOwner,
                      "今まで" + group + "の管理者ご苦労様でした。" + group + "の管理者はこれより" +
                          member + "として存続します。" +
                          "あなたはこのグループの一員として所属します。",
                      MsgStyle::OkOnly);
    auto handed = HandOverManager(m_s, group, member);
    m_s.ui.ResetPointer();
    if (!handed)
        Tell(handed.error());
    return handed.has_value();
}

bool GroupCommands::Resign(const std::string& group)
{
    if (!Ask(
            "ご退任なさいますと、このグループに管理者は今後再就任することはなくなってしまい、設定を"
            "変更することはできなくなります。\nご退任なさいますか？"))
        return false;
    if (!Ask("最終通告......\n本当にご退任なさいますか？"))
        return false;
    m_s.ui.PushPointer(kPointerHourglass);
    m_s.ui.MessageBox(kOwner,
                      "今まで" + group + "の管理者ご苦労様でした。" +
                          "あなたはこのグループの一員として所属します。",
                      MsgStyle::OkOnly);
    auto handed = HandOverManager(m_s, group, std::nullopt);
    m_s.ui.ResetPointer();
    if (!handed)
        Tell(handed.error());
    return handed.has_value();
}

bool GroupCommands::BreakUp(const std::string& group)
{
    if (!Ask("解散してよろしいですか？"))
        return false;
    if (!Ask("本当によろしいですか？"))
        return false;
    Ui& ui = m_s.ui;
    ui.PushPointer(kPointerHourglass);
    ui.ShowMessage();
    ui.ShowMessage("グループの解散を実行しています。");
    ui.ShowMessage("解散が終了すると所属していたユーザーは全て個人計測となり、自動削除が設定されて"
                   "いればグループは削除されます。");
    ui.ShowMessage();
    ui.ShowMessage("処理に時間がかかるため暫くお待ちください。");
    auto broken = BreakUpGroup(m_s, group);
    ui.ResetPointer();
    if (!broken)
        Tell(broken.error());
    return broken.has_value();
}

} // namespace kalvora
