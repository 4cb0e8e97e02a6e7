#include "platform/qt/QtLauncher.h"
#include "support/TempFolder.h"

#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace kalvora;
using kalvora::test::Exists;
using kalvora::test::ReadBytes;
using kalvora::test::TempFolder;
using kalvora::test::WriteBytes;

namespace {

void MakeFile(const std::string& path, const std::string& text, mode_t mode)
{
    WriteBytes(path, text);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// A script that notes, beside itself, how many arguments it was given.
const std::string kNoteArguments = "#!/bin/sh\necho \"$#\" > \"$(dirname \"$0\")/started\"\n";

bool WaitForLine(const std::string& path)
{
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        const std::string text = ReadBytes(path);
        if (!text.empty() && text.back() == '\n')
            return true;
        QTest::qWait(20);
    }
    return false;
}

// Stands in for the desktop's default application: any object with a slot taking the URL
// can be the handler, and a text browser has one that keeps it as its source.
class DesktopStandIn {
public:
    DesktopStandIn()
    {
        QObject::connect(&m_browser, &QTextBrowser::sourceChanged, &m_browser,
                         [this](const QUrl& url) { opened.push_back(url); });
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_browser, "setSource");
    }
    ~DesktopStandIn() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    DesktopStandIn(const DesktopStandIn&) = delete;
    DesktopStandIn& operator=(const DesktopStandIn&) = delete;

    std::vector<QUrl> opened;

private:
    QTextBrowser m_browser;
};

class CurrentFolder {
public:
    explicit CurrentFolder(const std::string& path) : m_saved(::getcwd(nullptr, 0))
    {
        EXPECT_EQ(::chdir(path.c_str()), 0);
    }
    ~CurrentFolder()
    {
        [[maybe_unused]] const int rc = ::chdir(m_saved);
        std::free(m_saved);
    }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    char* m_saved;
};

} // namespace

TEST(PlatformLauncher, ProgramIsStartedDirectlyWithoutArguments)
{
    TempFolder folder;
    // Through a shell this name would run a second command.
    const std::string program = folder / "run me; touch INJECTED";
    MakeFile(program, kNoteArguments, 0755);
    DesktopStandIn desktop;

    QtLauncher launcher;
    const auto opened = launcher.Open(program);
    ASSERT_TRUE(opened.has_value()) << opened.error().description;
    ASSERT_TRUE(WaitForLine(folder / "started"));
    EXPECT_EQ(ReadBytes(folder / "started"), "0\n");
    EXPECT_FALSE(Exists(folder / "INJECTED"));
    EXPECT_FALSE(Exists("INJECTED"));
    EXPECT_TRUE(desktop.opened.empty());
}

TEST(PlatformLauncher, BareNameIsTheFileHereNotAProgramOnThePath)
{
    TempFolder folder;
    MakeFile(folder / "true", kNoteArguments, 0755);
    const CurrentFolder here(folder.Path());

    const auto opened = QtLauncher().Open("true");
    ASSERT_TRUE(opened.has_value()) << opened.error().description;
    EXPECT_TRUE(WaitForLine(folder / "started"));
}

TEST(PlatformLauncher, EverythingElseGoesToTheDesktop)
{
    TempFolder folder;
    MakeFile(folder / "日記.txt", "今日は晴れ\n", 0644);
    MakeFile(folder / "script.sh", kNoteArguments, 0644); // not executable: a document
    ASSERT_EQ(::mkdir((folder / "Folder").c_str(), 0755), 0);
    const CurrentFolder here(folder.Path());

    struct Case {
        std::string path;
        std::string expected;
    } cases[] = {
        {folder / "日記.txt", folder / "日記.txt"},
        {"日記.txt", folder / "日記.txt"},
        {folder / "script.sh", folder / "script.sh"},
        {folder / "Folder", folder / "Folder"},
    };
    for (const auto& c : cases) {
        DesktopStandIn desktop;
        const auto opened = QtLauncher().Open(c.path);
        ASSERT_TRUE(opened.has_value()) << c.path << ": " << opened.error().description;
        ASSERT_EQ(desktop.opened.size(), 1U) << c.path;
        EXPECT_EQ(desktop.opened[0], QUrl::fromLocalFile(QString::fromStdString(c.expected)))
            << c.path;
    }
    QTest::qWait(200);
    EXPECT_FALSE(Exists(folder / "started"));
}

TEST(PlatformLauncher, ADocumentIsNeverRunEvenWhenExecutable)
{
    TempFolder folder;
    // Files copied from a Windows disk often carry the executable bit.
    const std::string page = folder / "Kalvo.html";
    MakeFile(page, kNoteArguments, 0755);
    DesktopStandIn desktop;

    const auto opened = QtLauncher().OpenDocument(page);
    ASSERT_TRUE(opened.has_value()) << opened.error().description;
    ASSERT_EQ(desktop.opened.size(), 1U);
    EXPECT_EQ(desktop.opened[0], QUrl::fromLocalFile(QString::fromStdString(page)));
    QTest::qWait(200);
    EXPECT_FALSE(Exists(folder / "started"));

    const auto missing = QtLauncher().OpenDocument(folder / "gone.html");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().code, ENOENT);
}

TEST(PlatformLauncher, MissingFilesAreErrors)
{
    TempFolder folder;
    ASSERT_EQ(::symlink((folder / "gone").c_str(), (folder / "dangling").c_str()), 0);
    DesktopStandIn desktop;
    for (const std::string& path : {folder / "missing.exe", folder / "dangling", std::string()}) {
        const auto opened = QtLauncher().Open(path);
        ASSERT_FALSE(opened.has_value()) << path;
        EXPECT_EQ(opened.error().code, ENOENT) << path;
    }
    EXPECT_TRUE(desktop.opened.empty());
}

TEST(PlatformLauncher, FailuresToStartOrOpenAreErrors)
{
    TempFolder folder;
    MakeFile(folder / "garbage", "not a program\n", 0755);
    const auto started = QtLauncher().Open(folder / "garbage");
    ASSERT_FALSE(started.has_value());
    EXPECT_FALSE(started.error().description.empty());

    // Without a desktop (the offscreen platform) there is no default application.
    if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
        GTEST_SKIP() << "would open a real application";
    MakeFile(folder / "note.txt", "x", 0644);
    const auto opened = QtLauncher().Open(folder / "note.txt");
    ASSERT_FALSE(opened.has_value());
    EXPECT_FALSE(opened.error().description.empty());
}
