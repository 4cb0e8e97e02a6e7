#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kalvora {

class MeasurementHost;
struct Recorder;

inline constexpr std::string_view kDdeIdleText = "PleaseMessage";
inline constexpr int kReloadWaitMs = 3000;

// The command a poked text names, in any case; None for any other text, which does nothing.
enum class DdeCommand { None, WritePublic, ReadPublic, ReloadPublic, SystemDown };
DdeCommand ParseDdeCommand(std::string_view text);

// The item the recorder serves to command clients, and the commands poked into it:
// "writepublic", "readpublic", "reloadpublic" and "systemdown", in any case.
class DdeCommands {
public:
    // Runs `then` after `ms` milliseconds from the event loop, without blocking it.
    using Scheduler = std::function<void(int ms, std::function<void()> then)>;
    using Terminate = std::function<void()>;

    DdeCommands(Recorder& recorder, MeasurementHost& host, Scheduler schedule, Terminate terminate);

    const std::string& Item() const { return m_item; }
    bool Busy() const { return m_busy; }

    // A client's poke. `done` runs once the command has run ("reloadpublic" only after its
    // wait and the reload), at once for a poke that is ignored. Afterwards the item is "False".
    void Poke(const std::string& text, std::function<void()> done);
    // The item returns to "PleaseMessage"; after the running command, if there is one.
    void ConversationClosed();

private:
    void Finish(const std::function<void()>& done);

    Recorder& m_recorder;
    MeasurementHost& m_host;
    Scheduler m_schedule;
    Terminate m_terminate;
    std::string m_item{kDdeIdleText};
    bool m_busy = false;
    bool m_closedWhileBusy = false;
};

} // namespace kalvora
