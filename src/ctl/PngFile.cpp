#include "ctl/PngFile.h"

#include <png.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace kalvora::ctl {

Status WritePng(const std::string& path, const PixelImage& image, int scale)
{
    const auto width = static_cast<png_uint_32>(image.Width() * scale);
    const auto height = static_cast<png_uint_32>(image.Height() * scale);
    std::vector<png_byte> rgb(static_cast<std::size_t>(width) * height * 3);
    for (png_uint_32 y = 0; y < height; ++y) {
        for (png_uint_32 x = 0; x < width; ++x) {
            const Rgb c = image.At(static_cast<int>(x) / scale, static_cast<int>(y) / scale);
            png_byte* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            p[0] = static_cast<png_byte>(c >> 16);
            p[1] = static_cast<png_byte>(c >> 8);
            p[2] = static_cast<png_byte>(c);
        }
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = width;
    png.height = height;
    png.format = PNG_FORMAT_RGB;
    errno = 0;
    if (png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr) == 0) {
        const int code = errno;
        std::string what = png.message;
        png_image_free(&png);
        return Fail(code, what.empty() ? std::strerror(code) : what);
    }
    return {};
}

Status WriteGraphPng(const std::string& path, const GraphGeometry& g,
                     std::span<const std::int64_t> values, GraphKind kind, float graphScale,
                     int scale)
{
    PixelImage image(g.width, g.height);
    DrawGraph(image, g, values, kind, graphScale, false);
    return WritePng(path, image, scale);
}

} // namespace kalvora::ctl
