#include "stats/GraphPicture.h"

#include <algorithm>
#include <cstdlib>

namespace kalvora {
namespace {

// Nearest whole number to num / den (den > 0), a half going up.
std::int64_t NearestUp(std::int64_t num, std::int64_t den)
{
    const std::int64_t twice = 2 * num + den;
    const std::int64_t q = twice / (2 * den);
    return (twice % (2 * den) != 0 && twice < 0) ? q - 1 : q;
}

} // namespace

PixelImage::PixelImage(int width, int height, Rgb fill)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)),
      m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), fill)
{
}

Rgb PixelImage::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return kPictureBackground;
    return m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
                    static_cast<std::size_t>(x)];
}

void PixelImage::Clear(Rgb colour)
{
    std::fill(m_pixels.begin(), m_pixels.end(), colour);
}

void PixelImage::Plot(int x, int y, Rgb colour)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
             static_cast<std::size_t>(x)] = colour;
}

void PixelImage::FillRect(int x1, int y1, int x2, int y2, Rgb colour)
{
    const int left = std::max(std::min(x1, x2), 0);
    const int right = std::min(std::max(x1, x2), m_width - 1);
    const int top = std::max(std::min(y1, y2), 0);
    const int bottom = std::min(std::max(y1, y2), m_height - 1);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            Plot(x, y, colour);
}

void PixelImage::FrameRect(int x1, int y1, int x2, int y2, Rgb colour)
{
    Line(x1, y1, x2, y1, colour);
    Line(x2, y1, x2, y2, colour);
    Line(x2, y2, x1, y2, colour);
    Line(x1, y2, x1, y1, colour);
}

void PixelImage::Line(int x1, int y1, int x2, int y2, Rgb colour)
{
    const std::int64_t dx = static_cast<std::int64_t>(x2) - x1;
    const std::int64_t dy = static_cast<std::int64_t>(y2) - y1;
    const std::int64_t steps = std::max(std::llabs(dx), std::llabs(dy));
    if (steps == 0) {
        Plot(x1, y1, colour);
        return;
    }
    const bool alongX = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t start = alongX ? x1 : y1;
    const std::int64_t sign = (alongX ? dx : dy) > 0 ? 1 : -1;
    // Only the steps whose major coordinate lies in the picture can show, so a far end costs
    // no more than the picture is wide or high.
    const std::int64_t extent = alongX ? m_width : m_height;
    std::int64_t first = sign > 0 ? -start : start - (extent - 1);
    std::int64_t last = sign > 0 ? extent - 1 - start : start;
    first = std::max<std::int64_t>(first, 0);
    last = std::min(last, steps);
    for (std::int64_t t = first; t <= last; ++t) {
        const std::int64_t major = start + sign * t;
        const std::int64_t minor = (alongX ? y1 : x1) + NearestUp(t * (alongX ? dy : dx), steps);
        const std::int64_t x = alongX ? major : minor;
        const std::int64_t y = alongX ? minor : major;
        if (y >= 0 && y < m_height && x >= 0 && x < m_width)
            Plot(static_cast<int>(x), static_cast<int>(y), colour);
    }
}

Rgb GraphColour(bool blinkPhase)
{
    return blinkPhase ? kGraphRed : kGraphBlue;
}

void DrawGraph(PixelImage& image, const GraphGeometry& g, std::span<const std::int64_t> values,
               GraphKind kind, float graphScale, bool blinkPhase)
{
    if (graphScale == 0.0f)
        return;
    const Rgb colour = GraphColour(blinkPhase);
    image.Clear(kPictureBackground);
    for (int i = 0; i <= g.lastGrid; ++i)
        image.Line(g.x0 + g.step * i, 0, g.x0 + g.step * i, g.height, kGridColour);

    int atX = g.lineStart;
    int atY = g.height;
    if (kind == GraphKind::Line)
        image.Plot(atX, atY, colour);
    for (int c = 0; c < g.columns; ++c) {
        const std::int64_t v =
            static_cast<std::size_t>(c) < values.size() ? values[static_cast<std::size_t>(c)] : 0;
        const int y = ScaleY(g, v, graphScale);
        if (kind == GraphKind::Bar) {
            if (v > 0)
                image.FillRect(g.x0 + 1 + g.step * c, y, g.x0 + g.step - 1 + g.step * c,
                               g.barBottom, colour);
        } else {
            const int x = g.lineStart + g.step * (c + 1);
            image.Line(atX, atY, x, y, colour);
            atX = x;
            atY = y;
        }
    }
    if (kind == GraphKind::Line)
        image.Line(atX, atY, g.lineStart + g.step * (g.columns + 1), g.height, colour);
}

NoticeBox DrawCanNotCompute(PixelImage& image, int textWidth, int textHeight)
{
    const int cx = (image.Width() - textWidth) / 2;
    const int cy = (image.Height() - textHeight) / 2;
    const int spanX = textWidth + 19;
    const int spanY = textHeight + 3;
    image.FillRect(cx - 4, cy + 4, cx - 4 + spanX, cy + 4 + spanY, kPictureForeground);
    image.FillRect(cx - 10, cy - 2, cx - 10 + spanX, cy - 2 + spanY, kPictureBackground);
    image.FrameRect(cx - 10, cy - 2, cx - 10 + spanX, cy - 2 + spanY, kPictureForeground);
    return {cx, cy};
}

} // namespace kalvora
