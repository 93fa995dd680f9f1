// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/results/FileAgesView.h"

#include "engine/core/TranslationSupport.h"
#include "engine/files/LocalMonths.h"
#include "engine/scan/FileIndex.h"
#include "platform/MathUtil.h"
#include "ui/kit/Tr.h"
#include "ui/results/FileViewChart.h"
#include "ui/results/ResultsFrameShared.h"
#include "ui/results/ResultsWidgets.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace file_views;
using results_frame::SizeText;

namespace {

// Arrange gives the chart two fifths of the height left under the top row, clamped to these
// bounds. For example, 300 pixels left gives 120, and 500 gives 200, clamped to 170.
constexpr int kLowestChart = 60;
constexpr int kHighestChart = 170;
// Compared with the height left under the top row and one spacing, not with the chart's own
// clamped height.
constexpr int kRoomForChart = 120; // below this the list alone is shown

// Month names as the interface language writes them on their own ("March", not a date's "of March").
QString MonthName(int aMonth, QLocale::FormatType aFormat)
{
    // A QLocale is built from the current interface language on each call, so a language switch
    // shows at the next UpdateTranslation.
    return QLocale(QString::fromStdString(LanguageController().CurrentLanguage())).standaloneMonthName(aMonth, aFormat);
}

double ShareOf(std::int64_t aBytes, std::int64_t aTotal)
{
    // A zero or negative total gives a share of 0 instead of a division by zero.
    return aTotal > 0 ? static_cast<double>(aBytes) / static_cast<double>(aTotal) : 0.0;
}

} // namespace

// Stacks the top row, the chart, the list and the empty text in one column. The list and the empty
// text share the stretch, and Arrange shows only one of them. OnBack is looked up at click time,
// so it may be set after construction.
TFileAgesView::TFileAgesView(QWidget* aParent) : QWidget(aParent)
{
    setObjectName(QStringLiteral("FileAgesView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 0, 8, 8);
    column->setSpacing(6);
    FTop = BuildViewTop(this, column);
    FbtnBigAndOld = MakeViewButton(this, "btnBigAndOld");
    FTop.Buttons->addWidget(FbtnBigAndOld);
    FChart = new TFileViewChart(TFileViewChart::TKind::ckColumns, this);
    column->addWidget(FChart);
    // List rows are mapped back to periods through FListRows, because FillList skips periods
    // without files.
    FList = MakeActingList(this, "AgesList", [this](int aRow) { ShowFilesOfRow(aRow); });
    column->addWidget(FList, 1);
    FtxtEmpty = MakeEmptyText(this);
    column->addWidget(FtxtEmpty, 1);

    connect(FTop.btnBack, &QPushButton::clicked, this, [this] {
        if (OnBack)
            OnBack();
    });
    connect(FbtnBigAndOld, &QPushButton::clicked, this, &TFileAgesView::ShowBigAndOld);
    // Chart columns are FPeriods in reverse order; ShowFilesOfColumn undoes that.
    FChart->OnPartClick = [this](int aColumn) { ShowFilesOfColumn(aColumn); };
    UpdateTranslation();
}

void TFileAgesView::Show(const std::shared_ptr<const TFileIndex>& aIndex, std::size_t aFolder, TWeigh aWeigh,
                         std::int64_t aNow, std::span<const TCollectedItem> aCollected)
{
    // Everything is reset first, so a null index or a folder out of range leaves the empty state
    // with no stale rows or title.
    FPeriods.clear();
    FTotalBytes = 0;
    FTotalFiles = 0;
    FFolderName.clear();
    // Compared in RulesOf with months numbered Year * 12 + Month - 1, so it must use the same
    // numbering.
    FCurrentMonth = LocalMonthOf(aNow);
    if (aIndex && aFolder < aIndex->FolderCount()) {
        FPeriods = AgesLeftBelow(*aIndex, aFolder, aNow, aWeigh, aCollected).Rows();
        for (const TAgeRow& period : FPeriods) {
            // The byte total saturates instead of overflowing.
            FTotalBytes = SaturatedAdd(FTotalBytes, period.Bytes);
            FTotalFiles += period.Files;
        }
        FFolderName = FolderTitleName(*aIndex, aFolder);
    }
    ensurePolished(); // the colours come from the style sheet
    UpdateTranslation();
    // UpdateTranslation has refilled the list by now, so row 0 exists whenever any period has
    // files.
    FList->SetCurrentRow(0);
}

// Show also calls this, so it is the one place that rebuilds the title, the chart, the list and
// the layout from FPeriods.
void TFileAgesView::UpdateTranslation()
{
    TranslateViewTop(FTop);
    FbtnBigAndOld->setText(Tr("Big and old"));
    FbtnBigAndOld->setAccessibleName(Tr("Big and old"));
    FbtnBigAndOld->setToolTip(Tr("The files not changed for two years, biggest first"));
    FChart->setAccessibleName(Tr("Chart of the file ages"));
    FList->setAccessibleName(Tr("File ages"));
    FtxtEmpty->setText(EmptyFolderText());
    SetTitle(FTop, Tr("File ages in %1").arg(FFolderName));
    FillChart();
    FillList();
    Arrange();
}

QString TFileAgesView::PeriodText(const TAgeRow& aPeriod) const
{
    QString year = QString::number(aPeriod.Year);
    if (aPeriod.Month != 0)
        return MonthName(aPeriod.Month, QLocale::LongFormat) + QLatin1Char(' ') + year;
    // The twelve months may begin inside this year: the row holds only the months before them.
    const int firstShown = FCurrentMonth - 11;
    if (aPeriod.Year != YearOfMonth(firstShown) || MonthOfYear(firstShown) == 1)
        return year;
    const int last = MonthOfYear(firstShown) - 1;
    const QString january = MonthName(1, QLocale::LongFormat);
    // The window starts in February, so the row holds January alone.
    if (last == 1)
        return january + QLatin1Char(' ') + year;
    return january + QStringLiteral(" \u2013 ") + MonthName(last, QLocale::LongFormat) + QLatin1Char(' ') + year;
}

QString TFileAgesView::ColumnLabel(const TAgeRow& aPeriod) const
{
    // Short month names or bare years label the chart columns.
    return aPeriod.Month != 0 ? MonthName(aPeriod.Month, QLocale::ShortFormat) : QString::number(aPeriod.Year);
}

void TFileAgesView::FillChart()
{
    std::vector<TChartPart> columns;
    // Walked backwards, so the chart's column order is the reverse of the list's.
    for (auto it = FPeriods.rbegin(); it != FPeriods.rend(); ++it) {
        TChartPart column;
        column.Value = static_cast<double>(it->Bytes);
        column.Colour = ColourOf(*it);
        column.Label = ColumnLabel(*it);
        column.ValueText = SizeText(it->Bytes);
        column.ToolTip = QStringLiteral("%1: %2, %3")
                             .arg(Capitalised(PeriodText(*it)), SizeText(it->Bytes),
                                  CountAndShareText(it->Files, ShareOf(it->Bytes, FTotalBytes)));
        columns.push_back(std::move(column));
    }
    FChart->SetParts(std::move(columns));
}

void TFileAgesView::FillList()
{
    FListRows.clear();
    std::vector<std::unique_ptr<TFolderListBoxItem>> rows;
    for (std::size_t i = 0; i < FPeriods.size(); ++i) {
        const TAgeRow& period = FPeriods[i];
        // Empty periods get no list row, although they still get a chart column.
        if (period.Files == 0)
            continue;
        auto row = std::make_unique<TFolderListBoxItem>();
        row->FIsFolder = true; // white text beside the coloured circle
        row->FSpaceUsed = period.Bytes;
        row->FColor = ColourOf(period).rgba();
        row->Text = Capitalised(PeriodText(period));
        row->Detail = SizeText(period.Bytes);
        // The count and the share go where a comparison puts a change: small and grey before the size.
        row->Change = CountAndShareText(period.Files, ShareOf(period.Bytes, FTotalBytes));
        rows.push_back(std::move(row));
        // Records which period this row shows, for ShowFilesOfRow.
        FListRows.push_back(i);
    }
    FList->SetItems(std::move(rows));
}

TFileFilterRules TFileAgesView::RulesOf(const TAgeRow& aPeriod) const
{
    TFileFilterRules rules;
    rules.RegularFilesOnly = true; // the totals count regular files alone
    if (aPeriod.Month != 0) {
        // Rules are half-open: ChangedFrom inclusive, ChangedBefore exclusive. The current month
        // gets no upper bound, so it takes everything changed since its start.
        const int month = aPeriod.Year * 12 + aPeriod.Month - 1;
        rules.ChangedFrom = LocalMonthStart(month);
        if (month < FCurrentMonth)
            rules.ChangedBefore = LocalMonthStart(month + 1);
        return rules;
    }
    rules.ChangedFrom = LocalMonthStart(aPeriod.Year * 12);
    // A year row ends at the next year's start or at the first shown month, whichever is earlier,
    // so it never overlaps a month row. For the May example, it runs from January to the start of
    // June.
    rules.ChangedBefore = LocalMonthStart(std::min((aPeriod.Year + 1) * 12, FCurrentMonth - 11));
    return rules;
}

void TFileAgesView::ShowFilesOf(const TAgeRow& aPeriod)
{
    // A period without files opens nothing.
    if (OnShowFiles && aPeriod.Files > 0)
        OnShowFiles(RulesOf(aPeriod), Tr("Changed in %1 in %2").arg(PeriodText(aPeriod), FFolderName));
}

void TFileAgesView::ShowFilesOfRow(int aRow)
{
    if (aRow >= 0 && static_cast<std::size_t>(aRow) < FListRows.size())
        ShowFilesOf(FPeriods[FListRows[static_cast<std::size_t>(aRow)]]);
}

void TFileAgesView::ShowFilesOfColumn(int aColumn)
{
    if (aColumn >= 0 && static_cast<std::size_t>(aColumn) < FPeriods.size())
        ShowFilesOf(FPeriods[FPeriods.size() - 1 - static_cast<std::size_t>(aColumn)]);
}

void TFileAgesView::ShowBigAndOld()
{
    if (!OnShowFiles)
        return;
    TFileFilterRules rules;
    // kOldDays is turned into seconds at 86400 per day.
    rules.OlderThan = TDayLimit{std::int64_t{kOldDays} * 86400, false};
    rules.RegularFilesOnly = true;
    OnShowFiles(rules, Tr("Not changed for two years in %1").arg(FFolderName));
}

void TFileAgesView::resizeEvent(QResizeEvent* aEvent)
{
    QWidget::resizeEvent(aEvent);
    results_frame::ReElide(FTop.txtTitle);
    Arrange();
}

void TFileAgesView::Arrange()
{
    // With no files, the empty text replaces the list, the button and the chart.
    const bool empty = FTotalFiles == 0;
    FtxtEmpty->setVisible(empty);
    FList->setVisible(!empty);
    FbtnBigAndOld->setVisible(!empty);
    const QMargins margins = layout()->contentsMargins();
    const int wide = width() - margins.left() - margins.right();
    FitViewTop(FTop, wide);
    const int high =
        height() - margins.top() - margins.bottom() - ViewTopHeight(FTop, layout()->spacing()) - layout()->spacing();
    // Files that are all empty have nothing to draw.
    FChart->setVisible(!empty && FTotalBytes > 0 && high >= kRoomForChart);
    // The height is set even while the chart is hidden, so it is right the moment it shows.
    FChart->setFixedHeight(std::clamp(high * 2 / 5, kLowestChart, kHighestChart));
}
