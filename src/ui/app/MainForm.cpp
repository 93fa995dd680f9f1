// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/app/MainForm.h"

#include "engine/app/WindowRules.h"
#include "engine/core/AppMessages.h"
#include "engine/core/TranslationSupport.h"
#include "platform/Platform.h"
#include "platform/SystemName.h"
#include "ui/app/WelcomeFrame.h"
#include "ui/app/WindowHeader.h"
#include "ui/app/WindowHeaderHelper.h"
#include "ui/drives/DrivesScreen.h"
#include "ui/folders/DefaultFoldersScreen.h"
#include "ui/kit/BordersRect.h"
#include "ui/kit/EnterPresses.h"
#include "ui/kit/FadeShade.h"
#include "ui/kit/SvgPicture.h"
#include "ui/kit/UiTranslation.h"
#include "ui/results/ResultsScreen.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr int kHeaderHeight = 32;
constexpr int kHeaderLeftMargin = 24;
constexpr int kIconBox = 32;
constexpr int kIconSize = 24;

// The shade over a window while a message dialog is open: black at 65 %; it swallows the mouse,
// so that the window under it can be neither clicked, moved nor resized.
constexpr double kDialogShadeOpacity = 166.0 / 255.0;

} // namespace

std::string OsTitleText()
{
    const TOsVersion v = GetOsVersion();
#ifdef _WIN32
    return ApplyWindows11Naming(FormatOsDescription(v), v.Build);
#else
    return FormatOsDescription(v);
#endif
}

void InstallAppLook()
{
    // The font first: style sheet rules that set only a size start from it.
    QFont f;
    f.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    f.setPixelSize(13);
    QApplication::setFont(f);
    QFile qss(QStringLiteral(":/style.qss"));
    if (qss.open(QIODevice::ReadOnly))
        qApp->setStyleSheet(QString::fromUtf8(qss.readAll()));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/quarvel.svg")));
    InstallEnterPressesButtons();
}

TfmMain::TfmMain(QWidget* aParent) : QWidget(aParent)
{
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QStringLiteral("Quarvel"));
    setAttribute(Qt::WA_StyledBackground, true);
    InstallAppLook();
    InstallUiTranslation();

    FltContent = new QWidget(this);
    FltContent->setObjectName(QStringLiteral("ltContent"));
    FContentLayout = new QVBoxLayout(FltContent);
    FContentLayout->setContentsMargins(0, 0, 0, 0);
    FContentLayout->setSpacing(0);

    FpnHeader = new QWidget(this);
    FpnHeader->setObjectName(QStringLiteral("pnHeader"));
    BuildWindowHeader(FpnHeader);

    FimgIcon = new TSvgPicture(QStringLiteral(":/images/quarvel.svg"), this);
    FimgIcon->setObjectName(QStringLiteral("imgIcon"));
    FimgIcon->setAttribute(Qt::WA_TransparentForMouseEvents, true);

    FBordersRect = new TBordersRect(this);
    FBordersRect->setObjectName(QStringLiteral("BordersRect"));

    resize(790, 520);

    // FormCreate
    FHeader = new TWindowHeaderHelper(FpnHeader);
    FHeader->SetTitle(QString::fromStdString(BuildWindowTitle("Quarvel", GetAppVersion(), OsTitleText())));
    // Starts in the middle of the work area, at the design size or the largest size that fits.
    CenterOnWorkArea();
    SetCurrentStep(TCurrentStep::csWelcome);

    auto& mm = TMessageManager::DefaultManager();
    FShowResultsMessage = mm.Subscribe<TShowResultsMessage>([this](const auto& m) { ShowResultsHandler(m); });
    FChangeStepMessage = mm.Subscribe<TChangeStepMessage>([this](const auto& m) { ChangeStepHandler(m); });
    FRescanMessage = mm.Subscribe<TRescanMessage>([this](const auto& m) { RescanHandler(m); });
    FRescanDoneMessage = mm.Subscribe<TRescanDoneMessage>([this](const TRescanDoneMessage& aMessage) {
        SetCurrentStep(TCurrentStep::csResults);
        if (IResultsView* view = FResults ? FResults->AsResultsView() : nullptr)
            view->ReturnAfterRescan(aMessage.Value());
    });
    FFadeRequestId = mm.Subscribe<TFadeRequestMessage>([this](const TFadeRequestMessage& m) { Fade(m.Value()); });
    FTranslationId =
        mm.Subscribe<TUpdateTranslationsMessage>([this](const TUpdateTranslationsMessage&) { ApplyTranslation(); });
    ApplyTranslation();
}

TfmMain::~TfmMain()
{
    // The subscriptions end with their members, before the screens go.
    // The shade may sit in another window; it is ours either way.
    delete FFadeRect.data();
}

void TfmMain::resizeEvent(QResizeEvent* aEvent)
{
    QWidget::resizeEvent(aEvent);
    const int w = width();
    const int h = height();
    FpnHeader->setGeometry(kHeaderLeftMargin, 0, w - kHeaderLeftMargin, kHeaderHeight);
    const int iconPad = (kIconBox - kIconSize) / 2;
    FimgIcon->setGeometry(iconPad, iconPad, kIconSize, kIconSize);
    FltContent->setGeometry(0, kHeaderHeight, w, h - kHeaderHeight);
    FBordersRect->setGeometry(rect());
    FBordersRect->raise();
    FimgIcon->raise();
    if (FFadeRect && FFadeRect->parentWidget() == this) {
        FFadeRect->setGeometry(rect());
        FFadeRect->raise();
    }
}

TScreen* TfmMain::ScreenOf(TCurrentStep aStep) const
{
    switch (aStep) {
    case TCurrentStep::csWelcome: return FWelcome;
    case TCurrentStep::csDrives: return FDrives;
    case TCurrentStep::csResults: return FResults;
    case TCurrentStep::csDefaultFolders: return FDefaultFolders;
    default: return nullptr;
    }
}

TScreen* TfmMain::GetStepFrame()
{
    switch (FCurrentStep) {
    case TCurrentStep::csWelcome:
        if (!FWelcome) {
            FWelcome = new TfrWelcomeFrame(FltContent);
            FWelcome->OnButtonClick = [this](QObject*) { SetCurrentStep(TCurrentStep::csDrives); };
        }
        return FWelcome;
    case TCurrentStep::csDrives:
        if (!FDrives)
            FDrives = CreateDrivesScreen(FltContent);
        return FDrives;
    case TCurrentStep::csResults:
        if (!FResults)
            FResults = CreateResultsScreen(FltContent);
        return FResults;
    case TCurrentStep::csDefaultFolders:
        if (!FDefaultFolders)
            FDefaultFolders = CreateDefaultFoldersScreen(FltContent);
        return FDefaultFolders;
    default: return nullptr;
    }
}

void TfmMain::SetCurrentStep(TCurrentStep aStep)
{
    if (aStep == FCurrentStep)
        return;
    HideCurrentStep();
    FCurrentStep = aStep;
    ShowCurrentStep();
}

void TfmMain::HideCurrentStep()
{
    if (QWidget* w = ScreenOf(FCurrentStep)) {
        w->hide();
        FContentLayout->removeWidget(w);
    }
}

void TfmMain::ShowCurrentStep()
{
    TScreen* w = GetStepFrame();
    if (w) {
        if (FContentLayout->indexOf(w) < 0)
            FContentLayout->addWidget(w);
        w->show();
    }
    CenterOnWorkArea();
    if (w)
        w->UpdateTranslation();
}

void TfmMain::CenterOnWorkArea()
{
    // A maximised window already fills the work area; moving it would only break that state.
    if (isMaximized() || isFullScreen() || (FHeader && FHeader->IsMaximized()))
        return;
    QScreen* s = screen();
    if (!s)
        s = QGuiApplication::primaryScreen();
    if (!s)
        return;
    // Never outside the work area: a window larger than the area (a small or high-DPI display)
    // shrinks to it, so that its title bar and buttons stay on the screen.
    const QRect a = s->availableGeometry();
    const TRectI r =
        PlaceInArea({a.x(), a.y(), a.width(), a.height()}, width(), height(), minimumWidth(), minimumHeight());
    setGeometry(r.Left, r.Top, r.Width, r.Height);
}

void TfmMain::ApplyTranslation() { ShowCurrentStep(); }

void TfmMain::ShowResultsHandler(const TShowResultsMessage& aMessage)
{
    SetCurrentStep(TCurrentStep::csResults);
    if (IResultsView* view = FResults ? FResults->AsResultsView() : nullptr)
        view->SetScanInfo(aMessage.Value());
}

void TfmMain::ChangeStepHandler(const TChangeStepMessage& aMessage) { SetCurrentStep(aMessage.Value()); }

void TfmMain::RescanHandler(const TRescanMessage& aMessage)
{
    SetCurrentStep(TCurrentStep::csDrives);
    CenterOnWorkArea();
    if (IScanHost* host = FDrives ? FDrives->AsScanHost() : nullptr)
        host->ScanItem(aMessage.Value());
}

QWidget* TfmMain::EnsureFadeRect()
{
    if (!FFadeRect) {
        FFadeRect = new TFadeShade(QColor(0, 0, 0), kDialogShadeOpacity);
        FFadeRect->setObjectName(QStringLiteral("FadeRect"));
    }
    return FFadeRect;
}

void TfmMain::Fade(bool aEnable)
{
    QWidget* target = this;
    if (aEnable) {
        // The window that is about to get a dialog over it. Between two windows the system may
        // report no active window for a moment; the open modal dialog is then the one in front.
        if (QWidget* active = QApplication::activeWindow())
            target = active;
        else if (QWidget* modal = QApplication::activeModalWidget())
            target = modal;
        FFadeStack.emplace_back(target);
        ++FFadeRequests;
    } else {
        --FFadeRequests;
        // The request that ends is the newest: the window it dimmed is the one that gets the
        // focus back, so the shade goes to the window dimmed by the request before it. This does
        // not wait for the window system to hand the activation back, which on X11 happens later.
        if (!FFadeStack.empty())
            FFadeStack.pop_back();
        while (!FFadeStack.empty() && !FFadeStack.back())
            FFadeStack.pop_back(); // a dimmed window that no longer exists
        if (!FFadeStack.empty())
            target = FFadeStack.back();
    }
    if (FFadeRequests < 0)
        FFadeRequests = 0;
    if (FFadeRequests == 0)
        FFadeStack.clear();
    PlaceFadeRect(FFadeRequests > 0 ? target : nullptr);
}

void TfmMain::PlaceFadeRect(QWidget* aTarget)
{
    QWidget* shade = EnsureFadeRect();
    QWidget* old = shade->parentWidget();
    if (old && old != aTarget)
        old->removeEventFilter(this);
    if (!aTarget) {
        shade->hide();
        shade->setParent(nullptr);
        return;
    }
    if (old != aTarget) {
        shade->setParent(aTarget);
        aTarget->installEventFilter(this);
    }
    shade->setGeometry(aTarget->rect());
    shade->show();
    shade->raise();
}

bool TfmMain::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    // Keeps the shade covering the window it sits in. Should that window be destroyed with the
    // shade inside, the QPointer clears and a new shade is made on the next request.
    if (FFadeRect && aWatched == FFadeRect->parentWidget() && aWatched != this && aEvent->type() == QEvent::Resize)
        FFadeRect->setGeometry(static_cast<QWidget*>(aWatched)->rect());
    return QWidget::eventFilter(aWatched, aEvent);
}
