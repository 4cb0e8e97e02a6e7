#include "recorder/FleetPusher.h"

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "runtime/Ui.h"
#include "storage/ErrorLog.h"
#include "storage/SettingsStore.h"

#include <cstdio>

namespace kalvora {
namespace {

constexpr const char* kSection = "Fleet";
constexpr const char* kKey = "Conninfo";

std::string Reason(const ChildEnd& end)
{
    if (!end.errorLine.empty())
        return end.errorLine;
    if (end.exitCode < 0)
        return "kalvoctl が異常終了しました";
    return "kalvoctl の終了コード " + std::to_string(end.exitCode);
}

} // namespace

FleetPusher::FleetPusher(SettingsStore& store, ChildProcesses& children, Ui& ui, ErrorLog& log,
                         Clock& clock, std::string kalvoctl, std::string programFolder)
    : m_store(store), m_children(children), m_ui(ui), m_log(log), m_clock(clock),
      m_kalvoctl(std::move(kalvoctl)), m_programFolder(std::move(programFolder)),
      m_self(std::make_shared<FleetPusher*>(this))
{
    ReadConnection();
}

FleetPusher::~FleetPusher() = default;

// Once at the start and once an hour, never per second: the tick's store work is its idle cost.
void FleetPusher::ReadConnection()
{
    // A store that cannot be read now is tried again at the next hour; its failures are the
    // tick's to tell.
    const auto conninfo = m_store.GetValue(kSection, kKey, "");
    m_connected = conninfo && !conninfo->empty();
}

ChildCommand FleetPusher::PushCommand() const
{
    return {m_kalvoctl, {"fleet", "push", "--quiet"}, {{"KALVORA_HOME", m_programFolder}}};
}

void FleetPusher::HourChanged()
{
    ReadConnection();
    if (!m_connected || m_running || m_ended)
        return;
    m_running = true;
    std::weak_ptr<FleetPusher*> self = m_self;
    m_children.Start(PushCommand(), [self](const ChildEnd& end) {
        if (const auto alive = self.lock())
            (*alive)->Ended(end);
    });
}

void FleetPusher::Ending()
{
    if (m_ended)
        return;
    m_ended = true;
    if (!m_connected || m_running)
        return;
    // Nobody is left to hear how it went; the next run's first push tells a failure.
    if (auto started = m_children.StartDetached(PushCommand()); !started)
        Ended({-1, started.error().description});
}

void FleetPusher::Ended(const ChildEnd& end)
{
    m_running = false;
    if (end.exitCode != 0 && !m_failing) {
        m_failing = true;
        Tell("フリートのサーバーへ記録を送れません (" + Reason(end) +
             ")。計測は続けていて、毎時送り直します。");
    } else if (end.exitCode == 0 && m_failing) {
        m_failing = false;
        Tell("フリートのサーバーへの送信が回復しました。");
    }
}

void FleetPusher::Tell(const std::string& line)
{
    m_ui.ShowMessage(line);
    const ClockMark now = m_clock.Now();
    char stamp[80];
    std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d ", now.Year, now.Month,
                  now.Day, now.Hour, now.Minute, now.Second);
    if (auto log = m_log.OpenLog())
        (void)log->Write(stamp + line + "\r\n");
}

} // namespace kalvora
