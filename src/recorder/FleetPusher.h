#pragma once

#include "platform/Process.h"

#include <memory>
#include <string>

namespace kalvora {

class Clock;
class ErrorLog;
class SettingsStore;
class Ui;

// Sends this folder's records to the fleet server by running `kalvoctl fleet push --quiet` at
// each hour change and at the normal end, when the folder is connected. One push at a time: a
// push that is still running when the next is due takes its place. A failing server is told
// once when the failures begin and once when a push succeeds again.
class FleetPusher {
public:
    FleetPusher(SettingsStore& store, ChildProcesses& children, Ui& ui, ErrorLog& log, Clock& clock,
                std::string kalvoctl, std::string programFolder);
    ~FleetPusher();
    FleetPusher(const FleetPusher&) = delete;
    FleetPusher& operator=(const FleetPusher&) = delete;

    // Reads the connection again, then starts a watched push.
    void HourChanged();
    // A detached push, so that it may finish after we have ended; its outcome is not told.
    void Ending();

    bool Connected() const { return m_connected; }
    bool Running() const { return m_running; }
    bool Failing() const { return m_failing; }

private:
    void ReadConnection();
    ChildCommand PushCommand() const;
    void Ended(const ChildEnd& end);
    void Tell(const std::string& line);

    SettingsStore& m_store;
    ChildProcesses& m_children;
    Ui& m_ui;
    ErrorLog& m_log;
    Clock& m_clock;
    std::string m_kalvoctl;
    std::string m_programFolder;
    bool m_connected = false;
    bool m_running = false;
    bool m_failing = false;
    bool m_ended = false;
    // A child that ends after we are gone finds this expired.
    std::shared_ptr<FleetPusher*> m_self;
};

} // namespace kalvora
