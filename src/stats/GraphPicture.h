#pragma once

#include "stats/GraphScale.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kalvora {

// 0xRRGGBB.
using Rgb = std::uint32_t;

inline constexpr Rgb kPictureBackground = 0xFFFFFF;
inline constexpr Rgb kPictureForeground = 0x000000;
inline constexpr Rgb kGridColour = 0xB4B4B4;
inline constexpr Rgb kGraphBlue = 0x0000FF;
inline constexpr Rgb kGraphRed = 0xFF0000;

// A picture of whole pixels, row by row; drawing outside it is clipped.
class PixelImage {
public:
    PixelImage() = default;
    PixelImage(int width, int height, Rgb fill = kPictureBackground);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const std::vector<Rgb>& Pixels() const { return m_pixels; }
    Rgb At(int x, int y) const;

    void Clear(Rgb colour);
    void Plot(int x, int y, Rgb colour);
    // Both corners included, in any order.
    void FillRect(int x1, int y1, int x2, int y2, Rgb colour);
    void FrameRect(int x1, int y1, int x2, int y2, Rgb colour);
    // Both ends included: for each whole step along the longer axis the nearest pixel, a half
    // going down and right.
    void Line(int x1, int y1, int x2, int y2, Rgb colour);

    friend bool operator==(const PixelImage&, const PixelImage&) = default;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<Rgb> m_pixels;
};

Rgb GraphColour(bool blinkPhase);

// Draws the graph of `values` (one per column) over the whole picture; with a scale of 0 the
// picture is left as it was.
void DrawGraph(PixelImage& image, const GraphGeometry& g, std::span<const std::int64_t> values,
               GraphKind kind, float graphScale, bool blinkPhase);

struct NoticeBox {
    int textX = 0;
    int textY = 0;
};

// The shadow, panel and frame of the "Can not compute" notice for a text of the given size in
// pixels; the caller prints the text, in the picture's font, at the returned point.
NoticeBox DrawCanNotCompute(PixelImage& image, int textWidth, int textHeight);

inline constexpr const char* kCanNotComputeText = "Can not compute";

} // namespace kalvora
