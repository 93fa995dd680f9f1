// SPDX-License-Identifier: GPL-3.0-or-later
// What the parts of the results screen share: its texts of sizes and cut labels, and the measures
// of the path bar.
#pragma once

#include "engine/scan/FormatSize.h"

#include <QLabel>
#include <QString>

#include <algorithm>
#include <cstdint>

namespace results_frame {

inline constexpr int kNavigationHeight = 23;
inline constexpr int kCrumbMaxText = 220;

inline QString SizeText(std::int64_t aBytes) { return QString::fromStdString(FormatSize(aBytes)); }

// A label that cuts its text with an ellipsis to its width and shows the whole text as tool tip.
inline void SetElided(QLabel* aLabel, const QString& aText)
{
    aLabel->setProperty("fullText", aText);
    const int width = std::max(10, aLabel->width());
    aLabel->setText(aLabel->fontMetrics().elidedText(aText, Qt::ElideRight, width));
}

inline void ReElide(QLabel* aLabel) { SetElided(aLabel, aLabel->property("fullText").toString()); }

} // namespace results_frame
