#include "forms/users/UserEditWindow.h"

#include "base/PasswordDigest.h"
#include "platform/FileSystem.h"
#include "records/RecordMaintenance.h"
#include "shell/WindowCoordinator.h"
#include "support/RecorderFixture.h"
#include "users/GroupAdmin.h"
#include "users/Membership.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>

namespace kalvora {
namespace {

template <typename T> T* Find(QWidget& window, const char* name)
{
    auto* widget = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

QStringList Tabs(QWidget& window)
{
    auto* strip = Find<QTabWidget>(window, "TStrip");
    QStringList captions;
    for (int i = 0; i < strip->count(); ++i)
        captions << strip->tabText(i);
    return captions;
}

void SelectTab(QWidget& window, const QString& caption)
{
    auto* strip = Find<QTabWidget>(window, "TStrip");
    for (int i = 0; i < strip->count(); ++i)
        if (strip->tabText(i) == caption)
            strip->setCurrentIndex(i);
}

void Shot(QWidget& window, const char* name)
{
    const char* folder = std::getenv("KALVORA_SHOTS");
    if (folder == nullptr || *folder == '\0')
        return;
    QDir().mkpath(QString::fromLocal8Bit(folder));
    window.show();
    QTest::qWait(300);
    window.grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') +
                       QString::fromLatin1(name) + QStringLiteral(".png"));
}

// A recorder world with users taro and hanako, the window wired as the tray opens it.
class GroupTabsTest : public ::testing::Test {
protected:
    GroupTabsTest()
    {
        Recorder& r = world.rec();
        r.locations.MakeFolders(world.files);
        for (const char* name : {"taro", "hanako"}) {
            UserRecord user;
            user.Name = name;
            EXPECT_TRUE(r.users.SaveUser(user));
            QDir().mkpath(QString::fromStdString(world.home / ("Personal/" + std::string(name))));
            DayRecord day;
            day.Date = {2024, 5, 25, 9, 0, 0};
            day.Time = 100;
            day.Times = 1;
            day.Hour[9] = 100;
            EXPECT_TRUE(StoreRecords(
                world.files, world.home / ("Personal/" + std::string(name) + "/Kalvo.KVD"), {day}));
            SystemRecord totals;
            totals.Time = 100;
            totals.StartingTimes = 1;
            EXPECT_TRUE(r.registry.WriteSystem(totals, name));
        }
        Reload();
    }

    void Reload()
    {
        Recorder& r = world.rec();
        r.SetCurrentUser(*r.users.GetUser("taro"));
        r.state.CurrentGroup = *r.users.GetGroup(r.state.CurrentUser.GroupName);
        ++reloads;
    }

    std::unique_ptr<UserEditWindow> Open()
    {
        Recorder& r = world.rec();
        const GroupTabServices groups{GroupServices{r.users, r.registry, *world.store, r.locations,
                                                    world.files, world.ui, r.log},
                                      world.clock, &world.host, [this] { Reload(); }};
        auto window =
            std::make_unique<UserEditWindow>(r.state, r.users, world.ui, windows, &groups);
        window->SetPasswordQuestion([this](const std::string& prompt) {
            prompts.push_back(prompt);
            std::optional<std::int32_t> answer = answers.front();
            answers.pop_front();
            return answer;
        });
        return window;
    }

    test::RecorderWorld world{"taro"};
    WindowCoordinator windows{world.ui};
    std::deque<std::optional<std::int32_t>> answers;
    std::vector<std::string> prompts;
    int reloads = 0;
};

TEST_F(GroupTabsTest, CreateJoinAndAdministerThroughTheTabs)
{
    auto window = Open();
    EXPECT_EQ(Tabs(*window),
              (QStringList{QStringLiteral("パスワード"), QStringLiteral("ユーザーエントリ"),
                           QStringLiteral("グループエディット")}));
    SelectTab(*window, QStringLiteral("ユーザーエントリ"));
    EXPECT_FALSE(Find<QRadioButton>(*window, "opKind_0")->isEnabled());
    EXPECT_FALSE(Find<QRadioButton>(*window, "opKind_1")->isEnabled());
    EXPECT_TRUE(Find<QRadioButton>(*window, "opKind_2")->isEnabled());
    EXPECT_EQ(Find<QPlainTextEdit>(*window, "teMSG")->toPlainText(),
              QStringLiteral("　グループが存在しませんので、グループへのエントリはできません。"));
    EXPECT_FALSE(Find<QLabel>(*window, "lPending_1")->isVisibleTo(window.get()));
    Shot(*window, "user_entry");

    // 追加 with an entry password whose question is cancelled creates nothing.
    SelectTab(*window, QStringLiteral("グループエディット"));
    auto* add = Find<QPushButton>(*window, "comAdd");
    ASSERT_TRUE(add->isEnabled());
    Find<QLineEdit>(*window, "teName")->setText(QStringLiteral("研究室"));
    Find<QCheckBox>(*window, "chkEntryPass")->setChecked(true);
    answers = {std::nullopt};
    add->click();
    EXPECT_EQ(Find<QListWidget>(*window, "lstGroup")->count(), 0);
    EXPECT_EQ(prompts, std::vector<std::string>{"ｴﾝﾄﾘﾊﾟｽﾜｰﾄﾞを入力して下さい"});

    // A name that would leave the Group folder is refused with a box.
    Find<QLineEdit>(*window, "teName")->setText(QStringLiteral(".."));
    add->click();
    ASSERT_FALSE(world.ui.boxes.empty());
    EXPECT_EQ(world.ui.boxes.back().text, "「.」と「..」は名前に使えません。");
    EXPECT_EQ(*world.rec().users.CountGroups(), 0);

    Find<QLineEdit>(*window, "teName")->setText(QStringLiteral("研究室"));
    answers = {12345678};
    add->click();
    EXPECT_EQ(world.rec().state.CurrentUser.GroupName, "研究室");
    EXPECT_FALSE(add->isEnabled());
    EXPECT_EQ(Tabs(*window).size(), 4);
    EXPECT_EQ(Find<QListWidget>(*window, "lstUser")->item(0)->text(), QStringLiteral("taro"));
    EXPECT_EQ(world.host.calls.size(), 6U); // each 追加 stopped the tick and started it again
    EXPECT_EQ(world.host.calls.back(), "start");
    Shot(*window, "group_edit");

    // hanako joins with the password, so taro can hand the group on.
    GroupServices services{world.rec().users,     world.rec().registry, *world.store,
                           world.rec().locations, world.files,          world.ui,
                           world.rec().log};
    ASSERT_TRUE(UniteUser(services, "hanako", {"研究室", 12345678}));
    SelectTab(*window, QStringLiteral("グループカスタム"));
    EXPECT_EQ(Find<QLineEdit>(*window, "teNewName")->text(), QStringLiteral("研究室"));
    EXPECT_EQ(Find<QLabel>(*window, "lPass")->text(), QStringLiteral("設定済み"));
    EXPECT_EQ(Find<QComboBox>(*window, "cmUser")->currentText(), QStringLiteral("hanako"));
    EXPECT_TRUE(Find<QPushButton>(*window, "comEntrust")->isEnabled());
    Shot(*window, "group_custom");

    // A cancelled change of the entry password keeps the old one.
    answers = {std::nullopt};
    Find<QPushButton>(*window, "comChangePass")->click();
    world.ui.boxAnswers = {MsgAnswer::Yes};
    Find<QLineEdit>(*window, "teNewName")->setText(QStringLiteral("ラボ"));
    Find<QPushButton>(*window, "comRewrite")->click();
    EXPECT_EQ(world.ui.boxes.back().text, "名前を変更してよろしいですか？");
    const GroupRecord renamed = *world.rec().users.GetGroup("ラボ");
    EXPECT_TRUE(PasswordMatches(renamed.EntryPassWord, 12345678, PasswordKind::Group));
    EXPECT_EQ(world.rec().users.GetUser("hanako")->GroupName, "ラボ");
    EXPECT_EQ(world.rec().state.CurrentUser.GroupName, "ラボ");

    world.ui.boxAnswers = {MsgAnswer::Yes, MsgAnswer::Yes, MsgAnswer::Ok};
    Find<QPushButton>(*window, "comEntrust")->click();
    EXPECT_EQ(world.ui.boxes.back().text,
              "今までラボの管理者ご苦労様でした。ラボの管理者はこれよりhanakoとして存続します。"
              "あなたはこのグループの一員として所属します。");
    EXPECT_EQ(Tabs(*window).size(), 3);
    EXPECT_EQ(world.rec().users.GetGroup("ラボ")->Manager, "hanako");

    // taro leaves for the public group in one 更新.
    SelectTab(*window, QStringLiteral("ユーザーエントリ"));
    EXPECT_FALSE(Find<QRadioButton>(*window, "opKind_1")->isEnabled());
    Find<QRadioButton>(*window, "opKind_2")->click();
    world.ui.boxAnswers = {MsgAnswer::Yes};
    Find<QPushButton>(*window, "comChange")->click();
    EXPECT_EQ(world.rec().state.CurrentUser.AccessMode, 1);
    EXPECT_EQ(*GroupMembers(services, "ラボ"), std::vector<std::string>{"hanako"});
    window->reject();
}

// 更新 refills the tab it was pressed on, also when it takes the manager's own tab away.
TEST_F(GroupTabsTest, AChangeOfModeStaysOnTheEntryTab)
{
    auto window = Open();
    SelectTab(*window, QStringLiteral("グループエディット"));
    Find<QLineEdit>(*window, "teName")->setText(QStringLiteral("研究室"));
    Find<QPushButton>(*window, "comAdd")->click();
    ASSERT_EQ(Tabs(*window).size(), 4);

    SelectTab(*window, QStringLiteral("ユーザーエントリ"));
    Find<QRadioButton>(*window, "opKind_2")->click();
    world.ui.boxAnswers = {MsgAnswer::Yes};
    Find<QPushButton>(*window, "comChange")->click();
    EXPECT_EQ(world.rec().state.CurrentUser.AccessMode, 1);
    auto* strip = Find<QTabWidget>(*window, "TStrip");
    EXPECT_EQ(strip->tabText(strip->currentIndex()), QStringLiteral("ユーザーエントリ"));
    EXPECT_EQ(Tabs(*window).size(), 3);
    // Filled again for the new mode: the public group is the one now joined.
    EXPECT_FALSE(Find<QRadioButton>(*window, "opKind_2")->isEnabled());
    EXPECT_TRUE(Find<QRadioButton>(*window, "opKind_0")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(*window, "comChange")->isEnabled());
    window->reject();
}

} // namespace
} // namespace kalvora
