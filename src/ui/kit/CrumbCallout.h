// SPDX-License-Identifier: GPL-3.0-or-later
// The path bar's callout: the "Disks and Folders" button that leads back to the drives screen (blue
// gradient) and the crumbs after it (dark). It blends to its hover look in 0.2 s.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

class THoverBlend;

// A rectangle whose right side is a point: the "Disks and Folders" button (blue gradient) and the
// crumbs of the path bar (dark). Its left 10 pixels lie under the point of the callout before it.
class TCrumbCallout : public QWidget {
    Q_OBJECT
public:
    enum class TLook : std::uint8_t { clBlue, clDark };
    static constexpr int kPointDepth = 10;

    TCrumbCallout(TLook aLook, QWidget* aParent = nullptr);
    void SetText(const QString& aText);
    QString Text() const { return FText; }
    // The width the callout asks for: the text's width plus aExtra, the text cut with an ellipsis
    // beyond aMaxText pixels (the full text becomes the tool tip).
    int WidthFor(int aExtra, int aMaxText) const;
    // How many pixels at the left lie under the callouts before it; the text keeps to the rest.
    void SetCoveredWidth(int aWidth);
    // Free text for the caller (the crumb's folder).
    std::string TagString;
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent* aEvent) override;
    void mousePressEvent(QMouseEvent* aEvent) override;
    void mouseReleaseEvent(QMouseEvent* aEvent) override;

private:
    TLook FLook;
    QString FText;
    bool FPressed = false;
    int FCovered = 0;
    THoverBlend* FHover;
};
