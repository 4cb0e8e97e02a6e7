#include "platform/sound/HelperServer.h"

#include "platform/SoundProtocol.h"
#include "platform/sound/CdDevice.h"
#include "platform/sound/MidiDevice.h"
#include "platform/sound/WaveDevice.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace kalvora {
namespace {

void WriteLine(const std::string& line)
{
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // the recorder is gone; the closed input ends us
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

HelperServer::HelperServer(int lingerMs, QObject* parent)
    : QObject(parent), m_input(STDIN_FILENO, QSocketNotifier::Read)
{
    m_linger.setSingleShot(true);
    m_linger.setInterval(lingerMs);
    connect(&m_linger, &QTimer::timeout, this, [this] {
        WriteLine("BYE");
        emit Done();
    });
    connect(&m_input, &QSocketNotifier::activated, this, &HelperServer::ReadInput);
    m_drive = new CdDevice(this);
    connect(m_drive, &CdDevice::Ended, this, &HelperServer::CheckIdle);
    CheckIdle();
}

void HelperServer::ReadInput()
{
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
        if (n < 0 && errno == EINTR)
            return;
        m_input.setEnabled(false);
        emit Done();
        return;
    }
    m_pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t end;
    while ((end = m_pending.find('\n')) != std::string::npos) {
        const std::string line = m_pending.substr(0, end);
        m_pending.erase(0, end + 1);
        WriteLine(Handle(line));
    }
    CheckIdle();
}

SoundDevice* HelperServer::Find(const std::string& alias)
{
    auto it = m_aliases.find(alias);
    return it == m_aliases.end() ? nullptr : it->second;
}

std::string HelperServer::Handle(const std::string& line)
{
    if (line.find_first_not_of(' ') == std::string::npos)
        return FormatSoundAnswer(SoundCode::UnrecognizedCommand);
    m_linger.stop();
    const std::optional<SoundRequest> request = ParseSoundRequest(line);
    if (!request)
        return FormatSoundAnswer(SoundCode::UnrecognizedCommand);
    const std::string& alias = request->alias;
    const std::vector<std::string>& a = request->args;
    if (request->verb == SoundVerb::Once) {
        auto* wave = new WaveDevice(this);
        TellFailure(*wave, alias);
        const auto code = wave->Open(alias);
        if (code == 0 && wave->Play("milliseconds", "", "") == 0) {
            m_once.push_back(wave);
            connect(wave, &WaveDevice::Ended, this, [this, wave] {
                m_once.erase(std::remove(m_once.begin(), m_once.end(), wave), m_once.end());
                wave->deleteLater();
                CheckIdle();
            });
            return FormatSoundAnswer(0);
        }
        delete wave;
        return FormatSoundAnswer(code);
    }
    if (request->verb == SoundVerb::Open) {
        if (Find(alias))
            return FormatSoundAnswer(SoundCode::InvalidDeviceName);
        const std::string& type = a[0];
        const std::string& path = a[1];
        if (type == "cdaudio") {
            const auto code = m_drive->Open(path);
            if (code == 0)
                m_aliases[alias] = m_drive;
            return FormatSoundAnswer(code);
        }
        std::unique_ptr<SoundDevice> device;
        if (type == "waveaudio") {
            auto* wave = new WaveDevice;
            connect(wave, &WaveDevice::Ended, this, &HelperServer::CheckIdle);
            TellFailure(*wave, path);
            device.reset(wave);
        } else if (type == "sequencer") {
            auto* midi = new MidiDevice;
            connect(midi, &MidiDevice::Ended, this, &HelperServer::CheckIdle);
            device.reset(midi);
        } else {
            return FormatSoundAnswer(SoundCode::InvalidDeviceName);
        }
        const auto code = device->Open(path);
        if (code != 0)
            return FormatSoundAnswer(code);
        m_aliases[alias] = device.get();
        m_devices.push_back(std::move(device));
        return FormatSoundAnswer(0);
    }
    SoundDevice* device = Find(alias);
    if (!device)
        return FormatSoundAnswer(SoundCode::InvalidDeviceName);
    switch (request->verb) {
    case SoundVerb::Close:
        m_aliases.erase(alias);
        if (device != m_drive) {
            device->Stop();
            m_devices.erase(std::find_if(m_devices.begin(), m_devices.end(),
                                         [&](const auto& d) { return d.get() == device; }));
        }
        return FormatSoundAnswer(0); // a disc plays on, as a drive does
    case SoundVerb::Play: return FormatSoundAnswer(device->Play(a[0], a[1], a[2]));
    case SoundVerb::Stop: return FormatSoundAnswer(device->Stop());
    case SoundVerb::Pause: return FormatSoundAnswer(device->Pause());
    case SoundVerb::Resume: return FormatSoundAnswer(device->Resume());
    case SoundVerb::Seek: return FormatSoundAnswer(device->Seek(a[0]));
    case SoundVerb::Query: {
        std::string text;
        const auto code = device->Status(a[0], text);
        return FormatSoundAnswer(code, text);
    }
    case SoundVerb::Once:
    case SoundVerb::Open:
    case SoundVerb::Other: break;
    }
    return FormatSoundAnswer(SoundCode::UnrecognizedCommand);
}

void HelperServer::TellFailure(WaveDevice& wave, const std::string& path)
{
    // Told when it is known, not in an answer: finding out can take longer than any request
    // may wait.
    connect(&wave, &WaveDevice::Failed, this,
            [path](std::uint32_t code) { WriteLine(FormatFailNotice(code, path)); });
}

void HelperServer::CheckIdle()
{
    const bool playing =
        m_drive->Playing() || !m_once.empty() ||
        std::any_of(m_devices.begin(), m_devices.end(), [](const auto& d) { return d->Playing(); });
    if (m_aliases.empty() && !playing) {
        if (!m_linger.isActive())
            m_linger.start();
    } else {
        m_linger.stop();
    }
}

} // namespace kalvora
