#include "users/Registration.h"

#include "runtime/Recorder.h"
#include "runtime/Ui.h"
#include "platform/Clock.h"

namespace kalvora {

Result<UserRecord> RegisterUser(Recorder& recorder, const std::string& name)
{
    UserFiles& users = recorder.users;
    const auto found = users.FindUser(name);
    if (!found)
        return std::unexpected(found.error());
    if (*found != 0)
        return users.ReadUser(*found);

    const NewState fresh = UserFiles::NewUserDefaults(name, recorder.services.clock.Now());
    if (auto written = users.WriteUser(fresh.User); !written)
        return std::unexpected(written.error());
    if (auto written = recorder.registry.WriteSystem(fresh.System, name); !written)
        return std::unexpected(written.error());
    // The folders of the new user, who is not the current one yet.
    Locations(recorder.locations.ProgramFolder(), fresh.User).MakeFolders(recorder.services.fs);
    Ui& ui = recorder.services.ui;
    ui.ShowMessage();
    ui.ShowMessage("ご利用ありがとうございます。");
    ui.ShowMessage(std::string(kProgramTitle) + " に新規エントリしました。");
    ui.ShowMessage("現在は個人単位で計測し、パスワードなどは設定されていませんので、後ほど必要に応じて変更してください。");
    ui.ShowMessage("エラーが起きたら作者にすぐ相談してください。");
    return fresh.User;
}

} // namespace kalvora
