// SPDX-License-Identifier: GPL-3.0-or-later
// One row of the default folders screen: the folder's picture, name and current location, and
// the "Change" button that moves the folder. A move with its contents can take long, so every
// move runs on a worker thread; the row shows a busy sweep on its button meanwhile, with the bytes
// moved of the total read a few times a second, and reports the outcome on the user-interface
// thread.
#pragma once

#include "engine/folders/KnownFolders.h"
#include "ui/kit/AppDialog.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <thread>

class QLabel;
class QTimer;
class TGradientButton;
struct TMoveCounts;

// What a row takes from the system. A member left empty means the program's own function; tests
// and the screenshot tool replace some of them.
struct TKnownFolderRowSources {
    // PickKnownFolderLocation: aOption is "keep" on entry and the user's choice on return.
    std::function<bool(QWidget* aOwner, const std::string& aDisplayName, int& aOption, std::string& aFolder)>
        PickFolder;
    // RelocateKnownFolder. Runs on the row's worker thread, so it hands back codes and paths and
    // translates nothing; it tells aProgress how far the contents have come, from that thread.
    std::function<TRelocateResult(const std::string& aGuid, bool aMoveContents, const std::string& aNewPath,
                                  const TMoveProgress& aProgress)>
        Relocate;
    // The outcome: a message dialog of that kind with the single button "OK". aText is the
    // translated RelocateMessage, built on the user-interface thread after the move's hand-over.
    std::function<void(TMsgDlgType aType, const std::string& aText)> ShowMessage;
};

class TfrKnownFolderFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 72;

    explicit TfrKnownFolderFrame(QWidget* aParent = nullptr, TKnownFolderRowSources aSources = {});
    // Waits for a running move: it rewrites the user's folder settings and must not be cut off.
    ~TfrKnownFolderFrame() override;

    void SetFolderInfo(const TKnownFolderInfo& aInfo);
    const TKnownFolderInfo& FolderInfo() const { return FFolderInfo; }
    // 1 keep in the old location, 2 move to the new one; 0 before any choice.
    int SelectedOption() const { return FSelectedOption; }
    bool IsMoving() const { return FMoveThread.joinable(); }
    // Off while another row moves its folder: two moves at once would both rewrite one file.
    void SetChangeAllowed(bool aAllowed);

    // The label column width W: the wider of "Folder Name:" and "Current Location:" plus 10.
    int LabelColumnWidth() const;
    // Texts and widths, with the screen's label column width.
    void UpdateTranslation(int aLabelWidth);

    QLabel* FolderImage() const { return FFolderImage; }
    QLabel* txtFolderName() const { return FtxtFolderName; }
    QLabel* txtDisplayName() const { return FtxtDisplayName; }
    QLabel* txtCurrentLocation() const { return FtxtCurrentLocation; }
    QLabel* txtCurrent() const { return FtxtCurrent; }
    QWidget* btnChange() const { return FbtnChange; }
    TGradientButton* scanbtn() const { return Fscanbtn; }
    QLabel* btntext() const { return Fbtntext; }
    // "312 MB of 800 MB moved" while a move of the contents runs; hidden otherwise.
    QLabel* txtProgress() const { return FtxtProgress; }

signals:
    void MovingChanged(bool aMoving);

public slots:
    void btnChangeClick();

protected:
    void paintEvent(QPaintEvent* aEvent) override;
    void resizeEvent(QResizeEvent* aEvent) override;

private:
    void Relayout();
    void ShowCurrentPath();
    void StartMove(bool aMoveContents, const std::string& aNewPath);
    void MoveFinished(const std::string& aNewPath, const TRelocateResult& aResult);
    void UpdateButtonState();
    // Reads the move's counts (written by its thread) into txtProgress.
    void ShowMoveProgress();

    TKnownFolderRowSources FSources;
    TKnownFolderInfo FFolderInfo;
    int FSelectedOption = 0;
    bool FChangeAllowed = true;
    std::thread FMoveThread;
    std::shared_ptr<TMoveCounts> FMoveCounts; // shared with the move's thread, which writes them
    QTimer* FProgressTimer;
    int FLabelWidth = 0;
    int FButtonWidth = 0;

    QLabel* FFolderImage;
    QLabel* FtxtFolderName;
    QLabel* FtxtDisplayName;
    QLabel* FtxtCurrentLocation;
    QLabel* FtxtCurrent;
    QWidget* FbtnChange;
    TGradientButton* Fscanbtn;
    QLabel* Fbtntext;
    QLabel* FtxtProgress;
    QWidget* FBusySweep;
};
