#include "platform/sound/WaveDevice.h"

#include "platform/SoundProtocol.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace kalvora {
namespace {

constexpr int kWatchMs = 250;
constexpr int kStillLimit = 16; // four seconds without progress

std::int64_t Milliseconds(const std::string& text)
{
    if (text.empty())
        return -1;
    try {
        return std::stoll(text);
    } catch (...) {
        return -2;
    }
}

} // namespace

WaveDevice::WaveDevice(QObject* parent) : QObject(parent)
{
    m_watchdog.setInterval(kWatchMs);
    connect(&m_watchdog, &QTimer::timeout, this, &WaveDevice::Watch);
}

WaveDevice::~WaveDevice()
{
    // A player that failed is not stopped: GStreamer then waits a second for a state change
    // that never comes, and the helper could answer nothing meanwhile.
    if (m_player && !m_error)
        m_player->stop();
}

void WaveDevice::Fail(std::uint32_t code)
{
    // A file that is no sound gives a resource error first and then InvalidMedia: the file is
    // what is wrong, whatever came first.
    const bool first = m_error == 0;
    if (first || code == SoundCode::InvalidFile)
        m_error = code;
    m_watchdog.stop();
    if (!first)
        return;
    emit Failed(m_error);
    emit Ended();
}

std::uint32_t WaveDevice::Open(const std::string& path)
{
    const QString file = QString::fromStdString(path);
    if (!QFileInfo(file).isFile())
        return SoundCode::FileNotFound;
    if (QMediaDevices::audioOutputs().isEmpty())
        return SoundCode::NoAudioOutput;
    m_player = new QMediaPlayer(this);
    m_output = new QAudioOutput(this);
    m_player->setAudioOutput(m_output);
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
        Fail(error == QMediaPlayer::ResourceError ? SoundCode::Driver : SoundCode::InvalidFile);
    });
    connect(
        m_player, &QMediaPlayer::mediaStatusChanged, this,
        [this](QMediaPlayer::MediaStatus status) {
            if ((status == QMediaPlayer::BufferedMedia || status == QMediaPlayer::LoadedMedia) &&
                m_pendingSeek >= 0) {
                m_player->setPosition(m_pendingSeek);
                m_pendingSeek = -1;
            }
            if (status == QMediaPlayer::InvalidMedia) {
                Fail(SoundCode::InvalidFile);
            } else if (status == QMediaPlayer::EndOfMedia) {
                m_watchdog.stop();
                emit Ended();
            }
        });
    connect(m_player, &QMediaPlayer::positionChanged, this, [this](qint64 position) {
        if (m_stopAt >= 0 && position >= m_stopAt) {
            m_stopAt = -1;
            m_player->stop();
            m_watchdog.stop();
            emit Ended();
        }
    });
    m_player->setSource(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
    return 0;
}

std::uint32_t WaveDevice::Play(const std::string& format, const std::string& from,
                               const std::string& to)
{
    if (m_error)
        return m_error;
    if (format != "milliseconds")
        return SoundCode::UnsupportedFunction;
    const std::int64_t start = Milliseconds(from), end = Milliseconds(to);
    if (start == -2 || end == -2)
        return SoundCode::OutOfRange;
    // "FROM 1" is the design's way of saying "from the start".
    if (start > 1) {
        if (m_player->mediaStatus() == QMediaPlayer::BufferedMedia ||
            m_player->mediaStatus() == QMediaPlayer::LoadedMedia)
            m_player->setPosition(start);
        else
            m_pendingSeek = start;
    } else if (m_player->mediaStatus() == QMediaPlayer::EndOfMedia) {
        m_player->setPosition(0);
    }
    m_stopAt = end;
    m_lastPosition = -1;
    m_stillTicks = 0;
    m_player->play();
    m_watchdog.start();
    return 0;
}

void WaveDevice::Watch()
{
    if (m_player->playbackState() != QMediaPlayer::PlayingState) {
        m_stillTicks = 0;
        return;
    }
    const qint64 position = m_player->position();
    m_stillTicks = position == m_lastPosition ? m_stillTicks + 1 : 0;
    m_lastPosition = position;
    if (m_stillTicks >= kStillLimit) {
        m_player->stop();
        m_watchdog.stop();
        emit Ended();
    }
}

std::uint32_t WaveDevice::Stop()
{
    m_watchdog.stop();
    if (!m_error) // nothing plays, and stopping a failed player blocks
        m_player->stop();
    return 0;
}

std::uint32_t WaveDevice::Pause()
{
    if (m_error)
        return m_error;
    m_player->pause();
    return 0;
}

std::uint32_t WaveDevice::Resume()
{
    if (m_error)
        return m_error;
    m_player->play();
    return 0;
}

std::uint32_t WaveDevice::Seek(const std::string& position)
{
    if (m_error)
        return m_error;
    if (position == "start")
        m_player->setPosition(0);
    else if (position == "end")
        m_player->setPosition(m_player->duration());
    else if (const auto at = Milliseconds(position); at >= 0)
        m_player->setPosition(at);
    else
        return SoundCode::OutOfRange;
    return 0;
}

std::uint32_t WaveDevice::Status(const std::string& item, std::string& text)
{
    if (m_error)
        return m_error;
    if (item == "mode") {
        const bool ended = m_player->mediaStatus() == QMediaPlayer::EndOfMedia;
        switch (m_player->playbackState()) {
        case QMediaPlayer::PlayingState: text = ended ? "stopped" : "playing"; break;
        case QMediaPlayer::PausedState: text = "paused"; break;
        default: text = "stopped";
        }
    } else if (item == "length") {
        text = std::to_string(m_player->duration());
    } else if (item == "position") {
        text = std::to_string(m_player->position());
    } else if (item == "ready" || item == "media present") {
        text = "true";
    } else {
        return SoundCode::UnsupportedFunction;
    }
    return 0;
}

bool WaveDevice::Playing() const
{
    return m_player && !m_error && m_player->playbackState() == QMediaPlayer::PlayingState &&
           m_player->mediaStatus() != QMediaPlayer::EndOfMedia;
}

} // namespace kalvora
