// SPDX-License-Identifier: GPL-3.0-or-later
// The default folders screen: the user's folders that can be moved (Documents, Downloads, ...),
// one row each, sorted by name, under a path bar that leads back to the drives screen.
#pragma once

#include "engine/folders/KnownFolders.h"
#include "ui/folders/KnownFolderFrame.h"
#include "ui/kit/Screen.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class TGradientButton;
class TCrumbCallout;

struct TDefaultFoldersSources {
    // GetRedirectableFolders, once at creation.
    std::function<std::vector<TKnownFolderInfo>()> Folders;
    // Handed to every row.
    TKnownFolderRowSources Row;
};

class TfrDefaultFoldersFrame : public TScreen {
    Q_OBJECT
public:
    explicit TfrDefaultFoldersFrame(QWidget* aParent = nullptr, TDefaultFoldersSources aSources = {});

    void UpdateTranslation() override;
    QSize minimumSizeHint() const override { return {kScreenMinSize.X, kScreenMinSize.Y}; }

    const std::vector<TKnownFolderInfo>& KnownFolders() const { return FKnownFolders; }
    const std::vector<TfrKnownFolderFrame*>& Frames() const { return FFrames; }
    TCrumbCallout* crDisksAndFolders() const { return FcrDisksAndFolders; }
    TCrumbCallout* lbRootPath() const { return FlbRootPath; }
    QScrollArea* vsbFolders() const { return FvsbFolders; }
    TGradientButton* btnGoBack() const { return FbtnGoBack; }
    QLabel* txtGoBack() const { return FtxtGoBack; }

public slots:
    void crDisksAndFoldersClick();

private:
    // The path bar: the way back, then the current place tucked under its point.
    QWidget* BuildNavigation();
    QWidget* BuildBottomBand();
    void RowMovingChanged(TfrKnownFolderFrame* aRow, bool aMoving);

    std::vector<TKnownFolderInfo> FKnownFolders;
    std::vector<TfrKnownFolderFrame*> FFrames; // children of the list, in the same order

    QWidget* FltNavigation;
    TCrumbCallout* FcrDisksAndFolders;
    TCrumbCallout* FlbRootPath;
    QScrollArea* FvsbFolders;
    QVBoxLayout* FListLayout;
    QWidget* FltBottom;
    TGradientButton* FbtnGoBack;
    QLabel* FtxtGoBack;
};
