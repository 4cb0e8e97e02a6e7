#pragma once

#include "platform/sound/SoundDevice.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kalvora {

class CdDevice;
class WaveDevice;

// The helper's side of the line protocol: requests on standard input, answers on standard
// output. It leaves when its input closes, and by itself ("BYE") once no device is open and
// nothing plays for a moment.
class HelperServer final : public QObject {
    Q_OBJECT
public:
    explicit HelperServer(int lingerMs, QObject* parent = nullptr);

    // The answer to one request line.
    std::string Handle(const std::string& line);

signals:
    void Done();

private:
    void ReadInput();
    void CheckIdle();
    SoundDevice* Find(const std::string& alias);
    void TellFailure(WaveDevice& wave, const std::string& path);

    QSocketNotifier m_input;
    QTimer m_linger;
    std::string m_pending;
    std::map<std::string, SoundDevice*> m_aliases;
    std::vector<std::unique_ptr<SoundDevice>> m_devices; // wave and MIDI, one per alias
    CdDevice* m_drive = nullptr;                         // one drive, whatever its aliases
    std::vector<WaveDevice*> m_once;
};

} // namespace kalvora
