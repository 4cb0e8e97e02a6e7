#include "support/Files.h"
#include "support/RecordBuilders.h"
#include "support/RunCommand.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace kalvora;
using namespace kalvora::test;

namespace {

// Every command that reads or rewrites a FILE it is given; "@" stands for the FILE.
const std::vector<std::vector<std::string>> kFileCommands = {
    {"records", "@"},
    {"report", "day", "--date", "1996-05-09", "--format", "csv", "--file", "@"},
    {"report", "month", "--month", "1996-05", "--format", "json", "--file", "@"},
    {"graph", "day", "--date", "1996-05-09", "--max", "3600", "--out", "OUT", "--file", "@"},
    {"check", "--trial", "--file", "@"},
    {"check", "--file", "@"},
    {"reorg", "--sort", "--file", "@"},
    {"reorg", "--merge", "--file", "@"},
    {"reorg", "--dispose", "--file", "@"},
    {"reorg", "--delete", "1996-05-09", "--file", "@"},
};

std::vector<std::string> With(std::vector<std::string> args, const std::string& file,
                              const std::string& out)
{
    for (std::string& a : args)
        a = a == "@" ? file : a == "OUT" ? out : a;
    return args;
}

std::string Joined(const std::vector<std::string>& args)
{
    std::string text;
    for (const std::string& a : args)
        text += (text.empty() ? "" : " ") + a;
    return text;
}

// Runs the test from another folder, which holds a file of the same relative name.
class InFolder {
public:
    explicit InFolder(const std::string& folder) : m_before(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(m_before); }

private:
    std::filesystem::path m_before;
};

const std::string kRelative = "Public/Kalvo.KVD";

struct TwoFolders {
    TwoFolders()
    {
        std::filesystem::create_directories(home / "Public");
        std::filesystem::create_directories(elsewhere / "Public");
        Reset();
    }
    void Reset()
    {
        WriteBytes(home / kRelative,
                   PackDayRecords({May1996Day(9, 100, 100), May1996Day(8, 50, 0)}));
        WriteBytes(elsewhere / kRelative, PackDayRecords({May1996Day(9, 7, 7)}));
        std::filesystem::remove(picture);
    }
    TempFolder home, elsewhere, outside;
    std::string picture = outside / "graph.png";
};

struct Outcome {
    CommandResult result;
    std::string homeFile, elsewhereFile, picture;
};

Outcome RunIn(TwoFolders& f, const std::vector<std::string>& args, const std::string& file)
{
    f.Reset();
    Outcome o;
    {
        InFolder in(f.elsewhere.Path());
        o.result = RunCtl(f.home.Path(), With(args, file, f.picture));
    }
    o.homeFile = ReadBytes(f.home / kRelative);
    o.elsewhereFile = ReadBytes(f.elsewhere / kRelative);
    o.picture = ReadBytes(f.picture);
    return o;
}

TEST(CtlFile, ARelativeFileIsInTheProgramFolderForEveryCommand)
{
    TwoFolders f;
    const std::string untouched = ReadBytes(f.elsewhere / kRelative);
    for (const auto& args : kFileCommands) {
        SCOPED_TRACE(Joined(args));
        const Outcome relative = RunIn(f, args, kRelative);
        const Outcome inHome = RunIn(f, args, f.home / kRelative);
        const Outcome inCurrent = RunIn(f, args, f.elsewhere / kRelative);
        ASSERT_EQ(relative.result.status, 0) << relative.result.err;
        // The same as naming the program folder's file, and not the current folder's one.
        EXPECT_EQ(relative.result.out, inHome.result.out);
        EXPECT_EQ(relative.homeFile, inHome.homeFile);
        EXPECT_EQ(relative.picture, inHome.picture);
        EXPECT_EQ(relative.elsewhereFile, untouched);
        EXPECT_TRUE(relative.result.out != inCurrent.result.out ||
                    relative.picture != inCurrent.picture ||
                    relative.homeFile != ReadBytes(f.home / kRelative) ||
                    inCurrent.elsewhereFile != untouched)
            << "the case cannot tell the two files apart";
    }
}

// What is wrong with a FILE, and the fault to read in the one line that names it.
struct BadFile {
    const char* name;
    void (*make)(const std::string& path);
    const char* told;
};

const BadFile kBadFiles[] = {
    {"missing", [](const std::string&) {}, "見つかりません"},
    {"folder", [](const std::string& p) { std::filesystem::create_directory(p); }, "フォルダ"},
    {"torn", [](const std::string& p) { WriteBytes(p, std::string(100, 'x')); }, "100 バイト"},
    {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
     "通常のファイルではありません"},
};

TEST(CtlFile, AMissingFolderTornOrSpecialFileIsRefusedByEveryCommand)
{
    for (const BadFile& bad : kBadFiles) {
        std::vector<std::vector<std::string>> commands = kFileCommands;
        // The lists show their whole records and tell the torn rest apart, as the recorder
        // leaves it out; the other faults they refuse like the rest.
        if (std::string(bad.name) != "torn")
            commands.insert(commands.end(), {{"users", "@"}, {"groups", "@"}, {"entries", "@"}});
        for (const auto& args : commands) {
            SCOPED_TRACE(std::string(bad.name) + ": " + Joined(args));
            TempFolder home;
            const std::string path = home / "Kalvo.KVD";
            bad.make(path);
            const std::string out = home / "graph.png";
            // A command that waits on a FIFO is ended, and fails the case, instead of hanging.
            std::vector<std::string> all = {"10", KALVORACTL_PATH, "--home", home.Path()};
            for (const std::string& a : With(args, path, out))
                all.push_back(a);
            const CommandResult r = RunCommand("/usr/bin/timeout", all);
            ExpectCtlFailure(r, path + ": ");
            EXPECT_NE(r.err.find(bad.told), std::string::npos) << r.err;
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(std::filesystem::exists(path), std::string(bad.name) != "missing");
            if (std::string(bad.name) == "torn") {
                EXPECT_EQ(ReadBytes(path), std::string(100, 'x'));
            }
            EXPECT_FALSE(Exists(out));
        }
    }
}

} // namespace
