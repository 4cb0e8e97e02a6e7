#pragma once

#include "forms/users/GroupTabs.h"
#include "users/UserSettings.h"

#include <QDialog>

#include <array>
#include <memory>

class QCheckBox;

namespace Ui {
class fUserEdit;
} // namespace Ui

namespace kalvora {

class Ui;
class UserFiles;
class WindowCoordinator;
struct RunState;

// fUserEdit: the tabs the user may see; the PassWord tab switches protection and the guards
// and changes the password through the password window's input mode; the group tabs change
// the measurement mode and administer groups.
class UserEditWindow : public QDialog {
    Q_OBJECT

public:
    // Without group services the group tabs show their controls only.
    UserEditWindow(RunState& state, UserFiles& users, Ui& ui, WindowCoordinator& windows,
                   const GroupTabServices* groups = nullptr, QWidget* parent = nullptr);
    ~UserEditWindow() override;

    // The password questions; the password window unless a test puts its own.
    void SetPasswordQuestion(PasswordQuestion ask) { m_ask = std::move(ask); }

    void done(int result) override;

private:
    void FillPassWord();
    void Update();
    void ChangePassWord();

    std::unique_ptr<::Ui::fUserEdit> m_ui;
    RunState& m_state;
    WindowCoordinator& m_windows;
    UserSettings m_settings;
    PasswordQuestion m_ask;
    GroupTabs* m_groupTabs = nullptr;
    std::array<QCheckBox*, kGuardCount> m_guards{};
    bool m_closed = false;
};

} // namespace kalvora
