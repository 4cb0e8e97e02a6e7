#include "platform/sound/CdDevice.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace kalvora {

struct CdDisc {
    CdIo_t* cdio = nullptr;
    std::vector<DiscTrack> tracks;
    ~CdDisc()
    {
        if (cdio)
            cdio_destroy(cdio);
    }
};

namespace {

constexpr std::int64_t kSectorBytes = CDIO_CD_FRAMESIZE_RAW; // 2352: 1/75 s of 44.1 kHz stereo
constexpr std::int64_t kSectorsPerRead = 25;

void Quiet(cdio_log_level_t, const char*) {}

std::unique_ptr<CdDisc> OpenDisc()
{
    cdio_log_set_handler(Quiet);
    const char* named = std::getenv("KALVORA_CD_DEVICE");
    CdIo_t* cdio = nullptr;
    if (named && *named) {
        const std::size_t length = std::strlen(named);
        const bool cue = length > 4 && strcasecmp(named + length - 4, ".cue") == 0;
        cdio = cdio_open(named, cue ? DRIVER_BINCUE : DRIVER_DEVICE);
    } else {
        cdio = cdio_open(nullptr, DRIVER_DEVICE);
    }
    if (!cdio)
        return nullptr;
    auto disc = std::make_unique<CdDisc>();
    disc->cdio = cdio;
    const track_t first = cdio_get_first_track_num(cdio);
    const track_t count = cdio_get_num_tracks(cdio);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK)
        return nullptr;
    for (track_t t = first; t < first + count; ++t)
        disc->tracks.push_back({cdio_get_track_lsn(cdio, t), cdio_get_track_sec_count(cdio, t)});
    return disc;
}

// Absolute minute:second:frame counts the two seconds before the first track.
std::optional<Tmsf> FromOtherFormat(const std::vector<DiscTrack>& tracks, const std::string& format,
                                    const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    if (format == "tmsf")
        return ParseTmsf(text);
    std::int64_t sector = 0;
    if (format == "msf") {
        const auto msf = ParseTmsf(text); // the same digits, one field fewer
        if (!msf)
            return Tmsf{0};
        sector =
            (static_cast<std::int64_t>(msf->track) * 60 + msf->minute) * 75 + msf->second - 150;
    } else {
        sector = std::atoll(text.c_str()) * 75 / 1000;
    }
    for (std::size_t i = tracks.size(); i-- > 0;)
        if (sector >= tracks[i].start) {
            const std::int64_t offset = sector - tracks[i].start;
            return Tmsf{static_cast<int>(i + 1), static_cast<int>(offset / 4500),
                        static_cast<int>(offset / 75 % 60), static_cast<int>(offset % 75)};
        }
    return Tmsf{1};
}

} // namespace

SectorStream::SectorStream(CdDisc& disc, SectorRange range, QObject* parent)
    : QIODevice(parent), m_disc(disc), m_range(range), m_next(range.begin)
{
}

qint64 SectorStream::bytesAvailable() const
{
    return static_cast<qint64>(m_buffer.size() - m_offset) + (m_range.end - m_next) * kSectorBytes +
           QIODevice::bytesAvailable();
}

qint64 SectorStream::readData(char* data, qint64 maxSize)
{
    if (m_offset == m_buffer.size()) {
        if (m_next >= m_range.end)
            return 0;
        const std::int64_t count = std::min(kSectorsPerRead, m_range.end - m_next);
        m_buffer.assign(static_cast<std::size_t>(count * kSectorBytes), 0);
        if (cdio_read_audio_sectors(m_disc.cdio, m_buffer.data(), static_cast<lsn_t>(m_next),
                                    static_cast<uint32_t>(count)) != DRIVER_OP_SUCCESS)
            std::fill(m_buffer.begin(), m_buffer.end(), 0); // a bad sector plays as silence
        m_next += count;
        m_offset = 0;
    }
    const auto n =
        std::min<std::size_t>(static_cast<std::size_t>(maxSize), m_buffer.size() - m_offset);
    std::memcpy(data, m_buffer.data() + m_offset, n);
    m_offset += n;
    return static_cast<qint64>(n);
}

CdDevice::CdDevice(QObject* parent) : QObject(parent) {}

CdDevice::~CdDevice()
{
    Stop();
}

std::uint32_t CdDevice::Open(const std::string&)
{
    if (m_disc)
        return 0; // the same drive, opened again
    m_disc = OpenDisc();
    if (!m_disc || m_disc->tracks.empty()) {
        m_disc.reset();
        return SoundCode::DeviceNotReady;
    }
    if (QMediaDevices::audioOutputs().isEmpty())
        return SoundCode::NoAudioOutput;
    return 0;
}

std::uint32_t CdDevice::Play(const std::string& format, const std::string& from,
                             const std::string& to)
{
    if (!m_disc)
        return SoundCode::DeviceNotReady;
    if (QMediaDevices::audioOutputs().isEmpty())
        return SoundCode::NoAudioOutput;
    const auto range = CdPlayRange(m_disc->tracks, FromOtherFormat(m_disc->tracks, format, from),
                                   FromOtherFormat(m_disc->tracks, format, to));
    if (!range)
        return SoundCode::OutOfRange;
    Stop();
    QAudioFormat audio;
    audio.setSampleRate(44100);
    audio.setChannelCount(2);
    audio.setSampleFormat(QAudioFormat::Int16);
    m_sink = new QAudioSink(QMediaDevices::defaultAudioOutput(), audio, this);
    m_stream = new SectorStream(*m_disc, *range, this);
    m_stream->open(QIODevice::ReadOnly);
    connect(m_sink, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        if (state == QAudio::IdleState && m_stream && m_stream->bytesAvailable() == 0) {
            Stop();
            emit Ended();
        }
    });
    m_sink->start(m_stream);
    if (m_sink->error() != QAudio::NoError) {
        Stop();
        return SoundCode::NoAudioOutput;
    }
    return 0;
}

std::uint32_t CdDevice::Stop()
{
    if (m_sink) {
        m_sink->disconnect(this);
        m_sink->stop();
        m_sink->deleteLater();
        m_sink = nullptr;
    }
    if (m_stream) {
        m_stream->deleteLater();
        m_stream = nullptr;
    }
    m_paused = false;
    return 0;
}

std::uint32_t CdDevice::Pause()
{
    if (m_sink) {
        m_sink->suspend();
        m_paused = true;
    }
    return 0;
}

std::uint32_t CdDevice::Resume()
{
    if (m_sink && m_paused) {
        m_sink->resume();
        m_paused = false;
    }
    return 0;
}

std::uint32_t CdDevice::Seek(const std::string&)
{
    return Stop();
}

std::uint32_t CdDevice::Status(const std::string& item, std::string& text)
{
    if (!m_disc)
        return SoundCode::DeviceNotReady;
    if (item == "mode")
        text = m_paused ? "paused" : Playing() ? "playing" : "stopped";
    else if (item == "number of tracks")
        text = std::to_string(m_disc->tracks.size());
    else if (item == "ready" || item == "media present")
        text = "true";
    else
        return SoundCode::UnsupportedFunction;
    return 0;
}

bool CdDevice::Playing() const
{
    return m_sink != nullptr;
}

} // namespace kalvora
