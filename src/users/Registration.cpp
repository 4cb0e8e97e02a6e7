#include "users/Registration.h"

#include "platform/Clock.h"
#include "runtime/Ui.h"
#include "storage/Locations.h"
#include "storage/RegistryRecords.h"
#include "storage/UserFiles.h"

namespace kalvora {

NewState NewUserDefaults(const std::string& name, const ClockMark& now)
{
    NewState state = NewStateDefaults(now);
    state.User.Name = name;
    return state;
}

Result<UserRecord> RegisterUser(const RegistrationServices& services, const std::string& name)
{
    UserFiles& users = services.users;
    const auto found = users.FindUser(name);
    if (!found)
        return std::unexpected(found.error());
    if (*found != 0)
        return users.ReadUser(*found);

    const NewState fresh = NewUserDefaults(name, services.clock.Now());
    if (auto written = users.WriteUser(fresh.User); !written)
        return std::unexpected(written.error());
    if (auto written = services.registry.WriteSystem(fresh.System, name); !written)
        return std::unexpected(written.error());
    // The folders of the new user, who is not the current one yet.
    Locations(services.locations.ProgramFolder(), fresh.User).MakeFolders(services.fs);
    Ui& ui = services.ui;
    ui.ShowMessage();
    ui.ShowMessage("ご利用ありがとうございます。");
    ui.ShowMessage(std::string(kProgramTitle) + " に新規エントリしました。");
    ui.ShowMessage("現在は個人単位で計測し、パスワードなどは設定されていませんので、後ほど必要に応"
                   "じて変更してください。");
    ui.ShowMessage("エラーが起きたら作者にすぐ相談してください。");
    return fresh.User;
}

} // namespace kalvora
