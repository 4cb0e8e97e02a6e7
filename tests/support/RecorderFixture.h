#pragma once

#include "platform/SoundPlayer.h"
#include "recorder/MeasurementTick.h"
#include "runtime/Recorder.h"
#include "storage/SqliteSettingsStore.h"
#include "support/FakeClock.h"
#include "support/FakeSystem.h"
#include "support/FaultyFileSystem.h"
#include "support/FaultySettingsStore.h"
#include "support/RecordingUi.h"
#include "support/TempFolder.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kalvora::test {

// Records every request to the sound side as a line.
class RecordingSound final : public SoundPlayer {
public:
    std::vector<std::string> calls;
    void Send(const std::string& device, const std::string& command,
              const std::string& argument) override
    {
        calls.push_back(device + " " + command + (argument.empty() ? "" : " " + argument));
    }
    void PlayOnce(const std::string& path) override { calls.push_back("once " + path); }
    void Beep(int count) override { calls.push_back("beep " + std::to_string(count)); }
    void StartStopTimer(const std::string& device, const std::string& tag, int ms) override
    {
        calls.push_back("timer " + device + " " + tag + " " + std::to_string(ms));
    }
    void StopStopTimer(const std::string& device) override
    {
        calls.push_back("timer " + device + " off");
    }
};

class RecordingHost final : public MeasurementHost {
public:
    std::vector<std::string> calls;
    void ResetTrayIcon() override { calls.emplace_back("tray"); }
    void RemoveTrayIcon() override { calls.emplace_back("untray"); }
    void StartTimer() override { calls.emplace_back("start"); }
    void StopTimer() override { calls.emplace_back("stop"); }
};

// A program folder in a temporary folder with real files and a real Registry.db, fake time
// and a recording user interface; stores and files can be told to fail.
struct RecorderWorld {
    explicit RecorderWorld(std::string user = "taro", ClockMark now = {2024, 5, 25, 9, 0, 0});
    // A fresh recorder over the same folder, as a new start of the program.
    Recorder& Restart();
    Recorder& rec() { return *recorder; }
    RunState& state() { return recorder->state; }
    std::string PersonalFile() const { return home / ("Personal/" + userName + "/Kalvo.KVD"); }

    TempFolder home;
    std::string userName;
    FakeClock clock;
    RecordingUi ui;
    FixedUserName names;
    RecordingSound sound;
    RecordingLauncher launcher;
    FakeFreeSpace freeSpace;
    FakeActiveWindow activeWindow;
    FakeLockState lockState;
    RecordingHost host;
    FaultyFileSystem files;
    std::unique_ptr<SqliteSettingsStore> sqlite;
    std::unique_ptr<FaultySettingsStore> store;
    std::unique_ptr<Recorder> recorder;
};

// Starts measuring as a start that may measure does, and makes the tick; fails the test when
// the entry refuses, leaving `tick` empty. `beforeMeasuring` runs after the entry steps.
void StartMeasuring(RecorderWorld& world, std::unique_ptr<MeasurementTick>& tick,
                    const std::function<void()>& beforeMeasuring = {});
// Runs the 500 ms timer for that many seconds of both clocks; the caption it gave last.
std::string RunTimer(RecorderWorld& world, MeasurementTick& tick, int seconds);

} // namespace kalvora::test
