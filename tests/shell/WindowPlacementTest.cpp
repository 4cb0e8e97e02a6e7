#include "shell/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace kalvora {
namespace {

TEST(WindowPlacementTest, CenterFormOverTheScreenOrAVisibleOwner)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget owner;
    owner.setGeometry(100, 60, 500, 400);
    QWidget form;
    form.resize(300, 201);

    CenterForm(form, &owner, false);
    EXPECT_NEAR(form.x(), screen.x() + (screen.width() - 300) / 2.0, 0.5);
    EXPECT_NEAR(form.y(), screen.y() + (screen.height() * 0.9 - 201) / 2.0, 0.5);

    // An owner that is not shown has no place to be centred over.
    CenterForm(form, &owner, true);
    EXPECT_NEAR(form.y(), screen.y() + (screen.height() * 0.9 - 201) / 2.0, 0.5);

    owner.show();
    CenterForm(form, &owner, true);
    EXPECT_EQ(form.x(), 100 + 100);
    EXPECT_NEAR(form.y(), 60 + (400 - 40 - 201) / 2.0, 0.5);
    EXPECT_EQ(form.size(), QSize(300, 201));

    CenterForm(form, nullptr, true);
    EXPECT_NEAR(form.x(), screen.x() + (screen.width() - 300) / 2.0, 0.5);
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

} // namespace
} // namespace kalvora
