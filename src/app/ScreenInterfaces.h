// SPDX-License-Identifier: GPL-3.0-or-later
// What the main window asks of particular screens, beyond ITranslation and IMinSize.
#pragma once

#include "common/AppTypes.h"

// The drives screen: start a new scan of the listed entry whose Path equals aItem.Path.
class IScanHost {
public:
    virtual void ScanItem(const TScanItemInfo& aItem) = 0;

protected:
    ~IScanHost() = default;
};

// The results screen: show this finished scan.
class IResultsView {
public:
    virtual void SetScanInfo(const TScanItemInfo& aItem) = 0;

protected:
    ~IResultsView() = default;
};
