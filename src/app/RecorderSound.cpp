#include "app/RecorderSound.h"

#include "events/MciErrors.h"
#include "runtime/Ui.h"

namespace kalvora {

RecorderSound::RecorderSound(Ui& ui)
    : m_ui(ui), m_link(
                    SoundHelperLink::DefaultProgram(), [this] { m_session.HelperDied(); },
                    [this](const std::string& line) { m_session.HelperNotice(line); }),
      m_session(m_link, [this](const std::string& text) { m_ui.ShowMessage(text); }),
      m_timers([this](int timer) { m_player.Elapse(timer); }),
      m_player(
          m_session, m_timers, [this](const std::string& path) { m_session.PlayOnce(path); },
          [this](int count) { m_bell.Beep(count); })
{
}

} // namespace kalvora
