// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/folders/DefaultFoldersFrame.h"

#include "engine/core/AppMessages.h"
#include "engine/core/TranslationSupport.h"
#include "ui/kit/CrumbCallout.h"
#include "ui/kit/DesignFont.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/GradientButton.h"
#include "ui/kit/Tr.h"
#include "ui/kit/UiTranslation.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int kNavigationHeight = 23;
constexpr int kBottomHeight = 57;

} // namespace

TfrDefaultFoldersFrame::TfrDefaultFoldersFrame(QWidget* aParent, TDefaultFoldersSources aSources) : TScreen(aParent)
{
    if (!aSources.Folders)
        aSources.Folders = [] { return GetRedirectableFolders(); };

    setObjectName(QStringLiteral("TfrDefaultFoldersFrame"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto* root = new QVBoxLayout(this);
    root->setSizeConstraint(QLayout::SetNoConstraint);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    root->addWidget(BuildNavigation());

    FvsbFolders = new QScrollArea(this);
    FvsbFolders->setObjectName(QStringLiteral("vsbFolders"));
    FvsbFolders->setWidgetResizable(true);
    FvsbFolders->setFrameShape(QFrame::NoFrame);
    FvsbFolders->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FvsbFolders->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(FvsbFolders);
    content->setObjectName(QStringLiteral("FolderListContent"));
    FListLayout = new QVBoxLayout(content);
    FListLayout->setContentsMargins(20, 12, 20, 0);
    FListLayout->setSpacing(0);
    FListLayout->addStretch(1);
    FvsbFolders->setWidget(content);
    KeepFocusInView(FvsbFolders); // a row's control reached with Tab is on show
    root->addWidget(FvsbFolders, 1);

    root->addWidget(BuildBottomBand());

    connect(FbtnGoBack, &QAbstractButton::clicked, this, &TfrDefaultFoldersFrame::crDisksAndFoldersClick);

    // A failure of the system's folder list is not caught here: it reaches whoever creates the screen.
    FKnownFolders = aSources.Folders();
    SortKnownFolders(FKnownFolders);
    int number = 0;
    for (const TKnownFolderInfo& folder : FKnownFolders) {
        auto* row = new TfrKnownFolderFrame(content, aSources.Row);
        row->setObjectName(QStringLiteral("F%1").arg(++number));
        FListLayout->insertWidget(FListLayout->count() - 1, row); // before the closing stretch
        FFrames.push_back(row);
        row->SetFolderInfo(folder);
        connect(row, &TfrKnownFolderFrame::MovingChanged, this,
                [this, row](bool aMoving) { RowMovingChanged(row, aMoving); });
    }
    // The texts set here follow the language through UpdateTranslation, not the window's pass.
    for (QLabel* label : findChildren<QLabel*>())
        SetNoTranslate(label, true);
    UpdateTranslation();
}

QWidget* TfrDefaultFoldersFrame::BuildNavigation()
{
    // The path bar: the way back, then the current place tucked under its point.
    FltNavigation = new QWidget(this);
    FltNavigation->setObjectName(QStringLiteral("ltNavigation"));
    FltNavigation->setFixedHeight(kNavigationHeight);
    FcrDisksAndFolders = new TCrumbCallout(TCrumbCallout::TLook::clBlue, FltNavigation);
    FcrDisksAndFolders->setObjectName(QStringLiteral("crDisksAndFolders"));
    FcrDisksAndFolders->setFont(TahomaFont(13));
    FcrDisksAndFolders->OnClick = [this] { crDisksAndFoldersClick(); };
    FlbRootPath = new TCrumbCallout(TCrumbCallout::TLook::clDark, FltNavigation);
    FlbRootPath->setObjectName(QStringLiteral("lbRootPath"));
    FlbRootPath->setFont(TahomaFont(13));
    FlbRootPath->setCursor(Qt::ArrowCursor); // names the place; it leads nowhere
    FlbRootPath->lower();
    return FltNavigation;
}

QWidget* TfrDefaultFoldersFrame::BuildBottomBand()
{
    // "Go back" at its right.
    FltBottom = new QWidget(this);
    FltBottom->setObjectName(QStringLiteral("ltBottom"));
    FltBottom->setFixedHeight(kBottomHeight);
    auto* bottom = new QHBoxLayout(FltBottom);
    bottom->setContentsMargins(0, 0, 20, 0);
    bottom->addStretch(1);
    FbtnGoBack = new TGradientButton(FltBottom);
    FbtnGoBack->setObjectName(QStringLiteral("btnGoBack"));
    FbtnGoBack->setFixedSize(122, 33);
    auto* shadow = new QGraphicsDropShadowEffect(FbtnGoBack);
    shadow->setBlurRadius(10);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 160));
    FbtnGoBack->setGraphicsEffect(shadow);
    FtxtGoBack = new QLabel(FbtnGoBack);
    FtxtGoBack->setObjectName(QStringLiteral("txtGoBack"));
    FtxtGoBack->setFont(TahomaFont(16));
    FtxtGoBack->setAlignment(Qt::AlignCenter);
    FtxtGoBack->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    bottom->addWidget(FbtnGoBack, 0, Qt::AlignVCenter);
    return FltBottom;
}

void TfrDefaultFoldersFrame::UpdateTranslation()
{
    FcrDisksAndFolders->SetText(Tr("Disks and Folders"));
    const int crumbWidth = FcrDisksAndFolders->WidthFor(40, QWIDGETSIZE_MAX);
    FcrDisksAndFolders->setGeometry(0, 0, crumbWidth, kNavigationHeight);
    FlbRootPath->SetText(Tr("Manage Default Folders"));
    // Tucked under the point of the crumb before it.
    FlbRootPath->SetCoveredWidth(TCrumbCallout::kPointDepth);
    FlbRootPath->setGeometry(crumbWidth - TCrumbCallout::kPointDepth, 0,
                             FlbRootPath->WidthFor(40 + TCrumbCallout::kPointDepth, QWIDGETSIZE_MAX),
                             kNavigationHeight);

    FtxtGoBack->setText(Tr("Go Back"));
    FbtnGoBack->setFixedWidth(QFontMetrics(FtxtGoBack->font()).horizontalAdvance(FtxtGoBack->text()) + 30);
    FtxtGoBack->setGeometry(FbtnGoBack->rect());

    if (FFrames.empty())
        return;
    const int labelWidth = FFrames.front()->LabelColumnWidth();
    for (TfrKnownFolderFrame* row : FFrames)
        row->UpdateTranslation(labelWidth);
}

void TfrDefaultFoldersFrame::crDisksAndFoldersClick()
{
    SendAppMessage<TChangeStepMessage>(this, TCurrentStep::csDrives);
}

void TfrDefaultFoldersFrame::RowMovingChanged(TfrKnownFolderFrame* aRow, bool aMoving)
{
    // Turning off the focused "Change" would hand the focus on down the list, row by row as each
    // is turned off, and the list would scroll after it to its end. The list keeps its place: the
    // focus waits on the list itself meanwhile and goes back to the row once its move has ended.
    QScrollBar* bar = FvsbFolders->verticalScrollBar();
    const int place = bar->value();
    QWidget* focus = QApplication::focusWidget();
    if (aMoving && focus && FvsbFolders->isAncestorOf(focus))
        FvsbFolders->setFocus(Qt::OtherFocusReason);
    for (TfrKnownFolderFrame* row : FFrames)
        row->SetChangeAllowed(!aMoving);
    bar->setValue(place);
    if (!aMoving && focus == FvsbFolders)
        aRow->scanbtn()->setFocus(Qt::OtherFocusReason);
}
