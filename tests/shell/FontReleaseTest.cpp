#include "shell/FontRelease.h"
#include "runtime/OpenWindowFlags.h"
#include "shell/MainForm.h"
#include "shell/MessageWindow.h"
#include "shell/QtUi.h"
#include "storage/SystemRecords.h"
#include "support/RunCommand.h"

#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTest>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace kalvora {
namespace {

constexpr const char* kChildVariable = "KALVORA_TEST_FONT_RELEASE";

// Font files mapped into this process, as FreeType keeps an open face.
std::set<std::string> MappedFontFiles()
{
    std::ifstream maps("/proc/self/maps");
    std::set<std::string> files;
    for (std::string line; std::getline(maps, line);) {
        for (const char* end : {".ttf", ".otf", ".ttc"})
            if (line.ends_with(end))
                files.insert(line.substr(line.find('/')));
    }
    return files;
}

// The tests below count the fonts of the whole process, so they run in a fresh copy of it: a
// font that an earlier test's long-lived widget draws again stays with that widget.
TEST(FontReleaseTest, RunsInAFreshProcess)
{
    const auto result =
        kalvora::test::RunCommand("/proc/self/exe", {"--gtest_filter=FontReleaseChild.*"},
                                  {std::string(kChildVariable) + "=1"});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("[  PASSED  ] 2 tests"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("SKIPPED"), std::string::npos) << result.out;
}

class FontReleaseChild : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv(kChildVariable) == nullptr)
            GTEST_SKIP() << "run by FontReleaseTest.RunsInAFreshProcess";
    }
};

TEST_F(FontReleaseChild, FontsAreLetGoAndComeBackAsTheyWere)
{
    QLabel label(QStringLiteral("使用時間の記録 Kalvora"));
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPointSize(12);
    label.setFont(font);
    label.resize(label.sizeHint());
    const QImage before = label.grab().toImage();
    ASSERT_FALSE(MappedFontFiles().empty());

    ReleaseFontCaches();
    EXPECT_TRUE(MappedFontFiles().empty());

    EXPECT_EQ(label.grab().toImage(), before);
    EXPECT_FALSE(MappedFontFiles().empty());
}

TEST_F(FontReleaseChild, TheMessageWindowTakesItsFontsAlong)
{
    OpenWindowFlags flags;
    SystemRecord system;
    QtUi ui(flags, [&system]() -> const SystemRecord& { return system; });
    ReleaseFontCaches();
    ui.ShowMessage("ご利用ありがとうございます。");
    ASSERT_NE(ui.Messages(), nullptr);
    ui.Messages()->grab();
    ASSERT_FALSE(MappedFontFiles().empty());

    ui.Messages()->close();
    EXPECT_TRUE(QTest::qWaitFor([] { return MappedFontFiles().empty(); }, 5000));
}

// A start: the splash, and a message window or none. Each in a fresh process, as the program
// starts, since only the first release frees all.
TEST(FontReleaseTest, TheSplashRunsInAFreshProcess)
{
    for (const char* test :
         {"AQuietStartKeepsNoFontAfterTheSplash", "AMessageWindowAfterTheSplashTakesAllFontsAlong",
          "AStartWindowAfterTheSplashTakesAllFontsAlong"}) {
        const auto result = kalvora::test::RunCommand(
            "/proc/self/exe", {std::string("--gtest_filter=FontReleaseSplashChild.") + test},
            {std::string(kChildVariable) + "=1"});
        EXPECT_EQ(result.status, 0) << test << result.out << result.err;
        EXPECT_NE(result.out.find("[  PASSED  ] 1 test"), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find("SKIPPED"), std::string::npos) << result.out;
    }
}

using FontReleaseSplashChild = FontReleaseChild;

TEST_F(FontReleaseSplashChild, AQuietStartKeepsNoFontAfterTheSplash)
{
    MainForm form;
    form.ShowSplash(0, 200);
    EXPECT_TRUE(QTest::qWaitFor([] { return MappedFontFiles().empty(); }, 5000));
}

TEST_F(FontReleaseSplashChild, AMessageWindowAfterTheSplashTakesAllFontsAlong)
{
    MainForm form;
    OpenWindowFlags flags;
    SystemRecord system;
    QtUi ui(flags, [&system]() -> const SystemRecord& { return system; });
    form.ShowSplash(0, 200);
    ui.ShowMessage("ご利用ありがとうございます。");
    ASSERT_NE(ui.Messages(), nullptr);
    ui.Messages()->grab();
    QTest::qWait(100);
    ui.Messages()->grab();
    ASSERT_FALSE(MappedFontFiles().empty());

    ui.Messages()->close();
    EXPECT_TRUE(QTest::qWaitFor([] { return MappedFontFiles().empty(); }, 5000));
}

// System Infomation opens as the splash ends and draws after it: the fonts go when it does.
TEST_F(FontReleaseSplashChild, AStartWindowAfterTheSplashTakesAllFontsAlong)
{
    MainForm form;
    form.ShowSplash(0, 200);
    auto* window = new QLabel(QStringLiteral("使用時間 System Infomation"));
    window->setObjectName(QStringLiteral("fSysInfo"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    ReleaseFontCachesAfter(*window);
    window->show();
    QTest::qWait(100);
    window->grab();
    ASSERT_FALSE(MappedFontFiles().empty());

    window->close();
    EXPECT_TRUE(QTest::qWaitFor([] { return MappedFontFiles().empty(); }, 5000));
}

} // namespace
} // namespace kalvora
