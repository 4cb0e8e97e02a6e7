#include "events/MciSoundPlayer.h"

#include "base/AsciiText.h"
#include "events/MciCommand.h"
#include "platform/TimerService.h"

namespace kalvora {
namespace {

int TimerOf(const std::string& device)
{
    const std::string word = AsciiLowered(device);
    return word == "wave"   ? MciSoundPlayer::kWave
           : word == "midi" ? MciSoundPlayer::kMidi
                            : MciSoundPlayer::kCd;
}

} // namespace

MciSoundPlayer::MciSoundPlayer(MciStrings& mci, TimerService& timers,
                               std::function<void(const std::string&)> playOnce,
                               std::function<void(int)> beep)
    : m_mci(mci), m_service(timers), m_playOnce(std::move(playOnce)), m_beep(std::move(beep))
{
}

void MciSoundPlayer::Send(const std::string& device, const std::string& command,
                          const std::string& argument)
{
    std::string text;
    (void)MciCommand(m_mci, device, command, argument, text, 0);
}

void MciSoundPlayer::PlayOnce(const std::string& path)
{
    if (m_playOnce)
        m_playOnce(path);
}

void MciSoundPlayer::Beep(int count)
{
    if (m_beep)
        m_beep(count);
}

void MciSoundPlayer::StartStopTimer(const std::string& device, const std::string& tag,
                                    int intervalMs)
{
    const int timer = TimerOf(device);
    m_timers[static_cast<std::size_t>(timer)] = {true, tag};
    m_service.Start(timer, intervalMs);
}

void MciSoundPlayer::StopStopTimer(const std::string& device)
{
    Disable(TimerOf(device));
}

void MciSoundPlayer::Disable(int timer)
{
    m_timers[static_cast<std::size_t>(timer)].on = false;
    m_service.Stop(timer);
}

void MciSoundPlayer::Elapse(int timer)
{
    if (timer < 0 || timer > 2 || !m_timers[static_cast<std::size_t>(timer)].on)
        return;
    std::string text;
    if (timer == kCd) {
        (void)MciCommand(m_mci, "cd", "open", "", text, -1);
        (void)MciCommand(m_mci, "cd", "stop", "", text, -1);
        (void)MciCommand(m_mci, "cd", "close", "", text, -1);
        Disable(timer);
        return;
    }
    const char* device = timer == kWave ? "wave" : "midi";
    const std::string tag = m_timers[static_cast<std::size_t>(timer)].tag;
    if (tag == "WaitStopping") {
        const auto code = MciCommand(m_mci, device, "status", "mode", text, -1);
        // A device that answers with an error or nothing has stopped too: an open that failed
        // would otherwise be asked every second for ever.
        if (code == 0 && !text.empty() && AsciiLowered(text) != "stopped")
            return;
    } else if (tag != "Stop") {
        return;
    }
    (void)MciCommand(m_mci, device, "stop", "", text, -1);
    (void)MciCommand(m_mci, device, "close", "", text, -1);
    Disable(timer);
}

} // namespace kalvora
