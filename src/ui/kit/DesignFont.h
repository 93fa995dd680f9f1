// SPDX-License-Identifier: GPL-3.0-or-later
// The font that the screens' designs are drawn in.
#pragma once

#include <QFont>

// The designs use Tahoma, which Linux does not have; DejaVu Sans has close metrics.
QFont TahomaFont(int aPixelSize);
