#pragma once

#include "platform/sound/SoundDevice.h"

#include <QObject>
#include <QTimer>

#include <cstdint>

namespace kalvora {

struct MidiSynth;

// "sequencer" through libfluidsynth and the General MIDI soundfont named by its path. The end
// of a play is the player's tick reaching the file's last tick: its done state comes seconds
// late, while the voices fade.
class MidiDevice final : public QObject, public SoundDevice {
    Q_OBJECT
public:
    explicit MidiDevice(QObject* parent = nullptr);
    ~MidiDevice() override;

    std::uint32_t Open(const std::string& path) override;
    std::uint32_t Play(const std::string& format, const std::string& from,
                       const std::string& to) override;
    std::uint32_t Stop() override;
    std::uint32_t Pause() override;
    std::uint32_t Resume() override;
    std::uint32_t Seek(const std::string& position) override;
    std::uint32_t Status(const std::string& item, std::string& text) override;
    bool Playing() const override { return m_playing; }

    // The soundfont: $KALVORA_SOUNDFONT, or the one the Debian package installs.
    static std::string SoundfontPath();

signals:
    void Ended();

private:
    void Watch();
    void Release();

    MidiSynth* m_synth = nullptr;
    std::string m_path;
    QTimer m_watch;
    bool m_playing = false;
    bool m_paused = false;
};

} // namespace kalvora
