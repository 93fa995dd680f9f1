// SPDX-License-Identifier: GPL-3.0-or-later
// TScanComparison: a scan's folder totals against those of a saved scan of the same folder, per
// folder key: what it holds now, what it held then, what grew, what is new and what has gone.
#pragma once

#include "engine/history/HistoryFormat.h"
#include "engine/scan/Scanner.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// One folder's totals in the two scans; nothing where a scan counted nothing in it.
struct TFolderChange {
    std::optional<std::int64_t> Now;
    std::optional<std::int64_t> Then;

    bool Changed() const { return Now.value_or(-1) != Then.value_or(-1); }
    bool IsNew() const { return Now.has_value() && !Then.has_value(); }
    bool IsGone() const { return !Now.has_value() && Then.has_value(); }
    // Now - Then, a missing total taken as 0 (saturated at the 64-bit limits).
    std::int64_t Delta() const;
    bool operator==(const TFolderChange&) const = default;
};

class TScanComparison {
public:
    using TVisitor = std::function<void(std::string_view aKey, const TFolderChange& aChange)>;

    // Compares aNow (the current scan's folders; see FoldersOf) with aThen; both are kept alive by
    // the comparison, so every name and key it hands out stays valid as long as it lives.
    TScanComparison(std::shared_ptr<const TFolderTree> aNow, std::shared_ptr<const TSavedScan> aThen);
    // The folders of a finished scan, sharing the scanner's lifetime.
    static std::shared_ptr<const TFolderTree> FoldersOf(const std::shared_ptr<const TScanner>& aScanner);

    const TSavedScanInfo& Then() const { return FThen->Info; }
    const TFolderTree& NowFolders() const { return *FNow; }
    const TFolderTree& ThenFolders() const { return FThen->Folders; }

    // aKey's totals in both scans (two hash look-ups).
    TFolderChange Change(std::string_view aKey) const;
    // The folders directly in aKey that had a total then and have none now, as (name, old
    // total), biggest first (equal totals by name).
    std::vector<std::pair<std::string_view, std::int64_t>> GoneSubFolders(std::string_view aKey) const;
    // The folders directly in aKey in either scan with their change (unchanged ones too), in no
    // particular order.
    std::vector<std::pair<std::string_view, TFolderChange>> SubFolderChanges(std::string_view aKey) const;
    // Every folder whose total changed (new and gone ones included): the current scan's in its
    // order (TFolderTree::VisitFolders), then the gone ones in the saved scan's order.
    void VisitChanges(const TVisitor& aVisit) const;

private:
    std::shared_ptr<const TFolderTree> FNow;
    std::shared_ptr<const TSavedScan> FThen;
};
