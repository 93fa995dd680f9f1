// SPDX-License-Identifier: GPL-3.0-or-later
// The first screen of every run: a greeting, the five interface languages as flags, the
// "Continue" button that leads on to the drives screen, and a sentence whose link words start the
// desktop's disk utility (where there is none, the sentence asks for no click).
#pragma once

#include "ui/kit/Screen.h"

#include <QColor>
#include <QFont>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QScrollBar;
class TGradientButton;
class TLinkText;
class TSvgPicture;

// The first disk utility of the desktop found on PATH (gnome-disks, KDE Partition Manager), or an
// empty string.
std::string FindDiskUtility();

class TfrWelcomeFrame : public TScreen {
    Q_OBJECT
public:
    explicit TfrWelcomeFrame(QWidget* aParent = nullptr);

    void UpdateTranslation() override;

    // Raised by the "Continue" button; the main window binds it when it creates the screen.
    std::function<void(QObject* aSender)> OnButtonClick;

    // Event handlers (public so that the window's tests can drive them like the mouse does).
    void btnContinueClick();
    void ChangeLanguage(QObject* aSender);
    void txtWeRecommendClick();

    // The parts, for the window's tests.
    QLabel* txtWelcome() const { return FtxtWelcome; }
    QLabel* txtInfo() const { return FtxtInfo; }
    QLabel* txtFooter() const { return FtxtFooter; }
    TLinkText* txtWeRecommend() const { return FtxtWeRecommend; }
    TGradientButton* btnContinue() const { return FbtnContinue; }
    QWidget* imgBackground() const { return FimgBackground; }
    QWidget* Flag(const QString& aCode) const;
    // Shown when the screen is too small for its content, which then scrolls.
    QScrollBar* sbWelcome() const { return FsbWelcome; }

protected:
    void resizeEvent(QResizeEvent* aEvent) override;
    void wheelEvent(QWheelEvent* aEvent) override;

private:
    void FrameResized();
    // Lays the parts out in a column aWidth wide, moved up by aOffset; returns the content's height.
    int LayOut(int aWidth, int aOffset);

    QWidget* FimgBackground = nullptr;
    QWidget* FltLang = nullptr;
    std::vector<QWidget*> FFlags;
    QLabel* FtxtWelcome = nullptr;
    QLabel* FtxtInfo = nullptr;
    TGradientButton* FbtnContinue = nullptr;
    QLabel* FtxtContinue = nullptr;
    TLinkText* FtxtWeRecommend = nullptr;
    QWidget* FlBottom = nullptr;
    QLabel* FtxtFooter = nullptr;
    QScrollBar* FsbWelcome = nullptr;
    // The look of the link words and where they lie in the sentence.
    QColor FAttrColor{0x00, 0xBF, 0xFF};
    int FRangeStart = -1;
    int FRangeLength = 0;
};
