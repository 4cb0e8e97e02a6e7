#include "recorder/DdeCommands.h"

#include "base/AsciiText.h"
#include "platform/SoundPlayer.h"
#include "recorder/Startup.h"
#include "runtime/FailureReports.h"
#include "runtime/Recorder.h"
#include "storage/IniRecords.h"

#include <algorithm>

namespace kalvora {
namespace {

// Counters a running copy hands over carry the instant it last counted and a tick base. A
// Public.ini that lacks them reads as zeros, and a tick base of 0 would book the whole time
// since the machine started as use.
bool HandsOverCounters(const TickCounters& t)
{
    return t.Save.Month >= 1 && t.Save.Month <= 12 && t.Save.Day >= 1 && t.Save.Day <= 31 &&
           t.SecondInTime > 0;
}

} // namespace

DdeCommand ParseDdeCommand(std::string_view text)
{
    const std::string command = AsciiLowered(text);
    if (command == "writepublic")
        return DdeCommand::WritePublic;
    if (command == "readpublic")
        return DdeCommand::ReadPublic;
    if (command == "reloadpublic")
        return DdeCommand::ReloadPublic;
    if (command == "systemdown")
        return DdeCommand::SystemDown;
    return DdeCommand::None;
}

DdeCommands::DdeCommands(Recorder& recorder, MeasurementHost& host, Scheduler schedule,
                         Terminate terminate)
    : m_recorder(recorder), m_host(host), m_schedule(std::move(schedule)),
      m_terminate(std::move(terminate))
{
}

void DdeCommands::Poke(const std::string& text, std::function<void()> done)
{
    if (m_busy || text.empty() || text == kDdeIdleText) {
        done();
        return;
    }
    m_busy = true;
    m_item = text;

    Recorder& r = m_recorder;
    const std::string& folder = r.locations.ProgramFolder();
    switch (ParseDdeCommand(text)) {
    case DdeCommand::WritePublic:
        if (auto written = WritePublic(r.services.fs, folder, r.state.Ticks); !written)
            ReportStoreFailure(r, "Public.ini に書き込めません。", written.error());
        break;
    case DdeCommand::ReadPublic: {
        auto read = ReadPublic(r.services.fs, folder);
        if (read && !HandsOverCounters(*read))
            read = Fail(kCodeBadValue,
                        "計測のカウンタ (SecondInTime, Save.*) が欠けているため引き継ぎません。");
        if (read)
            r.state.Ticks = *read;
        else
            ReportStoreFailure(r, "Public.ini を読めません。", read.error());
        break;
    }
    case DdeCommand::ReloadPublic:
        // The other copy needs the time to finish writing the records we are about to read.
        m_schedule(kReloadWaitMs, [this, done = std::move(done)] {
            ReloadUserState(m_recorder);
            Finish(done);
        });
        return;
    case DdeCommand::SystemDown:
        m_host.RemoveTrayIcon();
        r.services.sound.Send("wave", "close");
        r.services.sound.Send("midi", "close");
        m_terminate();
        break;
    case DdeCommand::None: break;
    }
    Finish(done);
}

void DdeCommands::ConversationClosed()
{
    if (m_busy)
        m_closedWhileBusy = true;
    else
        m_item = kDdeIdleText;
}

void DdeCommands::Finish(const std::function<void()>& done)
{
    m_item = "False";
    m_busy = false;
    if (m_closedWhileBusy) {
        m_closedWhileBusy = false;
        m_item = kDdeIdleText;
    }
    done();
}

} // namespace kalvora
