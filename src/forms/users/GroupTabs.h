#pragma once

#include "users/GroupCommands.h"
#include "users/GroupServices.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>

class QTabWidget;
class QWidget;

namespace Ui {
class fUserEdit;
} // namespace Ui

namespace kalvora {

class Clock;
class MeasurementHost;
struct RunState;

// What the UserEntry, GroupEdit and GroupCustom tabs change and whom they tell.
struct GroupTabServices {
    GroupServices groups;
    Clock& clock;
    MeasurementHost* host = nullptr; // the tick, stopped while the records are rewritten
    std::function<void()> reload;    // ReloadUserState
};

// The three group tabs of fUserEdit over GroupCommands.
class GroupTabs : public QObject {
    Q_OBJECT

public:
    GroupTabs(::Ui::fUserEdit& ui, QWidget& window, RunState& state,
              const GroupTabServices& services, PasswordQuestion ask);

    // Fills the page of the tab just selected.
    void FillCurrent();

private:
    void FillUserEntry();
    void FillGroupEdit();
    void FillGroupCustom();
    void ShowGroupMessage();
    void ShowMembers();
    void ChangeMode();
    void AddGroup();
    void DeleteGroup();
    void ChangeEntryPassWord();
    void Rewrite();
    void SeparateMember();
    void Entrust();
    void Resign();
    void BreakUp();

    // Runs a change with the tick stopped, then reloads the user's state.
    template <typename Change> bool Paused(Change&& change);
    void ShowCustomTab(bool shown);

    ::Ui::fUserEdit& m_ui;
    QWidget& m_window;
    RunState& m_state;
    GroupTabServices m_s;
    GroupCommands m_commands;
    QWidget* m_customPage = nullptr;
    std::optional<std::int32_t> m_newEntryPassWord; // chosen, saved by 更新
};

} // namespace kalvora
