#pragma once

#include "runtime/RecordFailureReport.h"
#include "runtime/RunState.h"
#include "storage/ErrorLog.h"
#include "storage/Locations.h"
#include "storage/RecordFile.h"
#include "storage/RegistryRecords.h"
#include "storage/UserFiles.h"

#include <set>
#include <string>

namespace kalvora {

class ActiveWindowSource;
class Clock;
class FileSystem;
class FreeSpaceSource;
class Launcher;
class SettingsStore;
class SoundPlayer;
class Ui;
class UserNameSource;

// The operating-system and user-interface services the recorder runs on; src/app decides
// which implementations these are.
struct RecorderServices {
    Clock& clock;
    FileSystem& fs;
    SettingsStore& store;
    Ui& ui;
    UserNameSource& userName;
    SoundPlayer& sound;
    Launcher& launcher;
    FreeSpaceSource& freeSpace;
    ActiveWindowSource& activeWindow;
};

// What the measuring program does with its tray icon and its timer; the shell provides it.
class MeasurementHost {
public:
    virtual ~MeasurementHost() = default;
    virtual void ResetTrayIcon() = 0; // remove a left-over icon, then add ours
    virtual void RemoveTrayIcon() = 0;
    virtual void StartTimer() = 0;
    virtual void StopTimer() = 0;
};

// The run-time state with the stores that read and write it, built once per process.
struct Recorder {
    Recorder(std::string programFolder, const RecorderServices& s)
        : services(s), locations(std::move(programFolder), state.CurrentUser),
          log(s.fs, locations, s.clock, s.userName), recordFailures(log, s.ui, state.CurrentSystem),
          records(s.fs, locations, recordFailures), registry(s.store, locations),
          users(s.fs, locations)
    {
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Every change of the logged-on user's record goes through here, so that the unit's files
    // and sections follow it.
    void SetCurrentUser(const UserRecord& user)
    {
        state.CurrentUser = user;
        locations.Follow(user);
    }

    RecorderServices services;
    RunState state;
    Locations locations;
    ErrorLog log;
    RecordFailureReport recordFailures; // before records, which tells it
    RecordFile records;
    RegistryRecords registry;
    UserFiles users;
    std::set<std::string> toldBadValues; // each bad value and store failure is told once a run
};

} // namespace kalvora
