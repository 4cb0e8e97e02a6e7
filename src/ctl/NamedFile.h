#pragma once

#include "ctl/Commands.h"
#include "platform/FileSystem.h"

#include <cstddef>
#include <expected>
#include <memory>
#include <string>

namespace kalvora::ctl {

// A FILE named on the command line, opened for reading: a regular file holding whole records
// of `length` bytes. Otherwise the refusal ("PATH: what is wrong"); a FIFO or a device is never
// waited on. A file the user names and cannot be read is an error, never an empty history.
std::expected<std::unique_ptr<File>, std::string> OpenNamedFile(const std::string& path,
                                                                std::size_t length);

// Its bytes, read whole.
std::expected<std::string, std::string> ReadNamedFile(const std::string& path, std::size_t length);

} // namespace kalvora::ctl
