#pragma once

#include "platform/Launcher.h"

namespace kalvora {

// An executable regular file is started directly, without arguments and never through a
// shell; anything else goes to the desktop's default application.
class QtLauncher final : public Launcher {
public:
    Status Open(const std::string& path) override;
    Status OpenDocument(const std::string& path) override;
};

Launcher& DesktopLauncher();

} // namespace kalvora
