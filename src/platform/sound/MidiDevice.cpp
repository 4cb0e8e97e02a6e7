#include "platform/sound/MidiDevice.h"

#include "platform/SoundProtocol.h"

#include <fluidsynth.h>

#include <cstdlib>
#include <sys/stat.h>

namespace kalvora {

struct MidiSynth {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    fluid_audio_driver_t* driver = nullptr;
};

namespace {

constexpr int kWatchMs = 100;

bool IsFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void Silent(int, const char*, void*) {}

} // namespace

MidiDevice::MidiDevice(QObject* parent) : QObject(parent)
{
    m_watch.setInterval(kWatchMs);
    connect(&m_watch, &QTimer::timeout, this, &MidiDevice::Watch);
    // fluidsynth's own messages would land in the recorder's log.
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, Silent, nullptr);
}

MidiDevice::~MidiDevice()
{
    Release();
}

std::string MidiDevice::SoundfontPath()
{
    const char* own = std::getenv("KALVORA_SOUNDFONT");
    return own && *own ? own : "/usr/share/sounds/sf2/TimGM6mb.sf2";
}

void MidiDevice::Release()
{
    m_watch.stop();
    m_playing = false;
    if (!m_synth)
        return;
    // The driver first: it calls into the synth from its own thread.
    if (m_synth->driver)
        delete_fluid_audio_driver(m_synth->driver);
    if (m_synth->player) {
        fluid_player_stop(m_synth->player);
        delete_fluid_player(m_synth->player);
    }
    if (m_synth->synth)
        delete_fluid_synth(m_synth->synth);
    if (m_synth->settings)
        delete_fluid_settings(m_synth->settings);
    delete m_synth;
    m_synth = nullptr;
}

std::uint32_t MidiDevice::Open(const std::string& path)
{
    if (!IsFile(path))
        return SoundCode::FileNotFound;
    if (!fluid_is_midifile(path.c_str()))
        return SoundCode::InvalidFile;
    const std::string soundfont = SoundfontPath();
    if (!IsFile(soundfont))
        return SoundCode::CannotLoadDriver;
    m_synth = new MidiSynth;
    m_synth->settings = new_fluid_settings();
    fluid_settings_setint(m_synth->settings, "synth.dynamic-sample-loading", 1);
    fluid_settings_setint(m_synth->settings, "synth.polyphony", 64);
    fluid_settings_setint(m_synth->settings, "synth.reverb.active", 0);
    fluid_settings_setint(m_synth->settings, "synth.chorus.active", 0);
    fluid_settings_setnum(m_synth->settings, "synth.gain", 0.6);
    fluid_settings_setstr(m_synth->settings, "audio.driver", "pulseaudio");
    m_synth->synth = new_fluid_synth(m_synth->settings);
    if (!m_synth->synth ||
        fluid_synth_sfload(m_synth->synth, soundfont.c_str(), 1) == FLUID_FAILED) {
        Release();
        return SoundCode::CannotLoadDriver;
    }
    m_synth->driver = new_fluid_audio_driver(m_synth->settings, m_synth->synth);
    if (!m_synth->driver) {
        Release();
        return SoundCode::NoAudioOutput;
    }
    m_path = path;
    return 0;
}

std::uint32_t MidiDevice::Play(const std::string&, const std::string& from, const std::string&)
{
    if (!m_synth)
        return SoundCode::Driver;
    if (m_paused && from.empty())
        return Resume();
    if (m_synth->player) {
        fluid_player_stop(m_synth->player);
        delete_fluid_player(m_synth->player);
        fluid_synth_all_sounds_off(m_synth->synth, -1);
    }
    m_synth->player = new_fluid_player(m_synth->synth);
    if (!m_synth->player || fluid_player_add(m_synth->player, m_path.c_str()) != FLUID_OK)
        return SoundCode::InvalidFile;
    // A seek must come before the play; positions other than the start are not offered.
    fluid_player_seek(m_synth->player, 0);
    if (fluid_player_play(m_synth->player) != FLUID_OK)
        return SoundCode::Driver;
    m_playing = true;
    m_paused = false;
    m_watch.start();
    return 0;
}

void MidiDevice::Watch()
{
    if (!m_synth || !m_synth->player)
        return;
    const int total = fluid_player_get_total_ticks(m_synth->player);
    const bool atEnd = total > 0 && fluid_player_get_current_tick(m_synth->player) >= total;
    if (atEnd || fluid_player_get_status(m_synth->player) == FLUID_PLAYER_DONE) {
        fluid_player_stop(m_synth->player);
        m_playing = false;
        m_watch.stop();
        emit Ended();
    }
}

std::uint32_t MidiDevice::Stop()
{
    if (m_synth && m_synth->player) {
        fluid_player_stop(m_synth->player);
        fluid_synth_all_sounds_off(m_synth->synth, -1);
    }
    m_playing = false;
    m_paused = false;
    m_watch.stop();
    return 0;
}

std::uint32_t MidiDevice::Pause()
{
    if (!m_playing)
        return 0;
    fluid_player_stop(m_synth->player);
    fluid_synth_all_notes_off(m_synth->synth, -1);
    m_playing = false;
    m_paused = true;
    m_watch.stop();
    return 0;
}

std::uint32_t MidiDevice::Resume()
{
    if (!m_paused || !m_synth || !m_synth->player)
        return 0;
    fluid_player_play(m_synth->player);
    m_playing = true;
    m_paused = false;
    m_watch.start();
    return 0;
}

std::uint32_t MidiDevice::Seek(const std::string& position)
{
    return position == "start" ? Stop() : SoundCode::UnsupportedFunction;
}

std::uint32_t MidiDevice::Status(const std::string& item, std::string& text)
{
    if (!m_synth)
        return SoundCode::Driver;
    if (item == "mode")
        text = m_playing ? "playing" : m_paused ? "paused" : "stopped";
    else if (item == "ready" || item == "media present")
        text = "true";
    else if (item == "position" || item == "length")
        text = std::to_string(!m_synth->player     ? 0
                              : item == "position" ? fluid_player_get_current_tick(m_synth->player)
                                                   : fluid_player_get_total_ticks(m_synth->player));
    else
        return SoundCode::UnsupportedFunction;
    return 0;
}

} // namespace kalvora
