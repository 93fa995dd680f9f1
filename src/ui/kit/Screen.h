// SPDX-License-Identifier: GPL-3.0-or-later
// What the main window knows of a screen: it sets its texts again in the current language, it has a
// smallest workable size, and it may take one of two roles: the scan host (the drives screen) or
// the results view. The main window reaches every screen through this base alone.
#pragma once

#include "engine/core/AppTypes.h"

#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

struct TMinSize {
    std::int32_t X = 0;
    std::int32_t Y = 0;
};

// The main window's design client size, which every screen reports as its minimum.
inline constexpr TMinSize kScreenMinSize{790, 520};

// The drives screen: start a new scan of the listed entry whose Path equals aItem.Path; or add
// folders to the list as "Scan Folder..." does and scan them (a folder already listed is scanned
// where it stands); or open files as saved scans, as "Open Saved Scan..." does.
class IScanHost {
public:
    virtual void ScanItem(const TScanItemInfo& aItem) = 0;
    virtual void AddAndScanFolders(const std::vector<std::string>& aPaths) = 0;
    virtual void OpenSavedScans(const std::vector<std::string>& aFiles) = 0;

protected:
    ~IScanHost() = default;
};

// The results screen: show this finished scan; or show it at the folder that was on show when
// the user asked for the rescan that made it (or its nearest ancestor the new scan counted).
class IResultsView {
public:
    virtual void SetScanInfo(const TScanItemInfo& aItem) = 0;
    virtual void ReturnAfterRescan(const TScanItemInfo& aItem) = 0;

protected:
    ~IResultsView() = default;
};

class TScreen : public QWidget {
public:
    using QWidget::QWidget;

    // Sets again, in the current language, every text set from code.
    virtual void UpdateTranslation() = 0;
    // The smallest size at which the layout works.
    virtual TMinSize GetMinSize() const { return kScreenMinSize; }

    // The roles a screen may take; null when it does not.
    virtual IScanHost* AsScanHost() { return nullptr; }
    virtual IResultsView* AsResultsView() { return nullptr; }
};
