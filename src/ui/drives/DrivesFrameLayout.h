// SPDX-License-Identifier: GPL-3.0-or-later
// The drives screen's measures, shared by the files that make up TfrDrivesFrame.
#pragma once

#include <QColor>

#include <cstdint>

namespace drivesframe {

inline QColor Argb(std::uint32_t aColour) { return QColor::fromRgba(aColour); }

// Layout of the list and the bottom band, in pixels.
inline constexpr int kListLeftMargin = 10;
inline constexpr int kBottomBandHeight = 60;
inline constexpr int kFileSizeRowHeight = 57; // the size control's caption and track bar
inline constexpr int kNarrowestContent = 300; // below this width the screen scrolls sideways
inline constexpr int kBottomRightMargin = 10;
inline constexpr int kBottomButtonHeight = 36;
inline constexpr int kBottomButtonSpacing = 20;     // before each bottom button
inline constexpr int kBottomButtonTextPadding = 20; // a bottom button is its caption plus this
inline constexpr int kBottomButtonFontPixels = 18;
inline constexpr int kBottomButtonMinWidth = 60;
inline constexpr int kBottomArrowWidth = 30; // the drop-down part joined to "Scan Folder..."
inline constexpr int kFileSizeMinWidth = 202;
inline constexpr int kFileSizeTextPadding = 16;
inline constexpr int kFileSizeCaptionHeight = 30;
inline constexpr int kFileSizeCaptionFontPixels = 13;
inline constexpr int kSliderWidth = 192;
inline constexpr int kSliderHeight = 19;
inline constexpr int kEntryButtonPadding = 60; // widest entry caption plus the drop-down part
inline constexpr qreal kLockedCaptionOpacity = 0.45;
inline constexpr int kProgressIntervalMs = 25;
inline constexpr int kNoticeMs = 3000;
inline constexpr int kNoticeMargin = 12;

} // namespace drivesframe
