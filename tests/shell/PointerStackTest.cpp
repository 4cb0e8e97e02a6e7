#include "runtime/OpenWindowFlags.h"
#include "shell/QtUi.h"
#include "storage/SystemRecords.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <optional>

namespace kalvora {
namespace {

std::optional<Qt::CursorShape> OverrideShape()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor == nullptr ? std::nullopt : std::optional(cursor->shape());
}

class PointerStackTest : public ::testing::Test {
protected:
    OpenWindowFlags flags;
    SystemRecord system;
    QtUi ui{flags, [this]() -> const SystemRecord& { return system; }, nullptr};
};

TEST_F(PointerStackTest, NestedPushesComeBackInOrderAndPopsPastEmptyReset)
{
    ui.PushPointer();
    EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
    ui.PushPointer(kPointerDefault);
    EXPECT_EQ(OverrideShape(), std::nullopt);
    ui.PushPointer(2);
    EXPECT_EQ(OverrideShape(), Qt::CrossCursor);
    EXPECT_EQ(ui.PointerDepth(), 3U);

    ui.PopPointer();
    EXPECT_EQ(OverrideShape(), std::nullopt);
    ui.PopPointer();
    EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
    ui.PopPointer();
    EXPECT_EQ(OverrideShape(), std::nullopt);

    ui.PopPointer();
    ui.PopPointer();
    EXPECT_EQ(ui.PointerDepth(), 0U);
    EXPECT_EQ(ui.CurrentPointer(), kPointerDefault);
    EXPECT_EQ(OverrideShape(), std::nullopt);

    ui.PushPointer();
    EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
}

TEST_F(PointerStackTest, ResetEmptiesTheStackAndLeavesOthersOverridesAlone)
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::PointingHandCursor));
    ui.PushPointer();
    ui.PushPointer();
    ui.ResetPointer();

    EXPECT_EQ(ui.PointerDepth(), 0U);
    EXPECT_EQ(ui.CurrentPointer(), kPointerDefault);
    EXPECT_EQ(OverrideShape(), Qt::PointingHandCursor);
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(OverrideShape(), std::nullopt);
}

} // namespace
} // namespace kalvora
