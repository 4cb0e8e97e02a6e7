#include "platform/qt/KWinActiveWindow.h"

#include "platform/qt/DBusCallLater.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryFile>

#include <unistd.h>

namespace kalvora {
namespace {

const QString kKWin = QStringLiteral("org.kde.KWin");
const QString kScriptingPath = QStringLiteral("/Scripting");
const QString kScripting = QStringLiteral("org.kde.kwin.Scripting");
const QString kObjectPath = QStringLiteral("/org/kalvora/ActiveWindow");

// KWin 6 names windows where KWin 5 named clients; the script takes whichever exists. A
// QByteArray class (KWin 5) does not arrive as text, so only a string is passed on.
constexpr const char* kScriptBody = R"js(
(function () {
    var watched = null;
    function text(value) { return typeof value === "string" ? value : ""; }
    function report(w) {
        if (!w) {
            callDBus(SERVICE, PATH, INTERFACE, "Activated", "", "", true);
            return;
        }
        var special = !!(w.specialWindow || w.desktopWindow || w.dock);
        callDBus(SERVICE, PATH, INTERFACE, "Activated", text(w.caption), text(w.resourceClass),
                 special);
    }
    function onCaption() { report(watched); }
    function follow(w) {
        if (watched && watched.captionChanged)
            watched.captionChanged.disconnect(onCaption);
        watched = w || null;
        if (watched && watched.captionChanged)
            watched.captionChanged.connect(onCaption);
        report(watched);
    }
    (workspace.windowActivated || workspace.clientActivated).connect(follow);
    follow(workspace.activeWindow !== undefined ? workspace.activeWindow
                                                : workspace.activeClient);
})();
)js";

QString JsString(const QString& text)
{
    // A JSON string is a JavaScript string literal.
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

QDBusMessage ScriptingCall(const QString& method, const QVariantList& args = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(kKWin, kScriptingPath, kScripting, method);
    call.setArguments(args);
    return call;
}

} // namespace

KWinActiveWindow::KWinActiveWindow(QDBusConnection sessionBus, QObject* parent)
    : QObject(parent), m_bus(std::move(sessionBus)),
      m_pluginName(QStringLiteral("kalvora-activewindow-%1").arg(::getpid()))
{
    if (!m_bus.isConnected() ||
        !m_bus.registerObject(kObjectPath, this, QDBusConnection::ExportScriptableSlots)) {
        m_state = State::Failed;
        return;
    }
    m_scriptFile = std::make_unique<QTemporaryFile>(QDir::tempPath() +
                                                    QStringLiteral("/kalvora-kwin-XXXXXX.js"));
    if (!m_scriptFile->open() || m_scriptFile->write(Script(m_bus.baseService()).toUtf8()) < 0 ||
        !m_scriptFile->flush()) {
        m_state = State::Failed;
        return;
    }
    m_watcher = std::make_unique<QDBusServiceWatcher>(kKWin, m_bus,
                                                      QDBusServiceWatcher::WatchForOwnerChange);
    connect(m_watcher.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                m_kwin.clear();
                if (!m_title.empty()) {
                    m_title.clear();
                    emit TitleChanged();
                }
                SetState(State::Lost);
                if (!newOwner.isEmpty())
                    Load(); // a new KWin knows nothing of our script
            });
    Load();
}

KWinActiveWindow::~KWinActiveWindow()
{
    if (!m_kwin.isEmpty())
        m_bus.send(ScriptingCall(QStringLiteral("unloadScript"), {m_pluginName}));
    if (m_bus.isConnected())
        m_bus.unregisterObject(kObjectPath);
}

bool KWinActiveWindow::KWinPresent(const QDBusConnection& sessionBus)
{
    return sessionBus.isConnected() && sessionBus.interface() != nullptr &&
           sessionBus.interface()->isServiceRegistered(kKWin).value();
}

QString KWinActiveWindow::Script(const QString& service)
{
    return QStringLiteral("var SERVICE = %1, PATH = %2, INTERFACE = %3;\n")
               .arg(JsString(service), JsString(kObjectPath),
                    JsString(QStringLiteral("org.kalvora.ActiveWindow"))) +
           QString::fromUtf8(kScriptBody);
}

std::string KWinActiveWindow::ActiveWindowTitle()
{
    return m_title;
}

void KWinActiveWindow::Activated(const QString& caption, const QString& resourceClass, bool special)
{
    // Anyone on the session bus could call; only KWin knows the active window.
    if (!calledFromDBus() || m_kwin.isEmpty() || message().service() != m_kwin)
        return;
    const QString name = special ? QString() : (caption.isEmpty() ? resourceClass : caption);
    std::string title = ClipWindowTitle(name.toStdString());
    if (title == m_title)
        return;
    m_title = std::move(title);
    emit TitleChanged();
}

// A script of ours left from an earlier load goes first, so that only one reports.
void KWinActiveWindow::Load()
{
    SetState(State::Loading);
    m_bus.send(ScriptingCall(QStringLiteral("unloadScript"), {m_pluginName}));
    CallLater(this, m_bus,
              ScriptingCall(QStringLiteral("loadScript"), {m_scriptFile->fileName(), m_pluginName}),
              [this](const QDBusMessage& reply) {
                  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() ||
                      reply.arguments().constFirst().toInt() < 0) {
                      SetState(State::Failed);
                      return;
                  }
                  Started(reply.service());
              });
}

void KWinActiveWindow::Started(const QString& kwin)
{
    m_kwin = kwin;
    CallLater(
        this, m_bus, ScriptingCall(QStringLiteral("start")), [this](const QDBusMessage& reply) {
            SetState(reply.type() == QDBusMessage::ReplyMessage ? State::Running : State::Failed);
        });
}

void KWinActiveWindow::SetState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit StateChanged();
}

} // namespace kalvora
