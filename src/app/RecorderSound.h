#pragma once

#include "events/MciSession.h"
#include "events/MciSoundPlayer.h"
#include "platform/qt/BellSoundPlayer.h"
#include "platform/qt/QtTimerService.h"
#include "platform/qt/SoundHelperLink.h"

namespace kalvora {

class Ui;

// The sound side of the recorder: the command session over the kalvo-sound helper, the three
// stop timers, and the bell, which rings in the recorder itself.
class RecorderSound {
public:
    explicit RecorderSound(Ui& ui);
    SoundPlayer& Player() { return m_player; }

private:
    Ui& m_ui;
    BellSoundPlayer m_bell;
    SoundHelperLink m_link;
    MciSession m_session;
    QtTimerService m_timers;
    MciSoundPlayer m_player;
};

} // namespace kalvora
