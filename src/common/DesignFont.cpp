// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/DesignFont.h"

// Sizes are in pixels, so they ignore the screen's point scaling.
QFont TahomaFont(int aPixelSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(aPixelSize);
    return font;
}
