#pragma once

#include "base/Error.h"

#include <string>

namespace kalvora {

// Opens a file the way a double click would: a program is started without arguments, a document
// opens in the desktop's default application. A missing file is an Error.
class Launcher {
public:
    virtual ~Launcher() = default;
    virtual Status Open(const std::string& path) = 0;
    // Always the default application, never run: a document copied from a Windows disk often
    // carries the executable bit.
    virtual Status OpenDocument(const std::string& path) = 0;
};

} // namespace kalvora
