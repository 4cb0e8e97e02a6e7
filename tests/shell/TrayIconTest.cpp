#include "shell/TrayIcon.h"

#include <QImage>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

namespace kalvora {
namespace {

constexpr int kFastPollMs = 20;

class TrayIconTest : public ::testing::Test {
protected:
    bool trayAvailable = true;
    TrayIcon tray{[this] { return trayAvailable; }, kFastPollMs};

    QSystemTrayIcon* Native() { return tray.findChild<QSystemTrayIcon*>(); }
};

TEST_F(TrayIconTest, AddModifyRemoveKeepTheAddedFlag)
{
    EXPECT_TRUE(tray.AddTrayIcon(0, KalvoraIcon(), QStringLiteral("Kalvora   Ver 2.00")));
    EXPECT_TRUE(tray.IsAdded(0));
    ASSERT_NE(Native(), nullptr);
    EXPECT_TRUE(Native()->isVisible());
    EXPECT_EQ(Native()->toolTip(), QStringLiteral("Kalvora   Ver 2.00"));

    // A second add of an added slot changes nothing.
    EXPECT_TRUE(tray.AddTrayIcon(0, QIcon(), QStringLiteral("other")));
    EXPECT_EQ(tray.findChildren<QSystemTrayIcon*>().size(), 1);
    EXPECT_EQ(Native()->toolTip(), QStringLiteral("Kalvora   Ver 2.00"));

    EXPECT_FALSE(tray.ModifyTrayIcon(0, {}));
    EXPECT_TRUE(
        tray.ModifyTrayIcon(0, TrayIconChange{std::nullopt, QStringLiteral("01：02：03 経過")}));
    EXPECT_EQ(Native()->toolTip(), QStringLiteral("01：02：03 経過"));

    tray.RemoveTrayIcon(0);
    EXPECT_FALSE(tray.IsAdded(0));
    EXPECT_FALSE(tray.IsWaiting(0));
    QCoreApplication::processEvents();
    EXPECT_EQ(Native(), nullptr);

    tray.AddTrayIcon(0, KalvoraIcon());
    EXPECT_EQ(Native()->toolTip(), QStringLiteral("None"));
}

TEST_F(TrayIconTest, SlotsOutsideTheTableAreRefused)
{
    for (const int slot : {-1, TrayIcon::kSlotCount}) {
        EXPECT_FALSE(tray.AddTrayIcon(slot, KalvoraIcon()));
        EXPECT_FALSE(tray.ModifyTrayIcon(slot, TrayIconChange{std::nullopt, QStringLiteral("x")}));
        EXPECT_FALSE(tray.IsAdded(slot));
        tray.RemoveTrayIcon(slot);
    }
    EXPECT_EQ(Native(), nullptr);
}

TEST_F(TrayIconTest, WithoutANotificationAreaTheIconComesOnceOneAppears)
{
    trayAvailable = false;
    EXPECT_FALSE(tray.AddTrayIcon(0, KalvoraIcon(), QStringLiteral("Kalvora   Ver 2.00")));
    EXPECT_FALSE(tray.IsAdded(0));
    EXPECT_TRUE(tray.IsWaiting(0));
    QTest::qWait(5 * kFastPollMs);
    EXPECT_EQ(Native(), nullptr);

    // The tip moves on meanwhile; the icon comes with the newest one.
    tray.ModifyTrayIcon(0, TrayIconChange{std::nullopt, QStringLiteral("00：00：05 経過")});
    trayAvailable = true;
    EXPECT_TRUE(QTest::qWaitFor([this] { return tray.IsAdded(0); }, 3000));
    ASSERT_NE(Native(), nullptr);
    EXPECT_EQ(Native()->toolTip(), QStringLiteral("00：00：05 経過"));
    EXPECT_FALSE(tray.IsWaiting(0));
}

TEST_F(TrayIconTest, RemovingGivesUpAWaitingAdd)
{
    trayAvailable = false;
    tray.AddTrayIcon(0, KalvoraIcon());
    tray.RemoveTrayIcon(0);
    trayAvailable = true;
    QTest::qWait(5 * kFastPollMs);
    EXPECT_FALSE(tray.IsAdded(0));
    EXPECT_EQ(Native(), nullptr);
}

TEST_F(TrayIconTest, TheTipFollowsTheTextAtMostOnceASecond)
{
    tray.AddTrayIcon(0, KalvoraIcon(), QStringLiteral("Kalvora   Ver 2.00"));
    tray.FollowText(QStringLiteral("00：00：01 経過"));
    EXPECT_EQ(tray.Tip(0), QStringLiteral("00：00：01 経過"));

    tray.FollowText(QStringLiteral("00：00：02 経過"));
    tray.FollowText(QStringLiteral("00：00：03 経過"));
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return Native()->toolTip() == QStringLiteral("00：00：03 経過"); }, 5000));
}

TEST_F(TrayIconTest, ATextDueWithTheNextSecondIsWrittenAtOnce)
{
    tray.AddTrayIcon(0, KalvoraIcon(), QStringLiteral("Kalvora   Ver 2.00"));
    tray.FollowText(QStringLiteral("00：00：01 経過"));
    // The tick's coarse timer brings the next second a little early.
    QTest::qWait(TrayIcon::kTipRefreshMs - TrayIcon::kTipSlackMs / 2);
    tray.FollowText(QStringLiteral("00：00：02 経過"));
    EXPECT_EQ(Native()->toolTip(), QStringLiteral("00：00：02 経過"));
}

TEST_F(TrayIconTest, AHeldBackTipDoesNotHoldBackTheNextSecond)
{
    tray.AddTrayIcon(0, KalvoraIcon(), QStringLiteral("Kalvora   Ver 2.00"));
    tray.FollowText(QStringLiteral("00：00：01 経過"));
    // Just too early: this one waits a moment; the next second comes in time again.
    QTest::qWait(TrayIcon::kTipRefreshMs - TrayIcon::kTipSlackMs - 20);
    tray.FollowText(QStringLiteral("00：00：02 経過"));
    QTest::qWait(TrayIcon::kTipRefreshMs);
    EXPECT_EQ(Native()->toolTip(), QStringLiteral("00：00：02 経過"));
    tray.FollowText(QStringLiteral("00：00：03 経過"));
    EXPECT_EQ(Native()->toolTip(), QStringLiteral("00：00：03 経過"));
}

TEST(TrayIconPollTest, TheLookForANotificationAreaGrowsRarer)
{
    int looks = 0;
    TrayIcon tray{[&looks] {
                      ++looks;
                      return false;
                  },
                  kFastPollMs};
    tray.AddTrayIcon(0, KalvoraIcon());
    QTest::qWait(50 * kFastPollMs);
    // Every 20 ms that would be some 50 looks; doubling the wait leaves the add and 5 more.
    EXPECT_GE(looks, 3);
    EXPECT_LE(looks, 10);
    EXPECT_TRUE(tray.IsWaiting(0));
}

TEST(TrayIconArtTest, TheIconIsDrawnAtTraySizes)
{
    const QIcon icon = KalvoraIcon();
    for (const int size : {16, 22, 24}) {
        const QImage image = icon.pixmap(size, size).toImage();
        ASSERT_EQ(image.width(), size);
        int opaque = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                opaque += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
        // Mostly filled, yet not a square block.
        EXPECT_GT(opaque, size * size / 3) << size;
        EXPECT_LT(opaque, size * size * 9 / 10) << size;
    }
}

} // namespace
} // namespace kalvora
