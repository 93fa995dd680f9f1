// SPDX-License-Identifier: GPL-3.0-or-later
// The program's only main window: a borderless window with its own title bar that hosts one
// screen at a time. Screens never switch to each other; they send application messages, and this
// window creates, shows and hides the screens in answer. It also dims whichever window was active
// while one of the program's message dialogs is open.
#pragma once

#include "engine/core/AppMessages.h"
#include "engine/core/AppTypes.h"
#include "ui/kit/Screen.h"

#include <QPointer>
#include <QWidget>
#include <vector>

class QLabel;
class QVBoxLayout;
class TWindowHeaderHelper;
class TfrWelcomeFrame;

class TfmMain : public QWidget {
    Q_OBJECT
public:
    explicit TfmMain(QWidget* aParent = nullptr);
    ~TfmMain() override;

    // Adds (true) or removes (false) one fade request.
    void Fade(bool aEnable);

    TCurrentStep CurrentStep() const { return FCurrentStep; }
    // The screen of a step if it has been created, else null.
    TScreen* ScreenOf(TCurrentStep aStep) const;
    TScreen* CurrentScreen() const { return ScreenOf(FCurrentStep); }
    TWindowHeaderHelper* Header() const { return FHeader; }
    QWidget* HeaderControl() const { return FpnHeader; }
    QWidget* ContentArea() const { return FltContent; }
    int FadeRequests() const { return FFadeRequests; }
    std::size_t FadeStackSize() const { return FFadeStack.size(); }
    // The shade; its parent is the window it covers while visible.
    QWidget* FadeRect() const { return FFadeRect; }
    // Puts the window in the middle of its display's work area (halves to even), shrunk to the
    // area when it is larger.
    void CenterOnWorkArea();

protected:
    void resizeEvent(QResizeEvent* aEvent) override;
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    TScreen* GetStepFrame();
    void SetCurrentStep(TCurrentStep aStep);
    void HideCurrentStep();
    void ShowCurrentStep();
    void ApplyTranslation();
    void ShowResultsHandler(const TShowResultsMessage& aMessage);
    void ChangeStepHandler(const TChangeStepMessage& aMessage);
    void RescanHandler(const TRescanMessage& aMessage);
    void PlaceFadeRect(QWidget* aTarget);
    QWidget* EnsureFadeRect();

    QWidget* FpnHeader = nullptr;
    QWidget* FimgIcon = nullptr;
    QWidget* FltContent = nullptr;
    QVBoxLayout* FContentLayout = nullptr;
    QWidget* FBordersRect = nullptr;
    QPointer<QWidget> FFadeRect;

    TWindowHeaderHelper* FHeader = nullptr;
    TfrWelcomeFrame* FWelcome = nullptr;
    TScreen* FDrives = nullptr;
    TScreen* FResults = nullptr;
    TScreen* FDefaultFolders = nullptr;
    TCurrentStep FCurrentStep = TCurrentStep::csNone;
    TSubscription FShowResultsMessage;
    TSubscription FChangeStepMessage;
    TSubscription FRescanMessage;
    TSubscription FRescanDoneMessage;
    TSubscription FFadeRequestId;
    int FFadeRequests = 0;
    TSubscription FTranslationId;
    std::vector<QPointer<QWidget>> FFadeStack;
};

// The operating-system text of the title: the system's description, with the Windows 11 naming
// applied on Windows.
std::string OsTitleText();

// The application-wide look: style sheet, fonts and icon. Safe to call more than once.
void InstallAppLook();
