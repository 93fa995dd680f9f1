// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/results/FileTypesView.h"

#include "engine/scan/FileIndex.h"
#include "engine/scan/FormatSize.h"
#include "engine/scan/ScanProgressText.h"
#include "platform/MathUtil.h"
#include "ui/kit/Tr.h"
#include "ui/results/FileViewChart.h"
#include "ui/results/ResultsFrameShared.h"
#include "ui/results/ResultsWidgets.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QStringList>

#include <algorithm>
#include <utility>

using namespace file_views;
using results_frame::SizeText;

namespace {

// The same opaque ARGB form as CategoryColor gives, since both end up in a row's FColor; it marks
// the one row that sums every extension past kExtensionRows.
constexpr std::uint32_t kRestColor = 0xFF8A8F98; // the extensions beyond the list's own rows
// Arrange subtracts this and the layout's spacing from the width, and the ring may take only what
// is left.
constexpr int kListRoom = 340;                   // the list beside the ring keeps room for its names and figures
// A ring narrower than this turns into a bar above the list.
constexpr int kSmallestRing = 140;
constexpr int kLargestRing = 260;
// The height Arrange fixes for the stacked chart; BarBox draws at most 18 pixels of it, centred.
constexpr int kBarHigh = 22;
// A category row's tip lists at most this many extensions.
constexpr int kExtensionsInTip = 6;

QString CategoryText(TFileCategory aCategory) { return QString::fromStdString(CategoryName(aCategory)); }

QString ExtensionText(const std::string& aExtension)
{
    // Example: "jpg" gives ".jpg", and "" gives the translated "(no extension)".
    return aExtension.empty() ? Tr("(no extension)") : QLatin1Char('.') + QString::fromStdString(aExtension);
}

std::unique_ptr<TFolderListBoxItem> MakeRow(const QString& aText, std::int64_t aBytes, std::uint64_t aFiles,
                                            double aShare, std::uint32_t aColor)
{
    // Every list row, whether category, extension or rest, is built here, so they all show size,
    // count and share in the same places.
    auto row = std::make_unique<TFolderListBoxItem>();
    row->FSpaceUsed = aBytes;
    row->FColor = aColor;
    row->Text = aText;
    row->Detail = SizeText(aBytes);
    // The count and the share go where a comparison puts a change: small and grey before the size.
    row->Change = CountAndShareText(aFiles, aShare);
    return row;
}

} // namespace

// Builds the top bar with its two checkable switches, then the chart and list in FContent (whose
// direction Arrange changes), then the empty text. UpdateTranslation at the end fills every text
// and arranges the still-empty view.
TFileTypesView::TFileTypesView(QWidget* aParent) : QWidget(aParent)
{
    setObjectName(QStringLiteral("FileTypesView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 0, 8, 8);
    column->setSpacing(6);
    FTop = BuildViewTop(this, column);
    FbtnByCategory = MakeViewButton(this, "btnByCategory");
    FbtnByExtension = MakeViewButton(this, "btnByExtension");
    for (QPushButton* button : {FbtnByCategory, FbtnByExtension}) {
        button->setCheckable(true);
        FTop.Buttons->addWidget(button);
    }
    // The category list is the default, matching FByExtension's starting value.
    FbtnByCategory->setChecked(true);
    FContent = new QBoxLayout(QBoxLayout::LeftToRight);
    FContent->setSpacing(10);
    FChart = new TFileViewChart(TFileViewChart::TKind::ckShares, this);
    FList = MakeActingList(this, "TypesList", [this](int aRow) { ShowFilesOfRow(aRow); });
    FContent->addWidget(FChart);
    // The list stretches into the leftover room, while Arrange fixes the chart's width or height.
    FContent->addWidget(FList, 1);
    column->addLayout(FContent, 1);
    FtxtEmpty = MakeEmptyText(this);
    column->addWidget(FtxtEmpty, 1);

    connect(FTop.btnBack, &QPushButton::clicked, this, [this] {
        if (OnBack)
            OnBack();
    });
    connect(FbtnByCategory, &QPushButton::clicked, this, [this] { SetByExtension(false); });
    connect(FbtnByExtension, &QPushButton::clicked, this, [this] { SetByExtension(true); });
    // FillChart makes one part per category in FCategories' order, so a part's index is a
    // category's index; the bounds check skips an index that no longer matches.
    FChart->OnPartClick = [this](int aPart) {
        if (aPart >= 0 && static_cast<std::size_t>(aPart) < FCategories.size())
            ShowFilesOfCategory(FCategories[static_cast<std::size_t>(aPart)].Category);
    };
    UpdateTranslation();
}

// Resets every total first, so a null index or a folder out of range leaves an empty view:
// FTotalFiles stays 0 and Arrange shows only the empty text. UpdateTranslation then refills the
// title, chart and list and arranges them.
void TFileTypesView::Show(const std::shared_ptr<const TFileIndex>& aIndex, std::size_t aFolder, TWeigh aWeigh,
                          std::span<const TCollectedItem> aCollected)
{
    FCategories.clear();
    FExtensions.clear();
    FTotalBytes = 0;
    FTotalFiles = 0;
    FFolderName.clear();
    if (aIndex && aFolder < aIndex->FolderCount()) {
        const TTypeTotals totals = TypesLeftBelow(*aIndex, aFolder, aWeigh, aCollected);
        FCategories = totals.CategoryRows();
        FExtensions = totals.Rows();
        FTotalBytes = totals.TotalBytes();
        // The file count is the sum of the category rows' counts; the byte total comes from the
        // totals themselves.
        for (const TCategoryRow& row : FCategories)
            FTotalFiles += row.Files;
        FFolderName = FolderTitleName(*aIndex, aFolder);
    }
    UpdateTranslation();
    FList->SetCurrentRow(0);
}

// Both buttons are set even when nothing changes, because a click on a checkable button toggles
// it: clicking the already-checked one would otherwise leave neither checked. The early return
// then skips the rebuild.
void TFileTypesView::SetByExtension(bool aByExtension)
{
    FbtnByCategory->setChecked(!aByExtension);
    FbtnByExtension->setChecked(aByExtension);
    if (aByExtension == FByExtension)
        return;
    FByExtension = aByExtension;
    FillList();
    FList->SetCurrentRow(0);
}

// Show relies on this to rebuild the chart, list and arrangement, not only to set texts.
void TFileTypesView::UpdateTranslation()
{
    TranslateViewTop(FTop);
    FbtnByCategory->setText(Tr("By category"));
    FbtnByCategory->setAccessibleName(Tr("By category"));
    FbtnByExtension->setText(Tr("By extension"));
    FbtnByExtension->setAccessibleName(Tr("By extension"));
    FChart->setAccessibleName(Tr("Chart of the file types"));
    FtxtEmpty->setText(EmptyFolderText());
    SetTitle(FTop, Tr("File types in %1").arg(FFolderName));
    FillChart();
    FillList();
    Arrange();
}

void TFileTypesView::FillChart()
{
    std::vector<TChartPart> parts;
    for (const TCategoryRow& row : FCategories) {
        TChartPart part;
        part.Value = static_cast<double>(row.Bytes);
        part.Colour = QColor::fromRgba(CategoryColor(row.Category));
        part.ToolTip =
            QStringLiteral("%1: %2, %3")
                .arg(CategoryText(row.Category), SizeText(row.Bytes), CountAndShareText(row.Files, row.Share));
        parts.push_back(std::move(part));
    }
    FChart->SetParts(std::move(parts));
    FChart->SetCentre(SizeText(FTotalBytes), QString::fromStdString(FilesText(FTotalFiles)));
}

void TFileTypesView::FillList()
{
    if (FByExtension)
        FillExtensionRows();
    else
        FillCategoryRows();
    FList->setAccessibleName(FByExtension ? Tr("File extensions") : Tr("File types"));
}

void TFileTypesView::FillCategoryRows()
{
    std::vector<std::unique_ptr<TFolderListBoxItem>> rows;
    for (const TCategoryRow& category : FCategories) {
        auto row = MakeRow(CategoryText(category.Category), category.Bytes, category.Files, category.Share,
                           CategoryColor(category.Category));
        // The tip takes the first extensions of this category in FExtensions' order, up to
        // kExtensionsInTip; a category with none still gets a tip of its name and ": ".
        row->FIsFolder = true; // white text beside the coloured circle
        // The tip names the category's biggest extensions.
        QStringList biggest;
        for (const TTypeRow& type : FExtensions)
            if (CategoryOf(type.Extension) == category.Category && biggest.size() < kExtensionsInTip)
                biggest << ExtensionText(type.Extension);
        row->ToolTip = row->Text + QStringLiteral(": ") + biggest.join(QStringLiteral(", "));
        rows.push_back(std::move(row));
    }
    FList->SetItems(std::move(rows));
}

void TFileTypesView::FillExtensionRows()
{
    std::vector<std::unique_ptr<TFolderListBoxItem>> rows;
    // Example: 250 extensions give 200 rows of their own and one row of "50 other extensions".
    const std::size_t shown = std::min(FExtensions.size(), kExtensionRows);
    for (std::size_t i = 0; i < shown; ++i) {
        const TTypeRow& type = FExtensions[i];
        const TFileCategory category = CategoryOf(type.Extension);
        auto row = MakeRow(ExtensionText(type.Extension), type.Bytes, type.Files, type.Share, CategoryColor(category));
        row->ToolTip = CategoryText(category); // the row's text is drawn in the category's colour
        rows.push_back(std::move(row));
    }
    if (shown < FExtensions.size()) {
        TTypeRow rest;
        for (std::size_t i = shown; i < FExtensions.size(); ++i) {
            rest.Files += FExtensions[i].Files;
            // SaturatedAdd keeps the sum of many byte counts from overflowing the signed 64-bit
            // total.
            rest.Bytes = SaturatedAdd(rest.Bytes, FExtensions[i].Bytes);
            rest.Share += FExtensions[i].Share;
        }
        const QString text =
            Tr("%1 other extensions").arg(QString::fromStdString(FormatCount(FExtensions.size() - shown)));
        rows.push_back(MakeRow(text, rest.Bytes, rest.Files, rest.Share, kRestColor));
    }
    FList->SetItems(std::move(rows));
}

// A row index maps straight into FCategories or FExtensions, because the fill functions keep their
// order.
void TFileTypesView::ShowFilesOfRow(int aRow)
{
    if (aRow < 0)
        return;
    const auto row = static_cast<std::size_t>(aRow);
    if (!FByExtension) {
        if (row < FCategories.size())
            ShowFilesOfCategory(FCategories[row].Category);
        return;
    }
    // Any index at or past the rows shown one by one is the rest row, or beyond the list.
    if (row >= std::min(FExtensions.size(), kExtensionRows) || !OnShowFiles)
        return; // the row of the rest stands for too many extensions to ask for
    const std::string& extension = FExtensions[row].Extension;
    TFileFilterRules rules;
    rules.Types = {extension}; // "" picks the files without an extension, and nothing else
    const QString title = extension.empty() ? Tr("Files without an extension in %1").arg(FFolderName)
                                            : Tr(".%1 files in %2").arg(QString::fromStdString(extension), FFolderName);
    OnShowFiles(rules, title);
}

void TFileTypesView::ShowFilesOfCategory(TFileCategory aCategory)
{
    if (!OnShowFiles)
        return;
    TFileFilterRules rules;
    rules.Category = aCategory;
    OnShowFiles(rules, Tr("%1 in %2").arg(CategoryText(aCategory), FFolderName));
}

void TFileTypesView::resizeEvent(QResizeEvent* aEvent)
{
    QWidget::resizeEvent(aEvent);
    results_frame::ReElide(FTop.txtTitle);
    Arrange();
}

// Example: a content width of 600 with spacing 10 and a height of 400 gives side = min(400, 250,
// 260) = 250, so the ring is 250 wide beside the list. At a width of 450, side is 100, below 140,
// so the bar goes above the list.
void TFileTypesView::Arrange()
{
    const bool empty = FTotalFiles == 0;
    FtxtEmpty->setVisible(empty);
    FList->setVisible(!empty);
    FbtnByCategory->setVisible(!empty);
    FbtnByExtension->setVisible(!empty);
    // Files that are all empty have no shares to draw.
    FChart->setVisible(!empty && FTotalBytes > 0);
    const QMargins margins = layout()->contentsMargins();
    const int wide = width() - margins.left() - margins.right();
    FitViewTop(FTop, wide);
    const int high = height() - margins.top() - margins.bottom() - ViewTopHeight(FTop, layout()->spacing());
    const int side = std::min({high, wide - kListRoom - FContent->spacing(), kLargestRing});
    if (side >= kSmallestRing) {
        FContent->setDirection(QBoxLayout::LeftToRight);
        // Releases the fixed height left by the stacked branch; setFixedHeight pinned both the
        // minimum and the maximum.
        FChart->setMinimumHeight(0);
        FChart->setMaximumHeight(QWIDGETSIZE_MAX);
        FChart->setFixedWidth(side);
    } else {
        FContent->setDirection(QBoxLayout::TopToBottom);
        // Releases the fixed width left by the side-by-side branch, for the same reason.
        FChart->setMinimumWidth(0);
        FChart->setMaximumWidth(QWIDGETSIZE_MAX);
        FChart->setFixedHeight(kBarHigh);
    }
}
