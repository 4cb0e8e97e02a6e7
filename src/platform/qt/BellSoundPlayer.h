#pragma once

#include "platform/SoundPlayer.h"

#include <QObject>

namespace kalvora {

// The bell only: the multimedia devices are not built yet, so device commands and wave files
// do nothing, as a missing device would. Beeps are spaced by a timer, never by sleeping.
class BellSoundPlayer final : public QObject, public SoundPlayer {
    Q_OBJECT
public:
    explicit BellSoundPlayer(QObject* parent = nullptr) : QObject(parent) {}

    void Send(const std::string& device, const std::string& command,
              const std::string& argument = {}) override;
    void PlayOnce(const std::string& path) override;
    void Beep(int count) override;
    void StartStopTimer(const std::string& device, const std::string& tag, int intervalMs) override;
    void StopStopTimer(const std::string& device) override;
};

} // namespace kalvora
