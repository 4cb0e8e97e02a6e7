#pragma once

#include "platform/SoundProtocol.h"
#include "platform/sound/SoundDevice.h"

#include <QIODevice>
#include <QObject>

#include <cstdint>
#include <memory>
#include <vector>

class QAudioSink;

namespace kalvora {

struct CdDisc;

// The sectors of a range of a disc, read on demand for the audio sink.
class SectorStream final : public QIODevice {
    Q_OBJECT
public:
    SectorStream(CdDisc& disc, SectorRange range, QObject* parent);
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    CdDisc& m_disc;
    SectorRange m_range;
    std::int64_t m_next;
    std::vector<char> m_buffer;
    std::size_t m_offset = 0;
};

// "cdaudio" through libcdio: the drive, or the BIN/CUE image that $KALVORA_CD_DEVICE names,
// streamed to a Qt audio sink. A disc plays on after its alias is closed, as a drive does.
class CdDevice final : public QObject, public SoundDevice {
    Q_OBJECT
public:
    explicit CdDevice(QObject* parent = nullptr);
    ~CdDevice() override;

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

private:
    std::unique_ptr<CdDisc> m_disc;
    QAudioSink* m_sink = nullptr;
    SectorStream* m_stream = nullptr;
    bool m_paused = false;
};

} // namespace kalvora
