#pragma once

#include "platform/sound/SoundDevice.h"

#include <QObject>
#include <QTimer>

#include <cstdint>

class QAudioOutput;
class QMediaPlayer;

namespace kalvora {

// "waveaudio" through Qt Multimedia. Seeks wait until the media is buffered (GStreamer drops
// them before), and a watchdog ends a play whose position stands still: with no output a
// player may claim to play for ever.
class WaveDevice final : public QObject, public SoundDevice {
    Q_OBJECT
public:
    explicit WaveDevice(QObject* parent = nullptr);
    ~WaveDevice() override;

    std::uint32_t Open(const std::string& path) override;
    std::uint32_t Play(const std::string& format, const std::string& from,
                       const std::string& to) override;
    std::uint32_t Stop() override;
    std::uint32_t Pause() override;
    std::uint32_t Resume() override;
    std::uint32_t Seek(const std::string& position) override;
    std::uint32_t Status(const std::string& item, std::string& text) override;
    bool Playing() const override;

signals:
    void Ended();
    // Once, when the file turns out to be unplayable (or the output fails) after Open.
    void Failed(std::uint32_t code);

private:
    void Watch();
    void Fail(std::uint32_t code);

    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_output = nullptr;
    QTimer m_watchdog;
    std::uint32_t m_error = 0;
    std::int64_t m_pendingSeek = -1;
    std::int64_t m_stopAt = -1;
    std::int64_t m_lastPosition = -1;
    int m_stillTicks = 0;
};

} // namespace kalvora
