#include "support/RunCommand.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

using namespace kalvora::test;

namespace {

constexpr const char* kEntry = "autostart/kalvora.desktop";

// A copy of kalvoctl in `folder`, so the test decides what lies beside it.
std::string InstallCtl(const std::string& folder, bool withRecorder)
{
    std::filesystem::create_directories(folder);
    const std::string ctl = folder + "/kalvoctl";
    std::filesystem::copy_file(KALVORACTL_PATH, ctl);
    std::filesystem::permissions(ctl, std::filesystem::perms::owner_all);
    if (withRecorder) {
        WriteBytes(folder + "/kalvo", "#!/bin/sh\n");
        std::filesystem::permissions(folder + "/kalvo", std::filesystem::perms::owner_all);
    }
    return ctl;
}

std::string KeyLine(const std::string& entryText, const std::string& key = "Exec")
{
    const auto start = entryText.find("\n" + key + "=");
    if (start == std::string::npos)
        return {};
    return entryText.substr(start + 1, entryText.find('\n', start + 1) - start - 1);
}

} // namespace

TEST(CtlAutostart, RegistersTheRecorderBesideItAndRemovesTheEntryAgain)
{
    TempFolder temp;
    const std::string ctl = InstallCtl(temp / "bin", true);
    const std::string config = temp / "new/config"; // missing folders are made
    const std::vector<std::string> env{"XDG_CONFIG_HOME=" + config};

    auto r = RunCommand(ctl, {"autostart", "status"}, env);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("登録されていません"), std::string::npos) << r.out;

    r = RunCommand(ctl, {"autostart", "on"}, env);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = ReadBytes(config + "/" + kEntry);
    EXPECT_TRUE(text.starts_with("[Desktop Entry]\n"));
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
    EXPECT_EQ(KeyLine(text), "Exec=" + temp.Path() + "bin/kalvo");
    // Without the program (a removed package) the desktop skips the entry.
    EXPECT_EQ(KeyLine(text, "TryExec"), "TryExec=" + temp.Path() + "bin/kalvo");

    r = RunCommand(ctl, {"autostart", "status"}, env);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("登録されています: " + config + "/" + kEntry), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(temp.Path() + "bin/kalvo\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("注意"), std::string::npos) << r.out;

    r = RunCommand(ctl, {"autostart", "off"}, env);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(Exists(config + "/" + kEntry));
    // Removing what is not there is no failure: the wanted state holds.
    r = RunCommand(ctl, {"autostart", "off"}, env);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("登録されていません"), std::string::npos);
}

TEST(CtlAutostart, WithoutARecorderBesideItTheDesktopSearchesThePath)
{
    TempFolder temp;
    const std::string ctl = InstallCtl(temp / "alone", false);
    const std::vector<std::string> env{"XDG_CONFIG_HOME=" + temp.Path()};
    ASSERT_EQ(RunCommand(ctl, {"autostart", "on"}, env).status, 0);
    const std::string text = ReadBytes(temp / kEntry);
    EXPECT_EQ(KeyLine(text), "Exec=kalvo");
    EXPECT_EQ(KeyLine(text, "TryExec"), "TryExec=kalvo");
}

TEST(CtlAutostart, QuotesAFolderWithReservedCharactersAndReadsItBack)
{
    TempFolder temp;
    const std::string folder = temp / R"(a b"$%\)";
    const std::string ctl = InstallCtl(folder, true);
    const std::vector<std::string> env{"XDG_CONFIG_HOME=" + temp.Path()};
    ASSERT_EQ(RunCommand(ctl, {"autostart", "on"}, env).status, 0);
    // Quoted with " $ \ escaped, then every backslash doubled by the string escape; % doubled.
    const std::string text = ReadBytes(temp / kEntry);
    EXPECT_EQ(KeyLine(text), "Exec=\"" + temp.Path() + R"(a b\\"\\$%%\\\\/kalvo")");
    // TryExec is a plain string: only the backslash is escaped.
    EXPECT_EQ(KeyLine(text, "TryExec"), "TryExec=" + temp.Path() + R"(a b"$%\\/kalvo)");

    const auto r = RunCommand(ctl, {"autostart", "status"}, env);
    EXPECT_NE(r.out.find(": " + folder + "/kalvo\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("注意"), std::string::npos) << r.out;
}

TEST(CtlAutostart, FallsBackToTheHomeConfigFolderAndKeepsItPrivate)
{
    TempFolder temp;
    const std::string ctl = InstallCtl(temp / "bin", false);
    // A relative XDG_CONFIG_HOME is invalid and must be ignored, not taken from the working folder.
    for (const std::string config : {"XDG_CONFIG_HOME", "XDG_CONFIG_HOME=relative"}) {
        TempFolder home;
        const auto r = RunCommand(ctl, {"autostart", "on"}, {config, "HOME=" + home.Path()});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(Exists(home / ".config/autostart/kalvora.desktop")) << config;
        struct stat st {};
        ASSERT_EQ(stat((home / ".config").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
}

TEST(CtlAutostart, ReplacesAnOldEntryWholeAndClearsALeftoverTemporaryFile)
{
    TempFolder temp;
    const std::string ctl = InstallCtl(temp / "bin", true);
    const std::vector<std::string> env{"XDG_CONFIG_HOME=" + temp.Path()};
    std::filesystem::create_directories(temp / "autostart");
    // Switched off in the desktop's session settings, and an interrupted earlier write.
    WriteBytes(temp / kEntry,
               "[Desktop Entry]\nType=Application\nExec=/old/kalvo --x\nHidden=true\n");
    WriteBytes(temp / "autostart/kalvora.desktop.tmp~", "half");

    auto r = RunCommand(ctl, {"autostart", "status"}, env);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("無効"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(": /old/kalvo\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("注意"), std::string::npos) << r.out; // /old/kalvo does not exist

    ASSERT_EQ(RunCommand(ctl, {"autostart", "on"}, env).status, 0);
    const std::string text = ReadBytes(temp / kEntry);
    EXPECT_EQ(text.find("Hidden"), std::string::npos);
    EXPECT_EQ(KeyLine(text), "Exec=" + temp.Path() + "bin/kalvo");
    EXPECT_FALSE(Exists(temp / "autostart/kalvora.desktop.tmp~"));
    r = RunCommand(ctl, {"autostart", "status"}, env);
    EXPECT_EQ(r.out.find("無効"), std::string::npos) << r.out;
}

TEST(CtlAutostart, FailuresAreReportedWithAStatus)
{
    TempFolder temp;
    WriteBytes(temp / "file", "");
    const std::vector<std::string> env{"XDG_CONFIG_HOME=" + temp.Path() + "file"};
    const std::string ctl = KALVORACTL_PATH;

    auto r = RunCommand(ctl, {"autostart", "on"}, env);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("kalvoctl: " + temp.Path() + "file/autostart/")) << r.err;

    std::filesystem::create_directories(temp / "autostart");
    WriteBytes(temp / kEntry, "not a desktop entry\n");
    r = RunCommand(ctl, {"autostart", "status"}, {"XDG_CONFIG_HOME=" + temp.Path()});
    EXPECT_NE(r.status, 0);

    for (const auto& args : std::vector<std::vector<std::string>>{
             {"autostart"}, {"autostart", "enable"}, {"autostart", "on", "off"}}) {
        r = RunCommand(ctl, args, env);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find("使い方: kalvoctl autostart"), std::string::npos) << r.err;
    }
}

TEST(CtlHelp, EveryListedCommandHasItsOwnHelpWithExamples)
{
    TempFolder home;
    const auto overview = RunCtl(home.Path(), {"--help"});
    ASSERT_EQ(overview.status, 0);
    std::vector<std::string> names;
    std::size_t start = 0;
    while ((start = overview.out.find("\n  ", start)) != std::string::npos) {
        start += 3;
        const std::string name = overview.out.substr(start, overview.out.find(' ', start) - start);
        if (names.empty() || names.back() != name)
            names.push_back(name);
    }
    EXPECT_NE(std::find(names.begin(), names.end(), "autostart"), names.end());
    for (const auto& name : names) {
        const auto r = RunCtl(home.Path(), {name, "--help"});
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_TRUE(r.out.starts_with("使い方: kalvoctl ")) << name;
        EXPECT_EQ(r.out.find("COMMAND"), std::string::npos)
            << name << " falls back to the overview";
        EXPECT_NE(r.out.find(" " + name + " "), std::string::npos) << name;
        EXPECT_NE(r.out.find("例:\n  kalvoctl "), std::string::npos) << name;
    }
}

TEST(CtlAutostart, AnEntryForAChosenFolderStartsTheRecorderWithThatFolder)
{
    TempFolder temp;
    const std::string ctl = InstallCtl(temp / "bin", false);
    // A recorder that only tells which folder it was started for.
    const std::string started = temp / "started";
    WriteBytes(temp / "bin/kalvo",
               "#!/bin/sh\nprintf '%s' \"$KALVORA_HOME\" > '" + started + "'\n");
    std::filesystem::permissions(temp / "bin/kalvo", std::filesystem::perms::owner_all);
    const std::string base = std::filesystem::canonical(temp.Path()).string() + "/";
    const std::string entry = temp / "config/autostart/kalvora.desktop";
    const std::string config = "XDG_CONFIG_HOME=" + temp / "config";
    const std::string relative =
        std::filesystem::relative(temp / "rel", std::filesystem::current_path()).string();

    struct Case {
        std::vector<std::string> args;
        std::string env;
        std::string folder;
    } cases[] = {
        {{"--home", temp / "my data"}, "KALVORA_HOME", base + "my data/"},
        {{}, "KALVORA_HOME=" + temp / R"(odd "$%\ `name`)", base + R"(odd "$%\ `name`/)"},
        {{"--home", relative}, "KALVORA_HOME", base + "rel/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"autostart", "on"});
        auto r = RunCommand(ctl, args, {config, c.env});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("プログラムフォルダ: " + c.folder + "\n"), std::string::npos) << r.out;
        EXPECT_EQ(RunCommand("/usr/bin/desktop-file-validate", {entry}).status, 0)
            << ReadBytes(entry);

        // Whatever folder asks, the entry tells its own.
        r = RunCommand(ctl, {"autostart", "status"}, {config, "KALVORA_HOME"});
        EXPECT_NE(r.out.find("プログラム: " + temp.Path() + "bin/kalvo\n"), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("プログラムフォルダ: " + c.folder + "\n"), std::string::npos) << r.out;

        // Started as the desktop starts it, the recorder is given that folder.
        std::filesystem::remove(started);
        ASSERT_EQ(RunCommand("/usr/bin/gio", {"launch", entry}).status, 0);
        for (int i = 0; i < 200 && ReadBytes(started).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(ReadBytes(started), c.folder) << ReadBytes(entry);
    }
    EXPECT_EQ(KeyLine(ReadBytes(temp / "config/autostart/kalvora.desktop")).rfind("Exec=env ", 0),
              0U);

    // A folder with a space is one quoted argument.
    ASSERT_EQ(RunCommand(ctl, {"--home", temp / "my data", "autostart", "on"}, {config}).status, 0);
    EXPECT_EQ(KeyLine(ReadBytes(entry)),
              "Exec=env \"KALVORA_HOME=" + base + "my data/\" " + temp.Path() + "bin/kalvo");
}
