// SPDX-License-Identifier: GPL-3.0-or-later
// The picture of a treemap: its layout (engine/results/TreemapLayout.h), its labels measured in the
// view's font, and the image painted from them: cushions shaded pixel by pixel in the colours of
// the file types, folders' frames and headers in the results screen's dark palette, collected
// items hatched. Made on any thread (it touches no widget), so the view makes it on a worker.
#pragma once

#include "engine/results/TreemapLayout.h"

#include <QFont>
#include <QImage>
#include <QSize>

#include <atomic>
#include <cstddef>
#include <optional>
#include <vector>

struct TTreemapPicture {
    TTreemapLayout Layout;
    std::vector<TTreemapLabel> Labels;
    QImage Image; // at the device pixel ratio it was asked for
};

// What a picture is made of.
struct TTreemapRequest {
    std::size_t Folder = 0;
    TWeigh Weigh = TWeigh::wLength;
    std::int64_t SizeLimit = 0; // TTreemapOptions::SizeLimit
    TTreemapMarks Marks;
    QSize Size; // in device-independent pixels
    qreal PixelRatio = 1;
    QFont Font;
};

// The options of a layout whose headers hold one line of aFont.
TTreemapOptions TreemapOptionsFor(const QFont& aFont);

// Lays out and paints; nothing when *aStop was raised on the way.
std::optional<TTreemapPicture> MakeTreemapPicture(const TFileIndex& aIndex, const TTreemapRequest& aRequest,
                                                  const std::atomic<bool>* aStop = nullptr);

// The image of a layout and its labels, aSize device-independent pixels at aPixelRatio.
QImage PaintTreemap(const TTreemapLayout& aLayout, const std::vector<TTreemapLabel>& aLabels, QSize aSize,
                    qreal aPixelRatio, const QFont& aFont);

// The colour a tile is painted in (before its shading).
QRgb TileColor(const TTreemapTile& aTile);
