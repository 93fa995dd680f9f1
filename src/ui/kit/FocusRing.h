// SPDX-License-Identifier: GPL-3.0-or-later
// The program's one sign of keyboard focus: the ring that painted controls draw around
// themselves (the style sheet's :focus rules use the same colour, #F5C542), and the rule that the
// control taking the focus is scrolled into view.
#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QScrollArea;

inline constexpr QRgb kFocusRingColor = 0xFFF5C542;
inline constexpr qreal kFocusRingWidth = 2;

// Draws the ring just inside aRect (widget coordinates), its corners rounded by aRadius.
void DrawFocusRing(QPainter& aPainter, const QRectF& aRect, qreal aRadius);

// Whenever the focus moves to a widget inside aArea's content, aArea scrolls it into view: a
// control reached with Tab is never acted on unseen.
void KeepFocusInView(QScrollArea* aArea);
