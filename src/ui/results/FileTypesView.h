// SPDX-License-Identifier: GPL-3.0-or-later
// What kinds of files take the space below a folder, in the chart's place on the results screen:
// a ring of the categories beside a list of them (or, where the room is too narrow for both, a bar
// above the list), the list turned into extensions at a switch. A click on a category or an extension asks
// for a list of exactly those files.
#pragma once

#include "engine/files/FileFilter.h"
#include "engine/files/IndexQueries.h"
#include "engine/files/TypeTotals.h"
#include "engine/results/SetAside.h"
#include "ui/results/FileViewParts.h"

#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class QBoxLayout;
class QLabel;
class QPushButton;
class TFileIndex;
class TFileViewChart;
class TFolderListBox;

class TFileTypesView : public QWidget {
    Q_OBJECT
public:
    // How many extensions the list shows one by one, biggest first; the rest share one row.
    static constexpr std::size_t kExtensionRows = 200;

    explicit TFileTypesView(QWidget* aParent = nullptr);

    // The regular files below aFolder of aIndex, weighed by aWeigh. Reads the whole record below
    // the folder once, on the calling thread; keeps only the totals.
    void Show(const std::shared_ptr<const TFileIndex>& aIndex, std::size_t aFolder, TWeigh aWeigh,
              std::span<const TCollectedItem> aCollected = {});
    // The list by extension (true) or by category.
    void SetByExtension(bool aByExtension);
    bool ByExtension() const { return FByExtension; }
    void UpdateTranslation();

    // Asks for the list of the files of row aRow ("By category": its category; "By extension":
    // its extension; nothing for the row of the rest) through OnShowFiles.
    void ShowFilesOfRow(int aRow);
    // The same for a category of the chart.
    void ShowFilesOfCategory(TFileCategory aCategory);

    // aRules pick exactly the files of what was clicked, aTitle names them ("Pictures in Photos").
    std::function<void(const TFileFilterRules& aRules, const QString& aTitle)> OnShowFiles;
    std::function<void()> OnBack;

    QLabel* txtTitle() const { return FTop.txtTitle; }
    QPushButton* btnBack() const { return FTop.btnBack; }
    QPushButton* btnByCategory() const { return FbtnByCategory; }
    QPushButton* btnByExtension() const { return FbtnByExtension; }
    TFileViewChart* Chart() const { return FChart; }
    TFolderListBox* List() const { return FList; }
    QLabel* txtEmpty() const { return FtxtEmpty; }

protected:
    void resizeEvent(QResizeEvent* aEvent) override;

private:
    void FillChart();
    void FillList();
    void FillCategoryRows();
    void FillExtensionRows();
    // The ring beside the list where both have room, else a bar above it.
    void Arrange();

    file_views::TViewTop FTop;
    QPushButton* FbtnByCategory = nullptr;
    QPushButton* FbtnByExtension = nullptr;
    QBoxLayout* FContent = nullptr;
    TFileViewChart* FChart = nullptr;
    TFolderListBox* FList = nullptr;
    QLabel* FtxtEmpty = nullptr;

    QString FFolderName;
    std::vector<TCategoryRow> FCategories;
    std::vector<TTypeRow> FExtensions;
    std::int64_t FTotalBytes = 0;
    std::uint64_t FTotalFiles = 0;
    bool FByExtension = false;
};
