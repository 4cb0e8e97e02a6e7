#pragma once

#include "base/Error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kalvora {

class FileSystem;

// An undo copy (RestoreUndo/ or the staging folder of one) is trusted only when its marker,
// written last, says what it holds and it still holds that.
inline constexpr std::string_view kUndoContentsMarker = "Contents";

struct UndoContents {
    std::uint64_t files = 0; // below the swapped items
    std::uint64_t rows = 0;  // of its Registry.db
    friend bool operator==(const UndoContents&, const UndoContents&) = default;
};

// The marker's text, and what a marker says; nullopt for anything not of that form.
std::string UndoMarkerText(const UndoContents& c);
std::optional<UndoContents> ParseUndoMarker(std::string_view text);

// What the folder holds now; `folder` ends with "/".
Result<UndoContents> CountUndoContents(FileSystem& fs, const std::string& folder);

// Counts the folder and writes its marker.
Status MarkUndoCopy(FileSystem& fs, const std::string& folder);

// Fails, naming what is wrong, unless the marker is there and the folder holds what it says.
Status CheckUndoCopy(FileSystem& fs, const std::string& folder);

// The marker goes first, so a copy removed half-way is never taken for a whole one.
void DropUndoCopy(FileSystem& fs, const std::string& folder);

} // namespace kalvora
