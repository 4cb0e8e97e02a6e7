#include "shell/MainForm.h"
#include "shell/WindowRegistry.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace kalvora {
namespace {

QLabel* Label(const MainForm& form, const char* name)
{
    return form.findChild<QLabel*>(QString::fromLatin1(name));
}

TEST(MainFormTest, StartWindowLooksAsDesigned)
{
    MainForm form;
    EXPECT_EQ(form.objectName(), QStringLiteral("fMain"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("インフォメーション"));
    EXPECT_EQ(WindowRegistry::Find(QStringLiteral("fMain")), &form);
    EXPECT_FALSE(form.isVisible());

    // No close box, and a tool window stays out of the task bar.
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);

    EXPECT_EQ(Label(form, "lLogo")->text(), QStringLiteral("Kalvora"));
    EXPECT_GE(Label(form, "lLogo")->font().pointSize(), 24);
    EXPECT_EQ(Label(form, "lVersion")->text(), QStringLiteral("Version 2.10  for Windows95"));
    EXPECT_EQ(form.findChild<QCheckBox*>(QStringLiteral("chkRestore"))->text(),
              QStringLiteral("Restoration Mode"));
    EXPECT_EQ(Label(form, "DDESource")->text(), QStringLiteral("PleaseMessage"));
    EXPECT_EQ(Label(form, "DDEDestination")->text(), QStringLiteral("UseDDE"));
    EXPECT_TRUE(Label(form, "DDESource")->isHidden());
    EXPECT_TRUE(Label(form, "DDEDestination")->isHidden());
}

TEST(MainFormTest, SplashShowsWhileEventsRunThenHides)
{
    MainForm form;
    bool visibleMeanwhile = false;
    bool restoreOffered = true;
    QTimer probe;
    probe.setSingleShot(true);
    QObject::connect(&probe, &QTimer::timeout, &form, [&] {
        visibleMeanwhile = form.isVisible() && form.IsSplashShowing();
        restoreOffered = !form.findChild<QCheckBox*>(QStringLiteral("chkRestore"))->isHidden();
    });
    probe.start(500);

    form.ShowSplash(0);
    EXPECT_TRUE(visibleMeanwhile);
    EXPECT_FALSE(restoreOffered);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.IsSplashShowing());
    EXPECT_FALSE(form.RestoreChecked());
}

TEST(MainFormTest, EndSplashCutsAShowingSplashShort)
{
    MainForm form;
    form.EndSplash(); // no splash: nothing to cut
    bool showing = false;
    QTimer::singleShot(100, &form, [&] {
        showing = form.IsSplashShowing();
        form.EndSplash();
    });
    // Far longer than any test may take: only EndSplash brings it back.
    form.ShowSplash(0, 600000);
    EXPECT_TRUE(showing);
    EXPECT_FALSE(form.IsSplashShowing());
    EXPECT_FALSE(form.isVisible());
}

TEST(MainFormTest, RestorationModeIsOfferedOnlyToVersion210Data)
{
    MainForm form;
    auto* restore = form.findChild<QCheckBox*>(QStringLiteral("chkRestore"));
    for (const std::int16_t version : {std::int16_t{0}, std::int16_t{200}, std::int16_t{210}}) {
        bool offered = false;
        QTimer::singleShot(50, &form, [&] {
            offered = !restore->isHidden();
            restore->setChecked(true);
        });
        form.ShowSplash(version, 200);
        const bool expected = MainForm::kRestorationModeAvailable && version == 210;
        EXPECT_EQ(offered, expected) << version;
        EXPECT_EQ(form.RestoreChecked(), expected) << version;
    }
}

TEST(MainFormTest, InfoTextBecomesTheCaptionAndIsAnnouncedOnce)
{
    MainForm form;
    QSignalSpy changed(&form, &MainForm::InfoTextChanged);
    form.SetInfoText(QStringLiteral("00：10：00 経過"));
    form.SetInfoText(QStringLiteral("00：10：00 経過"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("00：10：00 経過"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toString(), QStringLiteral("00：10：00 経過"));

    // During the splash the caption stays; afterwards it is the newest text.
    QTimer::singleShot(50, &form, [&] { form.SetInfoText(QStringLiteral("00：10：01 経過")); });
    form.ShowSplash(0, 200);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("00：10：01 経過"));
    EXPECT_EQ(changed.count(), 2);
}

TEST(MainFormTest, AfterTheSplashTheCaptionNeedsNoNativeWindow)
{
    MainForm form;
    form.ShowSplash(0, 50);
    form.SetInfoText(QStringLiteral("00：00：05 経過"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("00：00：05 経過"));
    EXPECT_EQ(form.windowHandle(), nullptr);

    // Shown again, it gets a window of its own with the newest caption.
    form.show();
    ASSERT_NE(form.windowHandle(), nullptr);
    EXPECT_EQ(form.windowHandle()->title(), QStringLiteral("00：00：05 経過"));
}

} // namespace
} // namespace kalvora
