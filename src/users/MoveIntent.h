#pragma once

#include "storage/DayRecord.h"
#include "storage/SystemRecords.h"
#include "storage/UserRecords.h"
#include "users/GroupServices.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvora {

// A join or a leave under way, as it was before its first change: what a later start puts
// back when the move was cut off. Kept in a file of our own in the program folder,
// "Move.pending": lines of text, then the unit's records as they were, in their file's form.
struct MoveIntent {
    bool join = true;
    std::string user;
    std::optional<std::string> group; // none: the public group
    std::uint8_t oldMode = 0;
    std::string oldGroupName;
    GroupSystemRecord oldTotals;
    std::optional<EntryList> oldEntries; // a group's member list
    std::vector<DayRecord> oldRecords;
    // What the move writes, so that a later start can tell its own half-done state from a
    // folder changed since (restored, edited): the unit's totals and its file's digest.
    GroupSystemRecord newTotals;
    std::uint64_t newRecordsDigest = 0;

    friend bool operator==(const MoveIntent&, const MoveIntent&) = default;
};

// FNV-1a of a record file's bytes (a missing file reads as none).
std::uint64_t RecordsDigest(std::string_view bytes);
std::uint64_t RecordsDigest(const std::vector<DayRecord>& records);

std::string EncodeMoveIntent(const MoveIntent& intent);
// None for text that is not a whole record.
std::optional<MoveIntent> DecodeMoveIntent(std::string_view text);

// Writes the record whole and flushed (temporary file and rename); from here a cut-off move is
// undone at the next start. Call it before the first change of the move.
Changed<void> BeginMove(GroupServices& s, const MoveIntent& intent);

// The move counts from here: the record goes.
Changed<void> EndMove(GroupServices& s);

// Puts back the state a cut-off move started from, then removes its record. True when a move
// was undone. A unit found neither as it was nor as the move writes it is left alone, with the
// record: something else changed the folder since, and only the user can tell which is right.
Changed<bool> RecoverMove(GroupServices& s);

} // namespace kalvora
