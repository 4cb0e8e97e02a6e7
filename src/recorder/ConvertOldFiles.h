#pragma once

#include "base/Error.h"

#include <cstdint>
#include <string>

namespace kalvora {

class FileSystem;

// Turns the files of an older version in `folder` into today's formats: up to version 1.20
// Kalvo.RPT becomes Kalvo.KVD, from 2.00 on the 147-byte Users.sys becomes the 151-byte one.
// Each new file is written whole by temporary file and rename. Running it again after an
// interruption gives the same files: the 2.00 Users.sys is kept as Users.tmp until
// DropConversionLeftovers, and converted again from there, never from the new file.
Status ConvertOldFiles(FileSystem& fs, std::int32_t version, const std::string& folder);

// Once the new version is saved, the old Users.sys kept for a repeat is not needed.
void DropConversionLeftovers(FileSystem& fs, const std::string& folder);

} // namespace kalvora
