#pragma once

#include "base/Error.h"
#include "stats/GraphPicture.h"

#include <string>

namespace kalvora::ctl {

// Writes the picture as an 8-bit RGB PNG, each pixel enlarged to scale × scale.
Status WritePng(const std::string& path, const PixelImage& image, int scale);

} // namespace kalvora::ctl
