// SPDX-License-Identifier: GPL-3.0-or-later
// How old the files below a folder are, in the chart's place on the results screen: columns of
// their bytes by the month of their last change for the last twelve months and by year before,
// oldest at the left, above a list of the same periods, newest first. A click on a column or a
// row asks for a list of exactly the files changed in that period; "Big and old" for those not
// changed for two years.
#pragma once

#include "engine/files/AgeTotals.h"
#include "engine/files/FileFilter.h"
#include "engine/files/IndexQueries.h"
#include "engine/results/SetAside.h"
#include "ui/results/FileViewParts.h"

#include <QColor>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class QLabel;
class QPushButton;
class TFileIndex;
class TFileViewChart;
class TFolderListBox;

class TFileAgesView : public QWidget {
    Q_OBJECT
    // The columns and circles of the last twelve months, and of the years before them.
    Q_PROPERTY(QColor monthColor MEMBER FMonthColor)
    Q_PROPERTY(QColor yearColor MEMBER FYearColor)
public:
    // "Big and old": not changed for this many days.
    static constexpr int kOldDays = 730;

    explicit TFileAgesView(QWidget* aParent = nullptr);

    // The regular files below aFolder of aIndex by the local month of their last change, weighed
    // by aWeigh, as of aNow (seconds since 1970 UTC). Reads the whole record below the folder once,
    // on the calling thread; keeps only the totals.
    void Show(const std::shared_ptr<const TFileIndex>& aIndex, std::size_t aFolder, TWeigh aWeigh, std::int64_t aNow,
              std::span<const TCollectedItem> aCollected = {});
    void UpdateTranslation();

    // Ask for the files of a period through OnShowFiles: the list's row aRow, the chart's column
    // aColumn (counted from the left; nothing for a period without files), or every file not
    // changed for kOldDays.
    void ShowFilesOfRow(int aRow);
    void ShowFilesOfColumn(int aColumn);
    void ShowBigAndOld();

    // aRules pick exactly the files of what was clicked, aTitle names them
    // ("Changed in March 2025 in Photos").
    std::function<void(const TFileFilterRules& aRules, const QString& aTitle)> OnShowFiles;
    std::function<void()> OnBack;

    QLabel* txtTitle() const { return FTop.txtTitle; }
    QPushButton* btnBack() const { return FTop.btnBack; }
    QPushButton* btnBigAndOld() const { return FbtnBigAndOld; }
    TFileViewChart* Chart() const { return FChart; }
    TFolderListBox* List() const { return FList; }
    QLabel* txtEmpty() const { return FtxtEmpty; }

protected:
    void resizeEvent(QResizeEvent* aEvent) override;

private:
    void FillChart();
    void FillList();
    // The chart above the list where there is room for both, else the list alone.
    void Arrange();
    void ShowFilesOf(const TAgeRow& aPeriod);
    // The files of a period: from the local start of its first month to that of the month after
    // it (the current month has no end: later times count in it, as the totals count them).
    TFileFilterRules RulesOf(const TAgeRow& aPeriod) const;
    // "March 2025", "2019", or "January – March 2024" for the part of a year before the twelve
    // months; in the language's own month names.
    QString PeriodText(const TAgeRow& aPeriod) const;
    QString ColumnLabel(const TAgeRow& aPeriod) const;
    QColor ColourOf(const TAgeRow& aPeriod) const { return aPeriod.Month != 0 ? FMonthColor : FYearColor; }

    file_views::TViewTop FTop;
    QPushButton* FbtnBigAndOld = nullptr;
    TFileViewChart* FChart = nullptr;
    TFolderListBox* FList = nullptr;
    QLabel* FtxtEmpty = nullptr;
    QColor FMonthColor{0x77, 0x99, 0xD6};
    QColor FYearColor{0xE0, 0xA4, 0x58};

    QString FFolderName;
    std::vector<TAgeRow> FPeriods;      // newest first, the empty months of the twelve included
    std::vector<std::size_t> FListRows; // the periods with files, as the list shows them
    int FCurrentMonth = 0;              // a month number of LocalMonths.h
    std::int64_t FTotalBytes = 0;
    std::uint64_t FTotalFiles = 0;
};
