#include "shell/CommandMenu.h"

#include "base/ProgramVersion.h"
#include "platform/Launcher.h"
#include "runtime/PasswordLock.h"
#include "runtime/RunState.h"
#include "runtime/Ui.h"
#include "shell/HelpFolders.h"
#include "shell/PasswordWindow.h"
#include "shell/WindowCoordinator.h"

#include <QCoreApplication>

#include <cerrno>
#include <filesystem>

namespace kalvora {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHelpName = "Kalvo.html";

bool IsFile(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool IsWithin(const fs::path& path, const fs::path& folder)
{
    std::error_code insideError;
    std::error_code outerError;
    const fs::path inside = fs::weakly_canonical(path, insideError);
    const fs::path outer = fs::weakly_canonical(folder, outerError);
    if (insideError || outerError || outer.empty())
        return false;
    const fs::path relative = inside.lexically_relative(outer);
    return !relative.empty() && *relative.begin() != "..";
}

} // namespace

HelpLocation FindHelpFile(const std::string& programDir, const HelpFolders& folders)
{
    const fs::path dir(programDir);
    HelpLocation help;
    help.expected = (dir / folders.fromProgram / kHelpName).lexically_normal().string();
    if (IsFile(help.expected)) {
        help.found = help.expected;
        return help;
    }
    // Only a program of the build itself; an installed one names its own missing copy.
    if (const fs::path inTree = fs::path(folders.sourceFolder) / kHelpName;
        IsWithin(dir, folders.buildFolder) && IsFile(inTree))
        help.found = inTree.lexically_normal().string();
    return help;
}

HelpLocation FindHelpFile(const std::string& programDir)
{
    return FindHelpFile(programDir, {kHelpFromProgram, kHelpBuildFolder, kHelpSourceFolder});
}

std::string ProgramDir()
{
    return QCoreApplication::applicationDirPath().toStdString();
}

CommandMenu::CommandMenu(RunState& state, Ui& ui, WindowCoordinator& windows, Launcher& launcher,
                         HelpLocation help, QWidget* parent)
    : QMenu(parent), m_state(state), m_ui(ui), m_windows(windows), m_launcher(launcher),
      m_help(std::move(help)),
      m_showPasswordWindow([this] { ShowPasswordLock(m_state, m_ui, m_windows.Flags()); })
{
    setObjectName(QStringLiteral("Menus"));
    Build();
}

CommandMenu::~CommandMenu() = default;

QAction* CommandMenu::AddCommand(QMenu& parent, const char* name, const char* caption,
                                 bool UserRecord::*guard, Gate gate,
                                 std::optional<WindowFlag> systemWindow)
{
    const QString key = QString::fromLatin1(name);
    QAction* action = parent.addAction(QString::fromUtf8(caption));
    action->setObjectName(key);
    action->setEnabled(false);
    // Queued, so the popup has closed before a command asks or opens anything.
    connect(
        action, &QAction::triggered, this, [this, key] { Run(key); }, Qt::QueuedConnection);
    m_actions.insert(key, action);
    m_commands.insert(key, CommandSpec{guard, gate, systemWindow, {}});
    return action;
}

void CommandMenu::Build()
{
    auto submenu = [this](const char* name, const char* caption) {
        QMenu* menu = addMenu(QString::fromUtf8(caption));
        menu->setObjectName(QString::fromLatin1(name));
        menu->menuAction()->setObjectName(QString::fromLatin1(name));
        m_actions.insert(QString::fromLatin1(name), menu->menuAction());
        return menu;
    };

    QMenu& analyze = *submenu("mttAnalyze", "データ参照");
    AddCommand(analyze, "mDay", "日間", &UserRecord::CheckGraph, Gate::General);
    AddCommand(analyze, "mMonth", "月間", &UserRecord::CheckGraph, Gate::General);
    AddCommand(analyze, "mYear", "年間", &UserRecord::CheckGraph, Gate::General);
    QAction* total = analyze.addAction(QStringLiteral("累計"));
    total->setObjectName(QStringLiteral("mData"));
    total->setVisible(false);
    total->setEnabled(false);
    m_actions.insert(total->objectName(), total);
    AddCommand(analyze, "mSystem", "システム記録", &UserRecord::CheckSystem, Gate::General);

    QMenu& tool = *submenu("mttTool", "ツール");
    AddCommand(tool, "mDiary", "日記をつける", &UserRecord::CheckDiary, Gate::General);
    AddCommand(tool, "mCompute", "計算機", nullptr, Gate::None);
    AddCommand(tool, "mTalk", "ピヨと話す", nullptr, Gate::General);
    AddCommand(tool, "mPiyoCustom", "ピヨをカスタム", nullptr, Gate::General);
    AddCommand(tool, "mTimeEvent", "タイムイベント設定", &UserRecord::CheckTimer, Gate::General);

    QMenu& setup = *submenu("mttSetup", "セットアップ");
    AddCommand(setup, "mSetup", "環境設定", &UserRecord::CheckSetup, Gate::System,
               WindowFlag::Setup);
    AddCommand(setup, "mSysEdit", "システムエディット", &UserRecord::CheckSysEdit, Gate::System,
               WindowFlag::SysEdit);
    AddCommand(setup, "mUserEdit", "ユーザーエディット", &UserRecord::CheckUserEdit, Gate::System,
               WindowFlag::UserEdit);
    AddCommand(setup, "mMaintenance", "メンテナンス", &UserRecord::CheckMaintenance, Gate::System,
               WindowFlag::Maintenance);

    AddCommand(*this, "mPassWord", "パスワード", nullptr, Gate::GeneralWhenLocked);

    QMenu& help = *submenu("mttHelp", "ヘルプ");
    AddCommand(help, "mHelp", "ヘルプ", nullptr, Gate::None);
    AddCommand(help, "mVersion", "バージョン情報", nullptr, Gate::None);

    QAction* separator = addSeparator();
    separator->setObjectName(QStringLiteral("Sepa"));
    m_actions.insert(separator->objectName(), separator);

    AddCommand(*this, "mEnd", "終了", nullptr, Gate::None);

    SetAction(QStringLiteral("mPassWord"), [this] { PassWord(); });
    SetAction(QStringLiteral("mHelp"), [this] { Help(); });
    SetAction(QStringLiteral("mVersion"), [this] { Version(); });
    SetAction(QStringLiteral("mEnd"), [this] { emit EndRequested(); });
}

bool CommandMenu::SetAction(const QString& name, std::function<void()> action)
{
    const auto it = m_commands.find(name);
    if (it == m_commands.end())
        return false;
    m_actions.value(name)->setEnabled(static_cast<bool>(action));
    it->action = std::move(action);
    return true;
}

bool CommandMenu::PassesGate(const CommandSpec& command)
{
    switch (command.gate) {
    case Gate::None: return true;
    case Gate::General: return m_windows.GeneralGate();
    case Gate::System: return m_windows.SystemGate(*command.systemWindow);
    case Gate::GeneralWhenLocked: return m_state.Ticks.InputedPassWord || m_windows.GeneralGate();
    }
    return false;
}

bool CommandMenu::Run(const QString& name)
{
    const auto it = m_commands.constFind(name);
    if (it == m_commands.constEnd() || !it->action)
        return false;
    // A copy: the action may replace itself.
    const CommandSpec command = *it;
    // A refused guard is all the user hears; the gate is not asked.
    if (command.guard != nullptr && !PassGuard(m_state, m_state.CurrentUser.*command.guard, m_ui))
        return false;
    if (!PassesGate(command))
        return false;
    command.action();
    return true;
}

void CommandMenu::PassWord()
{
    if (m_state.Ticks.InputedPassWord) {
        Lock(m_state, m_ui);
        return;
    }
    if (m_showPasswordWindow)
        m_showPasswordWindow();
}

void CommandMenu::Help()
{
    auto notFound = [this](const std::string& path) {
        m_ui.ShowMessage();
        m_ui.ShowMessage("｢" + path +
                         "｣が発見できません。再解凍などでファイルを復活させてください。");
    };
    if (!m_help.found) {
        notFound(m_help.expected);
        return;
    }
    const Status opened = m_launcher.OpenDocument(*m_help.found);
    if (opened)
        return;
    // Found at start but gone since.
    if (opened.error().code == ENOENT) {
        notFound(*m_help.found);
        return;
    }
    // Without a viewer nothing at all would show; the user can still open the file by hand.
    m_ui.MessageBox("fSysTray",
                    "ヘルプ｢" + *m_help.found +
                        "｣を開けません。HTML を表示する既定のアプリケーション（ブラウザなど）を起動"
                        "できませんでした。ブラウザでこのファイルを開いてください。",
                    MsgStyle::Exclamation);
}

void CommandMenu::Version()
{
    m_ui.ShowMessage();
    m_ui.ShowMessage(std::string(kProgramTitle));
    m_ui.ShowMessage(std::string("    　 Version ") + kProgramVersion + " for Windows95", 0);
    m_ui.ShowMessage(std::nullopt, 0);
    m_ui.ShowMessage("制作　Kalvora 開発チーム。ご意見や不具合はプロジェクトの問題報告の窓口へ"
                     "どうぞ。",
                     0);
}

} // namespace kalvora
