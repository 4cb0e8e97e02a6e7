#include "platform/qt/ActiveWindowTitle.h"

#include <functional>
#include <optional>
#include <string>

// Last: Xlib's macros would spoil the headers above.
#include "XTestServer.h"

using namespace kalvora;
using namespace kalvora::test;

namespace {

// What the desktop does takes its time; a generous guard, never a measure.
std::string TitleOnceSettled(X11ActiveWindow& source, const std::function<bool()>& settled)
{
    const QDeadlineTimer deadline(10000);
    while (!settled() && !deadline.hasExpired())
        QTest::qWait(20);
    return source.ActiveWindowTitle();
}

} // namespace

TEST_F(PlatformActiveWindow, WindowsOfTheManagerDesktopsAndDocksDoNotCount)
{
    Client manager(Name());
    ASSERT_TRUE(manager.Connected());
    const Window check = manager.BecomeManager();
    const Window parking = manager.Make();
    manager.SetLatin1Name(parking, "IceTopWin");
    const Window app = X().Make();
    X().SetUtf8Title(app, "編集中");

    X11ActiveWindow source(Name());
    X().Focus(app);
    EXPECT_EQ(source.ActiveWindowTitle(), "編集中");
    // The manager parks the focus on a window of its own, or names one as the active window.
    X().Focus(parking);
    EXPECT_EQ(source.ActiveWindowTitle(), "");
    X().SetActive(check);
    EXPECT_EQ(source.ActiveWindowTitle(), "");
    X().SetActive(app);
    EXPECT_EQ(source.ActiveWindowTitle(), "編集中");

    // A titled frame of the manager around the application's window: the application counts.
    X().SetActive(std::nullopt);
    const Window frame = manager.Make();
    manager.SetUtf8Title(frame, "Frame");
    X().Reparent(app, frame);
    X().Focus(app);
    EXPECT_EQ(source.ActiveWindowTitle(), "編集中");

    // Desktops and docks, named by the manager or holding the focus; a new type counts at once.
    const Window panel = X().Make();
    X().SetUtf8Title(panel, "パネル");
    struct Case {
        const char* type;
        std::string expected;
    } cases[] = {
        {"_NET_WM_WINDOW_TYPE_DESKTOP", ""},
        {"_NET_WM_WINDOW_TYPE_DOCK", ""},
        {"_NET_WM_WINDOW_TYPE_NORMAL", "パネル"},
    };
    for (const auto& c : cases) {
        X().SetType(panel, c.type);
        X().SetActive(panel);
        EXPECT_EQ(source.ActiveWindowTitle(), c.expected) << c.type << " named active";
        X().SetActive(std::nullopt);
        X().Focus(panel);
        EXPECT_EQ(source.ActiveWindowTitle(), c.expected) << c.type << " focused";
    }
}

TEST_F(PlatformActiveWindow, AManagerThatIsGoneOwnsNothing)
{
    X11ActiveWindow source(Name());
    std::optional<Client> manager(std::in_place, Name());
    manager->BecomeManager();
    const Window parked = manager->Make();
    manager->SetUtf8Title(parked, "管理者");
    X().Focus(parked);
    EXPECT_EQ(source.ActiveWindowTitle(), "");

    // Its check stays named on the root, and the next program to connect gets its client bits.
    manager.reset();
    Client next(Name());
    const Window w = next.Make();
    next.SetUtf8Title(w, "後の窓");
    X().Focus(w);
    EXPECT_EQ(source.ActiveWindowTitle(), "後の窓");
}

TEST_F(PlatformActiveWindow, IceWmsOwnWindowsDoNotCount)
{
    if (!IsExecutable(kIceWm))
        GTEST_SKIP() << "icewm is not installed";
    const IceWm manager(Name(), X());
    ASSERT_TRUE(X().HasWindowManager());
    X11ActiveWindow source(Name());
    const auto parked = [&] { return X().FocusName() == "IceTopWin"; };

    // Without a program's window icewm keeps the focus on a window of its own.
    EXPECT_EQ(TitleOnceSettled(source, parked), "");
    ASSERT_TRUE(parked());

    const Window w = X().Make();
    X().SetUtf8Title(w, "編集中");
    EXPECT_EQ(TitleOnceSettled(source, [&] { return source.ActiveWindowTitle() == "編集中"; }),
              "編集中");
    // The window closes and the focus goes back to icewm's.
    X().Destroy(w);
    EXPECT_EQ(TitleOnceSettled(source, parked), "");
    EXPECT_TRUE(parked());
}
