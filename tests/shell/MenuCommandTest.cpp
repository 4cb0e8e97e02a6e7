#include "platform/qt/QtLauncher.h"
#include "runtime/RunState.h"
#include "shell/CommandMenu.h"
#include "shell/WindowCoordinator.h"
#include "shell/WindowRegistry.h"
#include "support/FakeSystem.h"
#include "support/RecordingUi.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace kalvora {
namespace {

using Lines = std::vector<std::string>;

const std::string kGateRefusal =
    "システムに関係するウインドウがロードされています。ウインドウにより、システム情報が書き換わる可"
    "能性があるため、このままでは表示できません。システムウインドウを閉じてから、再試行してください"
    "。";

class MenuCommandTest : public ::testing::Test {
protected:
    RunState state;
    test::RecordingUi ui;
    WindowCoordinator windows{ui};
    test::RecordingLauncher launcher;
    HelpLocation help{std::string("/opt/kalvora/share/kalvora/Kalvo.html"),
                      "/opt/kalvora/share/kalvora/Kalvo.html"};
    std::unique_ptr<CommandMenu> menu;
    int passwordWindows = 0;

    void SetUp() override { Make(); }

    void Make()
    {
        menu = std::make_unique<CommandMenu>(state, ui, windows, launcher, help);
        menu->SetPasswordWindow([this] { ++passwordWindows; });
    }

    // Every window command counts its runs here.
    std::vector<std::string> ran;
    void Attach(const char* name)
    {
        ASSERT_TRUE(
            menu->SetAction(QString::fromLatin1(name), [this, name] { ran.emplace_back(name); }));
    }

    void LockWithPassword()
    {
        state.CurrentUser.UsePassWord = true;
        state.Ticks.InputedPassWord = false;
    }
};

TEST_F(MenuCommandTest, EveryItemHasItsCaptionAndPlace)
{
    struct Item {
        const char* name;
        const char* caption;
    };
    struct Branch {
        const char* menu;
        std::vector<Item> items;
    };
    const std::vector<Branch> tree{
        {"Menus",
         {{"mttAnalyze", "データ参照"},
          {"mttTool", "ツール"},
          {"mttSetup", "セットアップ"},
          {"mPassWord", "パスワード"},
          {"mttHelp", "ヘルプ"},
          {"Sepa", ""},
          {"mEnd", "終了"}}},
        {"mttAnalyze",
         {{"mDay", "日間"},
          {"mMonth", "月間"},
          {"mYear", "年間"},
          {"mData", "累計"},
          {"mSystem", "システム記録"}}},
        {"mttTool",
         {{"mDiary", "日記をつける"},
          {"mCompute", "計算機"},
          {"mTalk", "ピヨと話す"},
          {"mPiyoCustom", "ピヨをカスタム"},
          {"mTimeEvent", "タイムイベント設定"}}},
        {"mttSetup",
         {{"mSetup", "環境設定"},
          {"mSysEdit", "システムエディット"},
          {"mUserEdit", "ユーザーエディット"},
          {"mMaintenance", "メンテナンス"}}},
        {"mttHelp", {{"mHelp", "ヘルプ"}, {"mVersion", "バージョン情報"}}},
    };
    EXPECT_EQ(menu->objectName(), QStringLiteral("Menus"));
    for (const Branch& branch : tree) {
        const QMenu* parent = branch.menu == std::string("Menus")
                                  ? menu.get()
                                  : menu->findChild<QMenu*>(QString::fromLatin1(branch.menu));
        ASSERT_NE(parent, nullptr) << branch.menu;
        const QList<QAction*> actions = parent->actions();
        ASSERT_EQ(actions.size(), static_cast<qsizetype>(branch.items.size())) << branch.menu;
        for (std::size_t i = 0; i < branch.items.size(); ++i) {
            const QAction* action = actions[static_cast<qsizetype>(i)];
            EXPECT_EQ(action->objectName(), QString::fromLatin1(branch.items[i].name));
            EXPECT_EQ(action->text(), QString::fromUtf8(branch.items[i].caption))
                << branch.items[i].name;
            EXPECT_EQ(menu->Command(action->objectName()), action);
        }
    }
    EXPECT_TRUE(menu->Command(QStringLiteral("Sepa"))->isSeparator());

    QAction* total = menu->Command(QStringLiteral("mData"));
    EXPECT_FALSE(total->isVisible());
    EXPECT_FALSE(total->isEnabled());
    EXPECT_FALSE(menu->SetAction(QStringLiteral("mData"), [] {}));
    EXPECT_FALSE(total->isEnabled());
}

TEST_F(MenuCommandTest, CommandsWithoutTheirWindowStayDisabledUntilGivenAnAction)
{
    for (const char* name : {"mPassWord", "mHelp", "mVersion", "mEnd"})
        EXPECT_TRUE(menu->Command(QString::fromLatin1(name))->isEnabled()) << name;
    for (const char* name :
         {"mDay", "mMonth", "mYear", "mSystem", "mDiary", "mCompute", "mTalk", "mPiyoCustom",
          "mTimeEvent", "mSetup", "mSysEdit", "mUserEdit", "mMaintenance"}) {
        const QString key = QString::fromLatin1(name);
        EXPECT_FALSE(menu->Command(key)->isEnabled()) << name;
        EXPECT_FALSE(menu->Run(key)) << name;
        Attach(name);
        EXPECT_TRUE(menu->Command(key)->isEnabled()) << name;
        EXPECT_TRUE(menu->Run(key)) << name;
    }
    EXPECT_EQ(ran.size(), 13U);
    EXPECT_TRUE(ui.calls.empty());

    ASSERT_TRUE(menu->SetAction(QStringLiteral("mDay"), {}));
    EXPECT_FALSE(menu->Command(QStringLiteral("mDay"))->isEnabled());
    EXPECT_FALSE(menu->SetAction(QStringLiteral("mNothing"), [] {}));
}

TEST_F(MenuCommandTest, EachGuardedCommandTestsItsOwnFlag)
{
    struct Case {
        const char* name;
        bool UserRecord::*flag;
    };
    const std::vector<Case> cases{
        {"mDay", &UserRecord::CheckGraph},         {"mMonth", &UserRecord::CheckGraph},
        {"mYear", &UserRecord::CheckGraph},        {"mSystem", &UserRecord::CheckSystem},
        {"mDiary", &UserRecord::CheckDiary},       {"mTimeEvent", &UserRecord::CheckTimer},
        {"mSetup", &UserRecord::CheckSetup},       {"mSysEdit", &UserRecord::CheckSysEdit},
        {"mUserEdit", &UserRecord::CheckUserEdit}, {"mMaintenance", &UserRecord::CheckMaintenance},
    };
    LockWithPassword();
    for (const Case& c : cases) {
        Attach(c.name);
        const QString key = QString::fromLatin1(c.name);
        state.CurrentUser = UserRecord{};
        state.CurrentUser.UsePassWord = true;
        state.CurrentUser.*c.flag = true;
        ui.boxes.clear();
        ran.clear();

        EXPECT_FALSE(menu->Run(key)) << c.name;
        ASSERT_EQ(ui.boxes.size(), 1U) << c.name;
        EXPECT_EQ(ui.boxes[0].owner, "fSysTray");
        EXPECT_EQ(ui.boxes[0].text, "パスワードが解除されていません。");
        EXPECT_EQ(ui.boxes[0].style, MsgStyle::OkOnly);
        EXPECT_EQ(ui.boxes[0].title, "Kalvora");
        EXPECT_TRUE(ran.empty()) << c.name;

        // Unlocked, or without the password switched on, the flag has no effect.
        state.Ticks.InputedPassWord = true;
        EXPECT_TRUE(menu->Run(key)) << c.name;
        state.Ticks.InputedPassWord = false;
        state.CurrentUser.UsePassWord = false;
        EXPECT_TRUE(menu->Run(key)) << c.name;
        EXPECT_EQ(ran.size(), 2U) << c.name;
        EXPECT_EQ(ui.boxes.size(), 1U) << c.name;
    }
}

TEST_F(MenuCommandTest, ARefusedGuardShowsNoGateMessage)
{
    Attach("mDay");
    LockWithPassword();
    state.CurrentUser.CheckGraph = true;
    windows.Flags().Set(WindowFlag::Setup, true);

    EXPECT_FALSE(menu->Run(QStringLiteral("mDay")));
    EXPECT_EQ(ui.boxes.size(), 1U);
    EXPECT_TRUE(ui.messages.empty());

    state.Ticks.InputedPassWord = true;
    EXPECT_FALSE(menu->Run(QStringLiteral("mDay")));
    EXPECT_EQ(ui.messages, (Lines{"", kGateRefusal}));
    EXPECT_TRUE(ran.empty());
}

TEST_F(MenuCommandTest, TheOpenSystemWindowComesForwardAnotherIsRefused)
{
    for (const char* name : {"mSetup", "mSysEdit", "mTalk", "mCompute"})
        Attach(name);
    windows.Flags().Set(WindowFlag::Setup, true);

    EXPECT_TRUE(menu->Run(QStringLiteral("mSetup")));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(menu->Run(QStringLiteral("mSysEdit")));
    EXPECT_EQ(ui.messages, (Lines{"", kGateRefusal}));
    EXPECT_FALSE(menu->Run(QStringLiteral("mTalk")));

    // The calculator is never gated, not even with every guard flag set.
    ui.messages.clear();
    LockWithPassword();
    state.CurrentUser.CheckGraph = state.CurrentUser.CheckSystem = state.CurrentUser.CheckSetup =
        true;
    EXPECT_TRUE(menu->Run(QStringLiteral("mCompute")));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(ran, (std::vector<std::string>{"mSetup", "mCompute"}));
}

TEST_F(MenuCommandTest, PasswordWhileUnlockedLocksAtOnceWithoutAsking)
{
    state.Ticks.InputedPassWord = true;
    windows.Flags().Set(WindowFlag::SysEdit, true); // no gate while unlocked

    EXPECT_TRUE(menu->Run(QStringLiteral("mPassWord")));
    EXPECT_FALSE(state.Ticks.InputedPassWord);
    EXPECT_EQ(
        ui.messages,
        (Lines{"", "ロックされました。各機能を利用するには再度パスワードを入力してください。"}));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(passwordWindows, 0);
}

TEST_F(MenuCommandTest, PasswordWhileLockedOpensThePasswordWindowThroughTheGate)
{
    state.Ticks.InputedPassWord = false;
    EXPECT_TRUE(menu->Run(QStringLiteral("mPassWord")));
    EXPECT_EQ(passwordWindows, 1);
    EXPECT_TRUE(ui.messages.empty());

    windows.Flags().Set(WindowFlag::UserEdit, true);
    EXPECT_FALSE(menu->Run(QStringLiteral("mPassWord")));
    EXPECT_EQ(passwordWindows, 1);
    EXPECT_EQ(ui.messages, (Lines{"", kGateRefusal}));
}

TEST_F(MenuCommandTest, ThePasswordWindowOfLockModeIsTheDefault)
{
    CommandMenu plain(state, ui, windows, launcher, help);
    EXPECT_TRUE(plain.Run(QStringLiteral("mPassWord")));
    QWidget* window = WindowRegistry::Find(QStringLiteral("fPassWord"));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(windows.Flags().Get(WindowFlag::PassWord));
    window->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(windows.Flags().Get(WindowFlag::PassWord));
}

TEST_F(MenuCommandTest, VersionLinesStayUntilClosedByHand)
{
    EXPECT_TRUE(menu->Run(QStringLiteral("mVersion")));
    ASSERT_EQ(ui.calls.size(), 5U);
    EXPECT_EQ(ui.calls[0], "ShowMessage ");
    EXPECT_EQ(ui.calls[1], "ShowMessage Kalvora");
    EXPECT_EQ(ui.calls[2], "ShowMessage     　 Version 2.10 for Windows95 @0");
    EXPECT_EQ(ui.calls[3], "ShowMessage  @0");
    EXPECT_TRUE(ui.calls[4].starts_with("ShowMessage ")) << ui.calls[4];
    EXPECT_TRUE(ui.calls[4].ends_with(" @0")) << ui.calls[4];
    EXPECT_GT(ui.calls[4].size(), std::string("ShowMessage  @0").size());
}

TEST_F(MenuCommandTest, HelpOpensTheDocumentWithTheDefaultViewer)
{
    EXPECT_TRUE(menu->Run(QStringLiteral("mHelp")));
    // Opened as a document: never run, whatever its mode.
    EXPECT_EQ(launcher.documents, (std::vector<std::string>{*help.found}));
    EXPECT_TRUE(launcher.opened.empty());
    EXPECT_TRUE(ui.messages.empty());

    // A viewer that cannot be started is told in a box naming the file, not in the message
    // window.
    launcher.error = Error{ENOEXEC, "no viewer"};
    EXPECT_TRUE(menu->Run(QStringLiteral("mHelp")));
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_EQ(ui.boxes.size(), 1U);
    EXPECT_EQ(ui.boxes[0].owner, "fSysTray");
    EXPECT_EQ(ui.boxes[0].text,
              "ヘルプ｢/opt/kalvora/share/kalvora/Kalvo.html｣を開けません。HTML を表示する既定の"
              "アプリケーション（ブラウザなど）を起動できませんでした。ブラウザでこのファイルを"
              "開いてください。");
    EXPECT_EQ(ui.boxes[0].style, MsgStyle::Exclamation);
    EXPECT_EQ(ui.boxes[0].title, "Kalvora");
    ui.boxes.clear();

    launcher.error = Error{ENOENT, "gone"};
    EXPECT_TRUE(menu->Run(QStringLiteral("mHelp")));
    EXPECT_EQ(ui.messages, (Lines{"", "｢/opt/kalvora/share/kalvora/Kalvo.html｣が発見できません。"
                                      "再解凍などでファイルを復活させてください。"}));
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(MenuCommandTest, HelpWithoutADefaultViewerIsToldByTheDesktopLauncher)
{
    // The offscreen platform has no default application, as a bare window manager has none.
    if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
        GTEST_SKIP() << "would open a real viewer";
    const HelpLocation ours = FindHelpFile(ProgramDir());
    ASSERT_TRUE(ours.found);
    CommandMenu real(state, ui, windows, DesktopLauncher(), ours);
    EXPECT_TRUE(real.Run(QStringLiteral("mHelp")));
    ASSERT_EQ(ui.boxes.size(), 1U);
    EXPECT_NE(ui.boxes[0].text.find("｢" + *ours.found + "｣を開けません。"), std::string::npos)
        << ui.boxes[0].text;
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(MenuCommandTest, MissingHelpNamesTheFileLookedFor)
{
    help = HelpLocation{std::nullopt, "/usr/local/share/kalvora/Kalvo.html"};
    Make();
    EXPECT_TRUE(menu->Run(QStringLiteral("mHelp")));
    EXPECT_TRUE(launcher.documents.empty());
    EXPECT_EQ(ui.messages, (Lines{"", "｢/usr/local/share/kalvora/Kalvo.html｣が発見できません。"
                                      "再解凍などでファイルを復活させてください。"}));
}

TEST_F(MenuCommandTest, ChosenFromThePopupACommandRunsOnceThePopupHasClosed)
{
    QSignalSpy end(menu.get(), &CommandMenu::EndRequested);
    menu->Command(QStringLiteral("mEnd"))->trigger();
    EXPECT_EQ(end.count(), 0);
    EXPECT_TRUE(end.wait(2000));
    EXPECT_EQ(end.count(), 1);
    EXPECT_TRUE(ui.calls.empty());
}

TEST(HelpFileTest, InstalledCopyFirstThenTheSourceTreeOfTheBuild)
{
    namespace fs = std::filesystem;
    const test::TempFolder root;
    const fs::path base(root.Path());
    auto make = [&](const fs::path& file) {
        fs::create_directories(file.parent_path());
        test::WriteBytes(file.string(), "<html></html>");
    };
    const fs::path build = base / "build";
    const fs::path sourceHelp = base / "source" / "data" / "help";
    const HelpFolders folders{"../share/kalvora", build.string(), sourceHelp.string()};
    const std::string bin = (build / "src").string();
    const std::string installedBin = (base / "usr" / "bin").string();
    fs::create_directories(bin);
    fs::create_directories(installedBin);

    HelpLocation none = FindHelpFile(bin, folders);
    EXPECT_FALSE(none.found);
    EXPECT_EQ(none.expected, (build / "share" / "kalvora" / "Kalvo.html").string());

    // A program run from its build folder finds the document of the tree it was built from; an
    // installed one that lost its copy names that copy.
    make(sourceHelp / "Kalvo.html");
    EXPECT_EQ(FindHelpFile(bin, folders).found, (sourceHelp / "Kalvo.html").string());
    const HelpLocation installed = FindHelpFile(installedBin, folders);
    EXPECT_FALSE(installed.found);
    EXPECT_EQ(installed.expected, (base / "usr" / "share" / "kalvora" / "Kalvo.html").string());

    make(build / "share" / "kalvora" / "Kalvo.html");
    EXPECT_EQ(FindHelpFile(bin, folders).found, none.expected);

    // This test program is of the build, so the build's own folders lead to this tree's document.
    const std::optional<std::string> ours = FindHelpFile(ProgramDir()).found;
    ASSERT_TRUE(ours);
    EXPECT_TRUE(ours->ends_with("/data/help/Kalvo.html")) << *ours;
}

} // namespace
} // namespace kalvora
