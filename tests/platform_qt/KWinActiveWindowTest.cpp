#include "platform/qt/KWinActiveWindow.h"
#include "support/Files.h"
#include "support/TempFolder.h"
#include "support/qt/PrivateBus.h"

#include <QDBusVirtualObject>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

using namespace kalvora;
using namespace kalvora::test;

namespace {

const QString kKWin = QStringLiteral("org.kde.KWin");
const QString kPath = QStringLiteral("/org/kalvora/ActiveWindow");
const QString kInterface = QStringLiteral("org.kalvora.ActiveWindow");

// KWin's scripting object as far as we use it: it keeps the script it was given and answers;
// the test then plays the script's part by calling us from KWin's connection.
class FakeKWin final : public QDBusVirtualObject {
public:
    explicit FakeKWin(QDBusConnection bus) : m_bus(std::move(bus))
    {
        m_bus.registerVirtualObject(QStringLiteral("/Scripting"), this);
        m_bus.registerService(kKWin);
    }
    ~FakeKWin() override { Leave(); }
    void Leave()
    {
        m_bus.unregisterService(kKWin);
        m_bus.unregisterObject(QStringLiteral("/Scripting"));
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QVariantList args = message.arguments();
        QString line = message.member();
        for (const QVariant& arg : args)
            line += QLatin1Char(' ') + arg.toString();
        calls.push_back(line.toStdString());
        QVariantList answer;
        if (message.member() == QStringLiteral("loadScript")) {
            QFile file(args.value(0).toString());
            if (file.open(QIODevice::ReadOnly))
                script = QString::fromUtf8(file.readAll());
            answer = {loadResult};
        } else if (message.member() == QStringLiteral("unloadScript")) {
            answer = {false};
        }
        connection.send(message.createReply(answer));
        return true;
    }

    // Calls the recorder as the loaded script does through callDBus.
    void Report(const QString& caption, const QString& resourceClass, bool special)
    {
        static const QRegularExpression service(QStringLiteral("SERVICE = \"([^\"]+)\""));
        const QString target = service.match(script).captured(1);
        ASSERT_FALSE(target.isEmpty()) << script.toStdString();
        QDBusMessage call =
            QDBusMessage::createMethodCall(target, kPath, kInterface, QStringLiteral("Activated"));
        call << caption << resourceClass << special;
        const QDBusMessage reply = m_bus.call(call, QDBus::BlockWithGui, 5000);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    std::vector<std::string> calls;
    QString script;
    int loadResult = 0;

private:
    QDBusConnection m_bus;
};

class KWinWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_bus = std::make_unique<PrivateBus>(QStringLiteral("kwin-session"));
        if (!m_bus->Ready())
            GTEST_SKIP() << "dbus-daemon cannot be started";
    }
    void TearDown() override
    {
        for (const QString& name : m_connections)
            QDBusConnection::disconnectFromBus(name);
    }

    // A second client of the same bus, as KWin or a stranger is.
    QDBusConnection Client(const QString& name)
    {
        m_connections.push_back(name);
        return QDBusConnection::connectToBus(m_bus->Address(), name);
    }
    static bool Reaches(KWinActiveWindow& window, KWinActiveWindow::State state)
    {
        return WaitUntil([&] { return window.CurrentState() == state; });
    }
    static std::string PluginName() { return "kalvora-activewindow-" + std::to_string(::getpid()); }

    std::unique_ptr<PrivateBus> m_bus;
    std::vector<QString> m_connections;
};

using State = KWinActiveWindow::State;

} // namespace

TEST_F(KWinWindow, TheScriptIsLoadedAndOnlyKWinsReportsCount)
{
    FakeKWin kwin(Client(QStringLiteral("kwin")));
    ASSERT_TRUE(KWinActiveWindow::KWinPresent(m_bus->Bus()));
    KWinActiveWindow window(m_bus->Bus());
    ASSERT_TRUE(Reaches(window, State::Running));
    ASSERT_EQ(kwin.calls.size(), 3U);
    EXPECT_EQ(kwin.calls[0], "unloadScript " + PluginName());
    EXPECT_TRUE(kwin.calls[1].starts_with("loadScript /")) << kwin.calls[1];
    EXPECT_TRUE(kwin.calls[1].ends_with(" " + PluginName())) << kwin.calls[1];
    EXPECT_EQ(kwin.calls[2], "start");
    EXPECT_TRUE(kwin.script.contains(QStringLiteral("SERVICE = \"") + m_bus->Bus().baseService() +
                                     QLatin1Char('"')));

    const QString a255 = QString(255, QLatin1Char('a'));
    struct Case {
        QString caption;
        QString resourceClass;
        bool special;
        QString title;
    } cases[] = {
        {QStringLiteral("無題 — メモ帳"), QStringLiteral("org.kde.kate"), false,
         QStringLiteral("無題 — メモ帳")},
        {QString(), QStringLiteral("org.kde.dolphin"), false, QStringLiteral("org.kde.dolphin")},
        {QStringLiteral("パネル"), QStringLiteral("plasmashell"), true, QString()},
        {QString(300, QChar(u'あ')), QString(), false, QString(256, QChar(u'あ'))},
        // 256 characters end with the emoji: it is not cut in half.
        {a255 + QStringLiteral("😀b"), QString(), false, a255 + QStringLiteral("😀")},
    };
    for (const Case& c : cases) {
        kwin.Report(c.caption, c.resourceClass, c.special);
        EXPECT_EQ(window.ActiveWindowTitle(), c.title.toStdString()) << c.caption.toStdString();
    }

    kwin.Report(QStringLiteral("Konsole"), QString(), false);
    QDBusConnection stranger = Client(QStringLiteral("stranger"));
    QDBusMessage forged = QDBusMessage::createMethodCall(m_bus->Bus().baseService(), kPath,
                                                         kInterface, QStringLiteral("Activated"));
    forged << QStringLiteral("偽物") << QString() << false;
    EXPECT_EQ(stranger.call(forged, QDBus::BlockWithGui, 5000).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(window.ActiveWindowTitle(), "Konsole");
}

TEST_F(KWinWindow, AKWinThatGoesAwayEmptiesTheTitleAndANewOneGetsTheScript)
{
    auto kwin = std::make_unique<FakeKWin>(Client(QStringLiteral("kwin")));
    KWinActiveWindow window(m_bus->Bus());
    ASSERT_TRUE(Reaches(window, State::Running));
    kwin->Report(QStringLiteral("Kate"), QString(), false);
    ASSERT_EQ(window.ActiveWindowTitle(), "Kate");

    kwin->Leave();
    ASSERT_TRUE(Reaches(window, State::Lost));
    EXPECT_EQ(window.ActiveWindowTitle(), "");

    FakeKWin next(Client(QStringLiteral("kwin2")));
    ASSERT_TRUE(Reaches(window, State::Running));
    EXPECT_EQ(next.calls.size(), 3U);
    kwin->Report(QStringLiteral("古い KWin"), QString(), false);
    EXPECT_EQ(window.ActiveWindowTitle(), "") << "the old connection is no longer KWin";
    next.Report(QStringLiteral("Dolphin"), QString(), false);
    EXPECT_EQ(window.ActiveWindowTitle(), "Dolphin");
}

TEST_F(KWinWindow, NoKWinOrARefusedScriptFails)
{
    {
        EXPECT_FALSE(KWinActiveWindow::KWinPresent(m_bus->Bus()));
        KWinActiveWindow window(m_bus->Bus());
        EXPECT_TRUE(Reaches(window, State::Failed));
        EXPECT_EQ(window.ActiveWindowTitle(), "");
    }
    FakeKWin kwin(Client(QStringLiteral("kwin")));
    kwin.loadResult = -1;
    KWinActiveWindow window(m_bus->Bus());
    EXPECT_TRUE(Reaches(window, State::Failed));
    EXPECT_EQ(kwin.calls.size(), 2U) << "nothing is started";
}

// The script itself, run by node against a workspace of KWin 5 (clients, a class that is not
// text) and of KWin 6 (windows).
TEST(KWinScript, ReportsTheActiveWindowAndItsCaptionChanges)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty())
        GTEST_SKIP() << "node is not installed";
    TempFolder folder;
    const std::string script = folder / "script.js";
    WriteBytes(script, KWinActiveWindow::Script(QStringLiteral(":1.42")).toStdString());
    const std::string harness = folder / "harness.js";
    WriteBytes(harness, R"js(
const kwin6 = process.argv[3] === "6";
function signal() {
    return { slots: [], connect(f) { this.slots.push(f); },
             disconnect(f) { this.slots = this.slots.filter(x => x !== f); },
             emit(...a) { for (const f of this.slots.slice()) f(...a); } };
}
function win(caption, cls, extra) {
    return Object.assign({ caption, resourceClass: kwin6 ? cls : new ArrayBuffer(cls.length),
                           specialWindow: false, desktopWindow: false, dock: false,
                           captionChanged: signal() }, extra || {});
}
const out = [];
globalThis.callDBus = (...args) => out.push(JSON.stringify(args));
const kate = win("Kate", "org.kde.kate");
const dolphin = win("", "org.kde.dolphin");
const panel = win("", "plasmashell", { dock: true });
const activated = signal();
globalThis.workspace = kwin6 ? { windowActivated: activated, activeWindow: kate }
                             : { clientActivated: activated, activeClient: kate };
(0, eval)(require("fs").readFileSync(process.argv[2], "utf8"));
kate.caption = "Kate 2"; kate.captionChanged.emit();
activated.emit(dolphin);
kate.caption = "unwatched"; kate.captionChanged.emit();
activated.emit(panel);
activated.emit(null);
console.log(out.join("\n"));
)js");
    for (const char* version : {"5", "6"}) {
        QProcess run;
        run.start(node, {QString::fromStdString(harness), QString::fromStdString(script),
                         QString::fromLatin1(version)});
        ASSERT_TRUE(run.waitForFinished(10000));
        EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
        const std::string head =
            R"([":1.42","/org/kalvora/ActiveWindow","org.kalvora.ActiveWindow","Activated",)";
        const bool six = std::string_view(version) == "6";
        const std::string want =
            head + R"("Kate",")" + (six ? "org.kde.kate" : "") + "\",false]\n" + head +
            R"("Kate 2",")" + (six ? "org.kde.kate" : "") + "\",false]\n" + head + R"("",")" +
            (six ? "org.kde.dolphin" : "") + "\",false]\n" + head + R"("",")" +
            (six ? "plasmashell" : "") + "\",true]\n" + head + R"("","",true])" + "\n";
        EXPECT_EQ(run.readAllStandardOutput().toStdString(), want) << version;
    }
}
