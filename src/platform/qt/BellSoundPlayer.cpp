#include "platform/qt/BellSoundPlayer.h"

#include <QApplication>
#include <QTimer>

namespace kalvora {

void BellSoundPlayer::Send(const std::string&, const std::string&, const std::string&) {}

void BellSoundPlayer::PlayOnce(const std::string&) {}

void BellSoundPlayer::Beep(int count)
{
    for (int i = 0; i < std::min(count, 100); ++i)
        QTimer::singleShot(i * 500, this, [] { QApplication::beep(); });
}

void BellSoundPlayer::StartStopTimer(const std::string&, const std::string&, int) {}

void BellSoundPlayer::StopStopTimer(const std::string&) {}

} // namespace kalvora
