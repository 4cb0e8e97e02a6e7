#pragma once

namespace kalvora {

struct Recorder;

enum class EntryOutcome {
    Measure, // go on: the caller adds the tray and starts measuring
    End,     // the user refused; end without further writes
};

struct EntryResult {
    EntryOutcome outcome = EntryOutcome::Measure;
    bool countersTakenOver = false;
};

// The start-up steps between the splash and the start of measurement: the program-wide
// record, pending deletions, the version step, the leftover and folder questions, the user.
EntryResult PrepareStart(Recorder& recorder);

// Deletes the files named in "Delete.lst" that are program files of an installation, then the
// list itself; anything else it names is refused and logged.
void ProcessDeleteList(Recorder& recorder);

// Looks at the stored version and converts the data of an older one (recorder/Migration.h);
// countersTakenOver only when the live counters of a running older copy were taken over.
EntryResult VersionStep(Recorder& recorder);

} // namespace kalvora
