#include "runtime/PasswordLock.h"

#include "base/PasswordDigest.h"
#include "runtime/RunState.h"
#include "runtime/Ui.h"

namespace kalvora {

bool IsLocked(const RunState& state, bool guardFlag)
{
    return !state.Ticks.InputedPassWord && state.CurrentUser.UsePassWord && guardFlag;
}

void ShowLockedRefusal(Ui& ui)
{
    ui.MessageBox("fSysTray", "パスワードが解除されていません。", MsgStyle::OkOnly, kProgramTitle);
}

bool PassGuard(const RunState& state, bool guardFlag, Ui& ui)
{
    if (!IsLocked(state, guardFlag))
        return true;
    ShowLockedRefusal(ui);
    return false;
}

void Lock(RunState& state, Ui& ui)
{
    state.Ticks.InputedPassWord = false;
    ui.ShowMessage();
    ui.ShowMessage("ロックされました。各機能を利用するには再度パスワードを入力してください。");
}

void Unlock(RunState& state, Ui& ui)
{
    ui.ShowMessage();
    ui.ShowMessage("パスワードを受理しました。各機能は公開されます。");
    state.Ticks.InputedPassWord = true;
}

bool EnterPassword(RunState& state, std::int32_t entered, Ui& ui)
{
    if (!PasswordMatches(state.CurrentUser.PassWord, entered, PasswordKind::User)) {
        ui.MessageBox("fPassWord", "パスワードが違っています。", MsgStyle::OkOnly, kProgramTitle);
        return false;
    }
    Unlock(state, ui);
    return true;
}

} // namespace kalvora
