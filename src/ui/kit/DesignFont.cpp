// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/DesignFont.h"

QFont TahomaFont(int aPixelSize)
{
    // The pixel size is set, not a point size, so design sizes map exactly.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(aPixelSize);
    return font;
}
