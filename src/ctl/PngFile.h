#pragma once

#include "base/Error.h"
#include "stats/GraphPicture.h"

#include <cstdint>
#include <span>
#include <string>

namespace kalvora::ctl {

// Writes the picture as an 8-bit RGB PNG, each pixel enlarged to scale × scale.
Status WritePng(const std::string& path, const PixelImage& image, int scale);

// The window's graph of `values` at its exact size, blink phase off, written as by WritePng.
Status WriteGraphPng(const std::string& path, const GraphGeometry& g,
                     std::span<const std::int64_t> values, GraphKind kind, float graphScale,
                     int scale);

} // namespace kalvora::ctl
