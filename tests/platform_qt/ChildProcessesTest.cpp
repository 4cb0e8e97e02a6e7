#include "platform/Process.h"
#include "platform/qt/QtChildProcesses.h"
#include "recorder/FleetPusher.h"
#include "support/Files.h"
#include "support/RecorderFixture.h"

#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace kalvora::test {
namespace {

std::string Script(const TempFolder& folder, const std::string& name, const std::string& body)
{
    const std::string path = folder / name;
    WriteBytes(path, "#!/bin/sh\n" + body);
    EXPECT_EQ(::chmod(path.c_str(), 0755), 0);
    return path;
}

template <typename Done> bool WaitUntil(Done done, int seconds = 20)
{
    for (int i = 0; i < seconds * 50 && !done(); ++i)
        QTest::qWait(20);
    return done();
}

// Waits until $GO exists (at most 20 s), then says so in $DONE; "late" when it never came.
constexpr const char* kWaitForGo =
    "i=0\n"
    "while [ ! -e \"$GO\" ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\n"
    "if [ -e \"$GO\" ]; then r=go; else r=late; fi\n"
    "echo \"$r $(readlink /proc/self/fd/2)\" > \"$DONE.part\" && mv \"$DONE.part\" \"$DONE\"\n"
    "[ $r = go ]\n";

// PATH with a folder of ours in front, for one test.
class PathInFront {
public:
    explicit PathInFront(const std::string& folder)
    {
        if (const char* old = std::getenv("PATH"))
            m_old = old;
        ::setenv("PATH", (folder + ":" + m_old.value_or("/usr/bin:/bin")).c_str(), 1);
    }
    ~PathInFront()
    {
        if (m_old)
            ::setenv("PATH", m_old->c_str(), 1);
        else
            ::unsetenv("PATH");
    }
    PathInFront(const PathInFront&) = delete;
    PathInFront& operator=(const PathInFront&) = delete;

private:
    std::optional<std::string> m_old;
};

TEST(ChildProcesses, TellTheExitCodeAndTheLastLineOnStandardError)
{
    TempFolder folder;
    struct Case {
        const char* body;
        int exitCode;
        const char* errorLine;
    } cases[] = {
        {"exit 0\n", 0, ""},
        {"echo first >&2\necho 'kalvoctl: 接続できません' >&2\necho >&2\nexit 1\n", 1,
         "kalvoctl: 接続できません"},
        {"head -c 100000 /dev/zero | tr '\\0' x >&2\necho >&2\necho last >&2\nexit 1\n", 1, "last"},
        {"kill -KILL $$\n", -1, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const std::string program = Script(folder, "child" + std::to_string(n++), c.body);
        QtChildProcesses children;
        std::optional<ChildEnd> end;
        children.Start({program, {}, {}}, [&](const ChildEnd& e) { end = e; });
        ASSERT_TRUE(WaitUntil([&] { return end.has_value(); }));
        EXPECT_EQ(end->exitCode, c.exitCode);
        EXPECT_EQ(end->errorLine, c.errorLine);
    }

    QtChildProcesses children;
    std::optional<ChildEnd> end;
    children.Start({folder / "missing", {}, {}}, [&](const ChildEnd& e) { end = e; });
    ASSERT_TRUE(WaitUntil([&] { return end.has_value(); }));
    EXPECT_EQ(end->exitCode, -1);
    EXPECT_EQ(end->errorLine.rfind("起動できません: " + folder / "missing", 0), 0U)
        << end->errorLine;
}

TEST(ChildProcesses, ABareNameIsFoundOnPathAndGetsItsEnvironmentAndNoInputOrOutput)
{
    TempFolder bin;
    const std::string out = bin / "out";
    Script(bin, "kalvoctl",
           "i=$(readlink /proc/$$/fd/0); o=$(readlink /proc/$$/fd/1)\n"
           "printf '%s\\n' \"$*\" \"$KALVORA_HOME\" \"$i\" \"$o\" > \"$OUT\"\n");
    PathInFront path(bin.Path());
    QtChildProcesses children;
    std::optional<ChildEnd> end;
    children.Start({"kalvoctl",
                    {"fleet", "push", "--quiet"},
                    {{"KALVORA_HOME", "/tmp/my folder/"}, {"OUT", out}}},
                   [&](const ChildEnd& e) { end = e; });
    ASSERT_TRUE(WaitUntil([&] { return end.has_value(); }));
    EXPECT_EQ(end->exitCode, 0) << end->errorLine;
    EXPECT_EQ(ReadBytes(out), "fleet push --quiet\n/tmp/my folder/\n/dev/null\n/dev/null\n");
}

TEST(ChildProcesses, AProgramBesideOursIsTakenOnlyWhenItIsAnExecutableFile)
{
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    ASSERT_FALSE(ec);
    EXPECT_EQ(ProgramBesideSelf(self.filename().string()), self.string());
    EXPECT_EQ(ProgramBesideSelf("kalvora-no-such-program"), "kalvora-no-such-program");
    EXPECT_EQ(ProgramBesideSelf("CMakeFiles"), "CMakeFiles") << "a folder is not a program";
}

// Neither a start nor the end of the owner waits for a child: each child below can only finish
// once the test has gone on past that call.
TEST(ChildProcesses, NothingWaitsForAChildAndAChildOutlivesItsOwner)
{
    TempFolder folder;
    const std::string program = Script(folder, "waiter", kWaitForGo);
    {
        QtChildProcesses children;
        std::optional<ChildEnd> end;
        children.Start({program, {}, {{"GO", folder / "go1"}, {"DONE", folder / "done1"}}},
                       [&](const ChildEnd& e) { end = e; });
        WriteBytes(folder / "go1", "");
        ASSERT_TRUE(WaitUntil([&] { return end.has_value(); }));
        EXPECT_EQ(end->exitCode, 0);
    }

    bool told = false;
    {
        QtChildProcesses children;
        children.Start({program, {}, {{"GO", folder / "go2"}, {"DONE", folder / "done2"}}},
                       [&](const ChildEnd&) { told = true; });
        QTest::qWait(100); // it has surely begun
    }
    WriteBytes(folder / "go2", "");
    EXPECT_TRUE(WaitUntil([&] { return Exists(folder / "done2"); }));
    EXPECT_EQ(ReadBytes(folder / "done2").rfind("go ", 0), 0U) << "not killed, not waited for";
    QTest::qWait(100);
    EXPECT_FALSE(told) << "an owner that is gone is not told";

    {
        QtChildProcesses children;
        ASSERT_TRUE(children.StartDetached(
            {program, {}, {{"GO", folder / "go3"}, {"DONE", folder / "done3"}}}));
    }
    WriteBytes(folder / "go3", "");
    EXPECT_TRUE(WaitUntil([&] { return Exists(folder / "done3"); }));
    // Our standard error may be a pipe that someone reads until it closes.
    EXPECT_EQ(ReadBytes(folder / "done3"), "go /dev/null\n");
}

// The recorder's push with real children: a stand-in kalvoctl on PATH records its calls and
// fails or succeeds as told.
TEST(FleetPushProcess, RunsKalvoctlFromPathAndTellsTheOutageOnceEachWay)
{
    RecorderWorld world;
    TempFolder bin;
    Script(bin, "kalvoctl",
           "code=$(head -n 1 \"${KALVORA_HOME}codes\"); sed -i 1d \"${KALVORA_HOME}codes\"\n"
           "[ \"$code\" = 0 ] || echo 'kalvoctl: サーバーに接続できません' >&2\n"
           "echo \"$* $KALVORA_HOME\" >> \"${KALVORA_HOME}calls\"\n"
           "exit \"$code\"\n");
    WriteBytes(world.home / "codes", "1\n1\n0\n0\n");
    ASSERT_TRUE(world.store->SaveValue("Fleet", "Conninfo", "postgresql://db.example/kalvora"));
    PathInFront path(bin.Path());
    QtChildProcesses children;
    FleetPusher fleet(*world.store, children, world.ui, world.rec().log, world.clock,
                      ProgramBesideSelf("kalvoctl"), world.home.Path());
    for (int hour = 0; hour < 3; ++hour) {
        fleet.HourChanged();
        ASSERT_TRUE(WaitUntil([&] { return !fleet.Running(); }));
    }
    fleet.Ending();
    const std::string call = "fleet push --quiet " + world.home.Path() + "\n";
    EXPECT_TRUE(WaitUntil([&] {
        return ReadBytes(world.home / "calls") == call + call + call + call;
    })) << ReadBytes(world.home / "calls");
    EXPECT_EQ(
        world.ui.messages,
        (std::vector<std::string>{"フリートのサーバーへ記録を送れません (kalvoctl: "
                                  "サーバーに接続できません)。計測は続けていて、毎時送り直します。",
                                  "フリートのサーバーへの送信が回復しました。"}));
}

} // namespace
} // namespace kalvora::test
