#include "support/PrivateSoundServer.h"

#include "support/Files.h"
#include "support/RunCommand.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kalvora::test {
namespace {

constexpr int kRate = 44100;

void End(pid_t& pid)
{
    if (pid > 0)
        Reap(pid, SIGTERM);
    pid = -1;
}

} // namespace

PrivateSoundServer::PrivateSoundServer()
{
    for (const char* program :
         {"/usr/bin/pulseaudio", "/usr/bin/pactl", "/usr/bin/pacat", "/usr/bin/parec"})
        if (::access(program, X_OK) != 0) {
            m_problem = std::string(program) + " is missing (pulseaudio, pulseaudio-utils)";
            return;
        }
    ::chmod(m_dir.Path().c_str(), 0700);
    m_server = SpawnInBackground(
        {"/usr/bin/pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "--disable-shm=yes",
         "--use-pid-file=no", "-L", "module-native-protocol-unix auth-anonymous=1", "-L",
         "module-null-sink sink_name=kv_null rate=44100 channels=2"},
        [this] {
            auto env = Environment();
            env.push_back("HOME=" + m_dir.Path()); // its own cookie and state
            return env;
        }(),
        "/dev/null", "/dev/null");
    bool up = false;
    for (int i = 0; i < 1000 && m_server > 0 && !up; ++i) {
        up = RunCommand("/usr/bin/pactl", {"info"}, Environment()).status == 0;
        if (!up)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!up) {
        m_problem = "the private PulseAudio server did not come up";
        return;
    }
    RunCommand("/usr/bin/pactl", {"set-default-sink", "kv_null"}, Environment());
    // Without a stream the monitor delivers nothing while the sink is idle, then a block late.
    m_keeper = SpawnInBackground({"/usr/bin/pacat", "-d", "kv_null", "--raw", "--format=s16le",
                                  "--rate=44100", "--channels=2", "--latency-msec=20"},
                                 Environment(), "/dev/zero", "/dev/null");
    RunCommand("/usr/bin/pactl", {"suspend-sink", "kv_null", "1"}, Environment());
    RunCommand("/usr/bin/pactl", {"suspend-sink", "kv_null", "0"}, Environment());
}

PrivateSoundServer::~PrivateSoundServer()
{
    End(m_capture);
    End(m_keeper);
    End(m_server);
}

std::vector<std::string> PrivateSoundServer::Environment() const
{
    return {"XDG_RUNTIME_DIR=" + m_dir.Path(),
            "PULSE_SERVER=unix:" + m_dir.Path() + "pulse/native"};
}

bool PrivateSoundServer::StartCapture()
{
    const std::string file = m_dir / "capture.raw";
    m_capture = SpawnInBackground({"/usr/bin/parec", "-d", "kv_null.monitor", "--latency-msec=20",
                                   "--raw", "--rate=44100", "--channels=2", "--format=s16le"},
                                  Environment(), "/dev/null", file);
    for (int i = 0; i < 1000 && m_capture > 0; ++i) {
        struct stat st {};
        if (::stat(file.c_str(), &st) == 0 && st.st_size > 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void PrivateSoundServer::StopCapture()
{
    End(m_capture);
}

std::vector<std::int16_t> PrivateSoundServer::Samples() const
{
    const std::string bytes = ReadBytes(m_dir / "capture.raw");
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                               (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return samples;
}

SoundSpan MeasureSound(const std::vector<std::int16_t>& samples, double level)
{
    SoundSpan span;
    const std::size_t window = kRate / 100 * 2;
    for (std::size_t start = 0; start + window <= samples.size(); start += window) {
        double sum = 0;
        for (std::size_t i = start; i < start + window; ++i)
            sum += double(samples[i]) * samples[i];
        const double rms = std::sqrt(sum / double(window)) / 32768.0;
        if (rms < level)
            continue;
        const double at = double(start) / 2 / kRate;
        if (span.firstSecond < 0)
            span.firstSecond = at;
        span.lastSecond = at + 0.01;
        span.soundingSeconds += 0.01;
    }
    return span;
}

double RoughFrequency(const std::vector<std::int16_t>& samples, double from, double to)
{
    const auto first = static_cast<std::size_t>(from * kRate) * 2;
    const auto last = std::min(samples.size(), static_cast<std::size_t>(to * kRate) * 2);
    int crossings = 0;
    for (std::size_t i = first + 2; i < last; i += 2)
        if ((samples[i - 2] < 0) != (samples[i] < 0))
            ++crossings;
    return crossings / 2.0 / (to - from);
}

} // namespace kalvora::test
