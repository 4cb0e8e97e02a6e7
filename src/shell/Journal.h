#pragma once

#include <QObject>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace kalvora {

// Receives every line shown in the message window, UTF-8, without a line end.
using JournalSink = std::function<void(std::string_view line)>;

// Lines for a terminal, a log or a pipe that may be slow, full or gone: the recorder never
// waits for its reader and never dies of it. A line is queued and written once the event
// that produced it is over (so never in the middle of the tick's accounting), without
// blocking. What the reader cannot take is dropped and counted; once the reader is gone the
// journal stops trying.
class Journal final : public QObject {
    Q_OBJECT

public:
    // Lines that wait for a slow reader at most; more are dropped.
    static constexpr std::size_t kPendingLimit = 64 * 1024;

    // Writes to the file behind `fd`, through a description of its own where it can, so the
    // non-blocking mode stays ours and the programs we start keep an ordinary descriptor.
    explicit Journal(int fd);
    ~Journal() override;
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    void Write(std::string_view line);
    // Writes what the reader takes now; never waits.
    void Flush();
    // The last try: what the reader does not take now counts as dropped.
    void Finish();

    std::uint64_t Dropped() const { return m_dropped; }
    bool Closed() const { return m_closed; }

private:
    enum class Mode { Write, Send, PollFirst };

    void Open(int fd);
    void Drop(std::size_t lines);
    // Bytes written, 0 when the reader takes nothing now, -1 when it is gone.
    long WriteSome(const char* data, std::size_t size);

    int m_fd = -1;
    bool m_ownFd = false;
    Mode m_mode = Mode::Write;
    std::deque<std::string> m_pending; // each ends in '\n'; the first may be partly written
    std::size_t m_pendingBytes = 0;
    std::size_t m_writtenOfFirst = 0;
    bool m_flushQueued = false;
    bool m_closed = false;
    std::uint64_t m_dropped = 0;
};

// The journal of this process: its standard output.
Journal& StandardOutput();

// Lines to StandardOutput().
JournalSink StandardOutputJournal();

// One line on standard error when journal lines were dropped; nothing otherwise.
void ReportDroppedJournalLines();

} // namespace kalvora
