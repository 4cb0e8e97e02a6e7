#pragma once

#include "support/TempFolder.h"

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kalvora::test {

// A private PulseAudio server with a null sink, and a recording of what reaches it, so a test
// can play for real on a machine without a sound card. Ready() is false, and Problem() says
// why, when a package is missing or the server does not come up.
class PrivateSoundServer {
public:
    PrivateSoundServer();
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    bool Ready() const { return m_problem.empty(); }
    const std::string& Problem() const { return m_problem; }
    // XDG_RUNTIME_DIR and PULSE_SERVER for a program that is to play here.
    std::vector<std::string> Environment() const;

    // Records the sink's monitor (44.1 kHz, 16-bit stereo) until StopCapture.
    bool StartCapture();
    void StopCapture();
    // The samples recorded so far, left and right interleaved.
    std::vector<std::int16_t> Samples() const;

private:
    TempFolder m_dir;
    std::string m_problem;
    pid_t m_server = -1;
    pid_t m_keeper = -1;
    pid_t m_capture = -1;
};

// What a recording holds, in windows of 10 ms.
struct SoundSpan {
    double firstSecond = -1; // start of the first window above the level; -1 when none
    double lastSecond = -1;  // end of the last one
    double soundingSeconds = 0;
};
SoundSpan MeasureSound(const std::vector<std::int16_t>& samples, double level);
// The frequency of the left channel between two instants, from its zero crossings.
double RoughFrequency(const std::vector<std::int16_t>& samples, double from, double to);

} // namespace kalvora::test
