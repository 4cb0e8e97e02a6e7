#pragma once

#include "runtime/OpenWindowFlags.h"
#include "storage/UserRecords.h"

#include <QHash>
#include <QMenu>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class QAction;

namespace kalvora {

class Launcher;
class Ui;
class WindowCoordinator;
struct RunState;

// Where the help document is: installed beside the program (../share/kalvora/Kalvo.html), else,
// for a program run from its build folder, in the source tree of that build (data/help/).
struct HelpLocation {
    std::optional<std::string> found;
    std::string expected; // named to the user when nothing was found
};
// The folders the build puts in HelpFolders.h.
struct HelpFolders {
    std::string fromProgram; // the installed folder, relative to the program's
    std::string buildFolder;
    std::string sourceFolder;
};
HelpLocation FindHelpFile(const std::string& programDir, const HelpFolders& folders);
// With the folders of this build.
HelpLocation FindHelpFile(const std::string& programDir);
// The folder of the running program.
std::string ProgramDir();

// The popup "Menus" of the tray icon. Every command passes the password guard, then its window
// gate, then runs. A command without an action (its window does not exist yet) stays disabled.
class CommandMenu : public QMenu {
    Q_OBJECT

public:
    // The help document is looked for once, here, so the command itself touches no disk.
    CommandMenu(RunState& state, Ui& ui, WindowCoordinator& windows, Launcher& launcher,
                HelpLocation help = FindHelpFile(ProgramDir()), QWidget* parent = nullptr);
    ~CommandMenu() override;

    // Gives the command its action and enables it; an empty action disables it again.
    // False for a name that is not a command of the menu.
    bool SetAction(const QString& name, std::function<void()> action);

    // The lock-mode password window, shown by "パスワード" while locked.
    void SetPasswordWindow(std::function<void()> show) { m_showPasswordWindow = std::move(show); }

    // Runs a command as if chosen: guard, gate, action. False when the command is unknown,
    // disabled, or was refused.
    bool Run(const QString& name);

    QAction* Command(const QString& name) const { return m_actions.value(name); }

    // Where the commands tell and ask; the tray form tells there too.
    Ui& Messages() const { return m_ui; }

signals:
    // "終了": the program is asked to end, as the user's choice.
    void EndRequested();

private:
    enum class Gate { None, General, System, GeneralWhenLocked };
    struct CommandSpec {
        bool UserRecord::*guard = nullptr;
        Gate gate = Gate::None;
        std::optional<WindowFlag> systemWindow;
        std::function<void()> action;
    };

    void Build();
    QAction* AddCommand(QMenu& parent, const char* name, const char* caption,
                        bool UserRecord::*guard, Gate gate,
                        std::optional<WindowFlag> systemWindow = std::nullopt);
    bool PassesGate(const CommandSpec& command);

    void PassWord();
    void Help();
    void Version();

    RunState& m_state;
    Ui& m_ui;
    WindowCoordinator& m_windows;
    Launcher& m_launcher;
    HelpLocation m_help;
    std::function<void()> m_showPasswordWindow;

    QHash<QString, QAction*> m_actions;
    QHash<QString, CommandSpec> m_commands;
};

} // namespace kalvora
