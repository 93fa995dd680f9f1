// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/results/TreemapPicture.h"

#include "engine/scan/FormatSize.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// The results screen's dark palette, for what is not a file.
constexpr QRgb kFrameColor = 0xFF1B1D21;
constexpr QRgb kHeaderColor = 0xFF3A3E46;
constexpr QRgb kHeaderTextColor = 0xFFEEEEEE;
constexpr QRgb kFolderColor = 0xFF8894A1; // a folder too small to show what it holds
constexpr QRgb kRestColor = 0xFF696969;   // files and folders too small to show one by one

// The cushions' light: from the upper left, mostly from the front.
constexpr double kAmbient = 0.3;
constexpr double kDiffuse = 0.8;
// The light's direction (-1, -2, 10) is scaled to unit length: the norm is √105 ≈ 10.25, so
// kLightZ ≈ 0.976.
const double kLightNorm = std::sqrt(1.0 + 4.0 + 100.0);
const double kLightX = -1.0 / kLightNorm;
const double kLightY = -2.0 / kLightNorm;
const double kLightZ = 10.0 / kLightNorm;

// Horizontal distance between hatch lines, in device-independent pixels.
constexpr qreal kHatchPitch = 6;

// The device pixels [first, end) whose centres lie in [aFrom, aTo) device-independent pixels.
std::pair<int, int> PixelSpan(double aFrom, double aTo, qreal aRatio, int aLimit)
{
    // Both edges are rounded the same way, so two rects that share an edge meet without a gap or
    // an overlap. For example, from 10.3 to 20 at ratio 1.5 gives 15.45 → 15 and 30 → 30, so
    // pixels [15, 30). Clamping crops any part that lies outside the image.
    const int first = std::clamp(static_cast<int>(std::lround(aFrom * aRatio)), 0, aLimit);
    const int end = std::clamp(static_cast<int>(std::lround(aTo * aRatio)), 0, aLimit);
    return {first, end};
}

void FillFlat(QImage& aImage, const TTreemapRect& aRect, QRgb aColor, qreal aRatio)
{
    const auto [x0, x1] = PixelSpan(aRect.Left, aRect.Right, aRatio, aImage.width());
    const auto [y0, y1] = PixelSpan(aRect.Top, aRect.Bottom, aRatio, aImage.height());
    for (int y = y0; y < y1; ++y) {
        // Writes whole 32-bit pixels straight into each scan line; this relies on the Format_RGB32
        // image that PaintTreemap creates.
        auto* line = reinterpret_cast<QRgb*>(aImage.scanLine(y));
        std::fill(line + x0, line + x1, aColor);
    }
}

// The tile's colour shaded by its cushion, pixel by pixel.
void FillCushion(QImage& aImage, const TTreemapTile& aTile, QRgb aColor, qreal aRatio)
{
    const auto [x0, x1] = PixelSpan(aTile.Rect.Left, aTile.Rect.Right, aRatio, aImage.width());
    const auto [y0, y1] = PixelSpan(aTile.Rect.Top, aTile.Rect.Bottom, aRatio, aImage.height());
    // The surface's slope at a point comes from these four numbers: c[0] and c[1] give the x slope
    // as 2·c[0]·x + c[1], and c[2] and c[3] give the y slope the same way.
    const std::array<double, 4>& c = aTile.Cushion;
    const double red = qRed(aColor);
    const double green = qGreen(aColor);
    const double blue = qBlue(aColor);
    for (int y = y0; y < y1; ++y) {
        auto* line = reinterpret_cast<QRgb*>(aImage.scanLine(y));
        // Pixel centres are converted back to device-independent units, the units the cushion
        // coefficients use.
        const double py = (y + 0.5) / aRatio;
        const double ny = -(2 * c[2] * py + c[3]);
        for (int x = x0; x < x1; ++x) {
            const double px = (x + 0.5) / aRatio;
            const double nx = -(2 * c[0] * px + c[1]);
            // Cosine between the surface normal (nx, ny, 1) and the light. At a flat point nx = ny
            // = 0, so the cosine is kLightZ ≈ 0.976 and the light is 0.3 + 0.8 × 0.976 ≈ 1.08; a
            // red of 200 then becomes 216.
            const double cosine = (nx * kLightX + ny * kLightY + kLightZ) / std::sqrt(nx * nx + ny * ny + 1);
            const double light = kAmbient + kDiffuse * std::max(0.0, cosine);
            // Light can exceed 1, so each channel is capped at 255.
            line[x] = qRgb(std::min(255, static_cast<int>(red * light)), std::min(255, static_cast<int>(green * light)),
                           std::min(255, static_cast<int>(blue * light)));
        }
    }
}

// A framed folder: its border, and its header strip where it has one.
void FillFrame(QImage& aImage, const TTreemapTile& aTile, qreal aRatio)
{
    const TTreemapRect& outer = aTile.Rect;
    const TTreemapRect& inner = aTile.Content;
    // The frame is drawn as four bands around the Content rect. This top band runs down to the
    // content, and the header is painted over its lower part.
    FillFlat(aImage, {outer.Left, outer.Top, outer.Right, inner.Top}, kFrameColor, aRatio);
    if (aTile.HasHeader) {
        // The border width is taken from the left side. The header starts one border below the
        // outer top, so a strip of frame stays visible above it.
        const double border = inner.Left - outer.Left;
        FillFlat(aImage, {inner.Left, outer.Top + border, inner.Right, inner.Top}, kHeaderColor, aRatio);
    }
    FillFlat(aImage, {outer.Left, inner.Bottom, outer.Right, outer.Bottom}, kFrameColor, aRatio);
    FillFlat(aImage, {outer.Left, inner.Top, inner.Left, inner.Bottom}, kFrameColor, aRatio);
    FillFlat(aImage, {inner.Right, inner.Top, outer.Right, inner.Bottom}, kFrameColor, aRatio);
}

QRectF ToQRect(const TTreemapRect& aRect) { return {aRect.Left, aRect.Top, aRect.Width(), aRect.Height()}; }

// Diagonal lines over a collected item, light over dark so that they show on every colour.
void Hatch(QPainter& aPainter, const TTreemapRect& aRect)
{
    // Clipping cuts the long diagonals off at the tile's edges.
    const QRectF rect = ToQRect(aRect);
    aPainter.save();
    aPainter.setClipRect(rect);
    QPainterPath lines;
    // Each line climbs one height to the right, at 45°, so starting one height left of the rect
    // lets the first line reach the lower-left corner. For example, with left 0, right 20 and
    // height 10, lines start at x = -10, -4, 2, 8 and 14.
    for (qreal x = rect.left() - rect.height(); x < rect.right(); x += kHatchPitch) {
        lines.moveTo(x, rect.bottom());
        lines.lineTo(x + rect.height(), rect.top());
    }
    // A wide dark stroke and then a thin light one on the same path make a light line with a dark
    // outline.
    aPainter.setPen(QPen(QColor(0, 0, 0, 110), 3));
    aPainter.drawPath(lines);
    aPainter.setPen(QPen(QColor(255, 255, 255, 170), 1.2));
    aPainter.drawPath(lines);
    aPainter.restore();
}

// Black on light colours, white on dark ones.
QColor TextColorOn(QRgb aColor)
{
    // Uses the Rec. 601 luma weights. For example, yellow (255, 255, 0) gives about 226, which is
    // above 150, so the text is dark.
    const double luminance = 0.299 * qRed(aColor) + 0.587 * qGreen(aColor) + 0.114 * qBlue(aColor);
    return luminance > 150 ? QColor(0x1A, 0x1A, 0x1A) : QColor(0xF5, 0xF5, 0xF5);
}

// Labels in the colour that reads best on what lies under their middle (the shading darkens a
// tile's edges, and thin tiles are mostly edge).
void DrawLabels(QPainter& aPainter, const QImage& aImage, const TTreemapLayout& aLayout,
                const std::vector<TTreemapLabel>& aLabels, const QFont& aFont)
{
    aPainter.setFont(aFont);
    const qreal lineHeight = QFontMetricsF(aFont).height();
    for (const TTreemapLabel& label : aLabels) {
        const TTreemapTile& tile = aLayout.Tiles[label.Tile];
        // The image is in device pixels, so the label's centre is scaled by the ratio and then
        // clamped inside the image before its pixel is read.
        const QPointF middle = ToQRect(label.Rect).center() * aImage.devicePixelRatio();
        QRgb under = aImage.pixel(std::clamp(static_cast<int>(middle.x()), 0, aImage.width() - 1),
                                  std::clamp(static_cast<int>(middle.y()), 0, aImage.height() - 1));
        // On hatched tiles the pixel under the label is hatching, not the tile, so the tile's own
        // colour (or the header colour) is used instead.
        if (tile.Collected || tile.UnderCollected) {
            under = tile.HasHeader ? kHeaderColor : TileColor(tile);
            // A plate of the tile's own colour keeps the text readable over the hatching.
            QColor plate = QColor::fromRgb(under);
            plate.setAlpha(225);
            aPainter.fillRect(ToQRect(label.Rect).adjusted(-2, 0, 2, 0), plate);
        }
        // Header labels always use the light header text; other labels follow the colour under
        // them.
        aPainter.setPen(tile.HasHeader ? QColor::fromRgba(kHeaderTextColor) : TextColorOn(under));
        QRectF line = ToQRect(label.Rect);
        // Each text line gets one font line of height, and the lines are stacked downwards from
        // the label's top.
        line.setHeight(lineHeight);
        for (const std::string& text : label.Lines) {
            aPainter.drawText(line, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, QString::fromStdString(text));
            line.translate(0, lineHeight);
        }
    }
}

} // namespace

QRgb TileColor(const TTreemapTile& aTile)
{
    switch (aTile.Kind) {
    case TTileKind::tkFile: return CategoryColor(aTile.Category);
    case TTileKind::tkRest: return kRestColor;
    case TTileKind::tkFolder: break;
    }
    // A folder that reaches here as a leaf gets the frame colour when framed, else kFolderColor.
    return aTile.Framed ? kFrameColor : kFolderColor;
}

TTreemapOptions TreemapOptionsFor(const QFont& aFont)
{
    TTreemapOptions options;
    // One font line rounded up, plus 2; for example, a height of 14.3 gives 17, and a minimum
    // header width of 68.
    options.HeaderHeight = std::ceil(QFontMetricsF(aFont).height()) + 2;
    options.MinHeaderWidth = 4 * options.HeaderHeight;
    return options;
}

QImage PaintTreemap(const TTreemapLayout& aLayout, const std::vector<TTreemapLabel>& aLabels, QSize aSize,
                    qreal aPixelRatio, const QFont& aFont)
{
    // The pixel size is aSize times the ratio. The frame colour fills every gap between tiles and
    // stands in for framed leaves, whose TileColor is that same colour.
    QImage image(aSize * aPixelRatio, QImage::Format_RGB32);
    image.fill(kFrameColor);
    for (std::uint32_t at = 0; at < aLayout.Tiles.size(); ++at) {
        const TTreemapTile& tile = aLayout.Tiles[at];
        // Tile 0 is the folder on show; it gets no frame, so its content fills the whole view.
        // Every other tile with children gets a frame.
        if (!IsLeafTile(aLayout, at)) {
            if (at > 0)
                FillFrame(image, tile, aPixelRatio);
        } else if (!tile.Framed) {
            FillCushion(image, tile, TileColor(tile), aPixelRatio);
        }
    }
    // The ratio is set only after the raw pixel passes, so the painter below works in the same
    // device-independent coordinates as the tile rects.
    image.setDevicePixelRatio(aPixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only the outermost collected tile is hatched; tiles under it already lie inside its
    // hatching.
    for (const TTreemapTile& tile : aLayout.Tiles)
        if (tile.Collected && !tile.UnderCollected)
            Hatch(painter, tile.Rect);
    // Labels come last, because they read the finished cushions to pick their colour.
    DrawLabels(painter, image, aLayout, aLabels, aFont);
    return image;
}

std::optional<TTreemapPicture> MakeTreemapPicture(const TFileIndex& aIndex, const TTreemapRequest& aRequest,
                                                  const std::atomic<bool>* aStop)
{
    const TTreemapRect view{0, 0, static_cast<double>(aRequest.Size.width()),
                            static_cast<double>(aRequest.Size.height())};
    TTreemapPicture picture;
    TTreemapOptions options = TreemapOptionsFor(aRequest.Font);
    options.SizeLimit = aRequest.SizeLimit;
    picture.Layout = LayTreemap(aIndex, aRequest.Folder, aRequest.Weigh, view, aRequest.Marks, options, aStop);
    if (picture.Layout.Stopped)
        return std::nullopt;
    const QFontMetricsF metrics(aRequest.Font);
    TLabelMetrics measure;
    // The lambda holds metrics by reference, so it is valid only during the PlaceLabels call
    // below.
    measure.TextWidth = [&](std::string_view aText) {
        return metrics.horizontalAdvance(QString::fromUtf8(aText.data(), static_cast<qsizetype>(aText.size())));
    };
    measure.LineHeight = metrics.height();
    picture.Labels =
        PlaceLabels(picture.Layout, aIndex, measure, [](std::int64_t aBytes) { return FormatSize(aBytes); });
    // The stop flag is checked after the layout and again after labelling; a stopped job returns
    // nothing at all.
    if (aStop && aStop->load())
        return std::nullopt;
    picture.Image = PaintTreemap(picture.Layout, picture.Labels, aRequest.Size, aRequest.PixelRatio, aRequest.Font);
    return picture;
}
