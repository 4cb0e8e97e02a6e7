#include "shell/WindowPlacement.h"
#include "runtime/OpenWindowFlags.h"
#include "shell/MessageWindow.h"
#include "storage/SystemRecords.h"
#include "support/PrivateDesktop.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace kalvora {
namespace {

TEST(WindowPlacementTest, CenterFormOverTheScreenOrAVisibleOwner)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget owner;
    owner.setGeometry(100, 60, 500, 400);
    QWidget form;
    form.resize(300, 201);
    // The frame is what is centred: the formula takes its size and gives its place.
    auto expectOver = [&form](const QRect& area) {
        QCoreApplication::processEvents();
        const QRect frame = form.frameGeometry();
        EXPECT_NEAR(frame.x(), area.x() + (area.width() - frame.width()) / 2.0, 0.5);
        EXPECT_NEAR(frame.y(), area.y() + (area.height() * 0.9 - frame.height()) / 2.0, 0.5);
    };

    CenterForm(form, &owner, false);
    form.show();
    expectOver(screen);

    // An owner that is not shown has no place to be centred over.
    CenterForm(form, &owner, true);
    expectOver(screen);

    owner.show();
    CenterForm(form, &owner, true);
    expectOver(owner.frameGeometry());
    EXPECT_EQ(form.size(), QSize(300, 201));

    CenterForm(form, nullptr, true);
    expectOver(screen);
}

TEST(WindowPlacementTest, SetTopmostKeepsPlaceSizeAndVisibility)
{
    QWidget form;
    form.setGeometry(40, 50, 320, 180);
    form.show();
    const QPoint position = form.pos();

    SetTopmost(form);
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.pos(), position);
    EXPECT_EQ(form.size(), QSize(320, 180));

    SetTopmost(form, false);
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.pos(), position);

    QWidget hidden;
    SetTopmost(hidden);
    EXPECT_TRUE(hidden.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(hidden.isVisible());
}

// Where the formula puts a frame of this size: the difference rounded to whole twips first.
QPoint Centred(const QRect& area, const QSize& frame)
{
    auto half = [](double free) { return std::lround(std::round(free * 15.0) / 2.0 / 15.0); };
    return {area.left() + static_cast<int>(half(area.width() - frame.width())),
            area.top() +
                static_cast<int>(half(area.height() - frame.height() - area.height() * 0.1))};
}

// Decorated and placed by the window manager, and its frame where the formula wants it.
::testing::AssertionResult FramedAt(const QWidget& form, const QRect& area)
{
    const bool framed = QTest::qWaitFor(
        [&] {
            const QRect frame = form.frameGeometry();
            return frame.size() != form.size() && frame.topLeft() == Centred(area, frame.size());
        },
        5000);
    const QRect frame = form.frameGeometry();
    if (framed)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
           << frame.height() << " (inner " << form.width() << "x" << form.height()
           << "), the formula wants " << Centred(area, frame.size()).x() << ","
           << Centred(area, frame.size()).y();
}

// Run in a copy of this program on a desktop whose window manager draws frames.
TEST(WindowPlacementOnDesktop, TheFrameIsCentredNotTheInside)
{
    if (std::getenv("KALVORA_TEST_DESKTOP") == nullptr)
        GTEST_SKIP() << "started by the test that runs it on a private desktop";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();

    // Placed before its first show, as every window is on load.
    QWidget first;
    first.resize(300, 201);
    CenterForm(first, nullptr, false);
    first.show();
    EXPECT_TRUE(FramedAt(first, screen));

    // The message window centres itself when it is made.
    OpenWindowFlags flags;
    const SystemRecord system;
    MessageWindow message(flags, [&system]() -> const SystemRecord& { return system; });
    message.ShowLine(QStringLiteral("中央に"), 0);
    EXPECT_TRUE(FramedAt(message, screen));

    // Over a framed owner, placed before its first show and again once shown.
    QWidget owner;
    owner.setGeometry(40, 30, 600, 500);
    owner.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner.frameGeometry().size() != owner.size(); }));
    QWidget box;
    box.resize(280, 120);
    CenterForm(box, &owner, true);
    box.show();
    EXPECT_TRUE(FramedAt(box, owner.frameGeometry()));
    box.move(0, 0);
    CenterForm(box, &owner, true);
    EXPECT_TRUE(FramedAt(box, owner.frameGeometry()));
}

TEST(WindowPlacementTest, FramesUnderAWindowManager)
{
    test::ExpectPassesOnDesktop(test::PrivateDesktop::Manager::IceWm, "WindowPlacementOnDesktop.*");
}

} // namespace
} // namespace kalvora
