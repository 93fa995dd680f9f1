// SPDX-License-Identifier: GPL-3.0-or-later
// The results screen: the search of the scan's files by name, size and age, and its list.

#include "engine/scan/FormatSize.h"
#include "engine/scan/Scanner.h"
#include "platform/LongPath.h"
#include "platform/PathUtil.h"
#include "platform/Platform.h"
#include "ui/kit/HistoryTexts.h"
#include "ui/kit/Tr.h"
#include "ui/kit/UiThread.h"
#include "ui/results/ResultsFrame.h"
#include "ui/results/ResultsFrameShared.h"
#include "ui/results/ResultsListPanel.h"
#include "ui/results/ResultsWidgets.h"
#include "ui/results/SearchBar.h"

#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include <ctime>
#include <new>

using namespace results_frame;

namespace {

// The rows a search lists at most: the biggest matches; the title counts them all.
constexpr std::size_t kMostFound = 2000;
// Each edit restarts the single-shot timer, so a search starts 150 ms after the last keystroke.
constexpr int kTypingPause = 150; // ms

QString CountText(std::uint64_t aCount) { return QString::fromStdString(FormatCount(aCount)); }

} // namespace

// Leaving the field stops a running search, clears the filters and brings the chart back if the
// search list is on show; Return searches at once and moves the keyboard to the first found row;
// Find works while focus is anywhere in the frame.
void TfrResultsFrame::BuildSearch()
{
    FedSearch = new TSearchField(FltNavigation);
    FedSearch->OnLeave = [this] {
        StopSearch();
        FltSearchOptions->ClearFilters();
        if (FListView == TListView::lvSearch)
            ShowChart();
        setFocus(Qt::OtherFocusReason);
    };
    FltSearchOptions = new TSearchOptions();
    FListPanel->SetOptions(FltSearchOptions);
    connect(FltSearchOptions->btnRegex(), &QPushButton::toggled, FedSearch,
            [this](bool aOn) { FedSearch->SetRegex(aOn); });
    FSearchTimer = new QTimer(this);
    FSearchTimer->setSingleShot(true);
    FSearchTimer->setInterval(kTypingPause);
    connect(FSearchTimer, &QTimer::timeout, this, [this] { SearchNow(); });
    // textEdited fires only for the user's edits, so text set in code starts no search.
    connect(FedSearch, &QLineEdit::textEdited, this, [this] { FSearchTimer->start(); });
    connect(FedSearch, &QLineEdit::returnPressed, this, [this] {
        SearchNow();
        FListPanel->List()->setFocus(Qt::OtherFocusReason);
        FListPanel->List()->SetCurrentRow(0);
    });
    FltSearchOptions->OnChanged = [this] { SearchNow(); };
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] { FocusSearch(); });
}

// Outside the search list this also starts a search, which switches the panel to it.
void TfrResultsFrame::FocusSearch()
{
    FedSearch->setFocus(Qt::ShortcutFocusReason);
    FedSearch->selectAll();
    if (FListView != TListView::lvSearch)
        SearchNow();
}

// Stops the timer so a pending search does not run twice, and counts the request in
// FSearchGeneration. Without a record of files in the scope, or with no text, size or age asked,
// the results are dropped and the panel shows its hint. A request while one runs only stops it and
// sets FSearchAgain; SearchDone starts the next.
void TfrResultsFrame::SearchNow()
{
    FSearchTimer->stop();
    if (FModel.CurrentPath().empty())
        return;
    ++FSearchGeneration;
    if (FListView != TListView::lvSearch) {
        // A search begun afresh: the filters of one left before do not linger unseen.
        FltSearchOptions->ClearFilters();
        FListView = TListView::lvSearch;
        LayoutBody();
    }
    const std::string below = FltSearchOptions->WholeScan() ? FModel.RootPath() : FModel.CurrentPath();
    const std::optional<TResultsModel::TRecordFolder> record = FModel.RecordFolder(below);
    const TSearchRequest request = FltSearchOptions->Request(FedSearch->text());
    const bool nothingAsked = request.Text.empty() && !request.Filter.LargerThan && !request.Filter.OlderThan;
    if (!record || nothingAsked) {
        FFound.reset();
        FillListPanel();
        return;
    }
    if (FSearchRunning) {
        // The running search ends within moments; this request follows it.
        FSearchAgain = true;
        StopSearch();
        return;
    }
    FSearchRunning = true;
    // Each run gets its own stop flag shared with the worker; the record and request are captured
    // by value.
    FSearchStop = std::make_shared<std::atomic<bool>>(false);
    RunOnWorkerThread(
        this,
        [record = *record, request, stop = FSearchStop] {
            try {
                return SearchFiles(*record.Index, record.Folder, request, std::time(nullptr), record.Weigh, kMostFound,
                                   stop.get());
            } catch (const std::bad_alloc&) {
                TSearchResult failed;
                failed.Error = "out of memory";
                return failed;
            }
        },
        [this, generation = FSearchGeneration, below](TSearchResult aResult) {
            FFoundBelow = below;
            SearchDone(generation, std::move(aResult));
        });
}

// Only raises the flag; the worker ends on its own and still reports through SearchDone.
void TfrResultsFrame::StopSearch()
{
    if (FSearchStop)
        FSearchStop->store(true, std::memory_order_relaxed);
}

// A stopped run with no follow-up shows nothing. If a request came meanwhile or the generation is
// old, a new search starts while the search list is on show: run 3 stopped by typing (which made
// generation 4) leads to SearchNow and run 5. Otherwise the result is kept and listed.
void TfrResultsFrame::SearchDone(std::uint64_t aGeneration, TSearchResult aResult)
{
    FSearchRunning = false;
    FSearchStop.reset();
    if (aResult.Stopped && !FSearchAgain) {
        // Stopped as the user left the search: nothing of it is shown.
        FFound.reset();
        return;
    }
    if (FSearchAgain || aGeneration != FSearchGeneration) {
        // The user went on typing: only the newest request's answer is shown.
        FSearchAgain = false;
        if (FListView == TListView::lvSearch)
            SearchNow();
        return;
    }
    FFound = std::move(aResult);
    if (FListView == TListView::lvSearch)
        FillListPanel();
}

// Chosen in order: no record of the scan's files, no result yet (a hint for plain or regex text),
// an error, then count and total size. With 3500 matches and 2000 rows kept, it ends the 2000
// biggest listed.
QString TfrResultsFrame::SearchTitle() const
{
    if (!FModel.RecordFolder(FModel.RootPath()))
        return Tr("This scan keeps no record of its files: scan the folder again to search it.");
    if (!FFound)
        return FltSearchOptions->btnRegex()->isChecked()
            ? Tr("Type a regular expression; it must match the whole name: .*report.* finds every name that "
                 "holds report.")
            : Tr("Type a name or a part of one; * and ? stand for any characters.");
    if (!FFound->Error.empty()) {
        // The engine says what is wrong with an expression in a sentence of its own.
        const QString why = QString::fromStdString(FFound->Error);
        return FltSearchOptions->btnRegex()->isChecked() ? why : Tr("The search failed: %1").arg(why);
    }
    const QString where = QString::fromStdString(LastPathComponent(RemoveLongPathPrefix(FFoundBelow)));
    if (FFound->Count == 0)
        return Tr("No file matches in %1").arg(where);
    QString title = (FFound->Count == 1 ? Tr("1 file matches in %1").arg(where)
                                        : Tr("%1 files match in %2").arg(CountText(FFound->Count), where)) +
        QStringLiteral(" \u00B7 ") + SizeText(FFound->Bytes);
    if (FFound->Hits.size() < FFound->Count)
        title += QStringLiteral(" \u00B7 ") + Tr("the %1 biggest listed").arg(CountText(FFound->Hits.size()));
    return title;
}

// Collected files are left out. The text drops as many characters as the scope's key has, then one
// leading delimiter: with scope /data, /data/a/x.txt reads a/x.txt.
std::vector<std::unique_ptr<TFolderListBoxItem>> TfrResultsFrame::FoundRows(const std::vector<TSizedPath>& aFiles,
                                                                            const std::string& aBelow) const
{
    std::vector<std::unique_ptr<TFolderListBoxItem>> rows;
    const std::string below = ComparableFolderKey(aBelow);
    for (const TSizedPath& file : aFiles) {
        if (FModel.IsCollectedOrBelow(file.Path))
            continue; // collected files leave the list; their space is in the collected total
        auto row = MakeResultRow(file.Path, file.Size, kFileColor, false);
        std::string shown = file.Path.size() > below.size() ? file.Path.substr(below.size()) : file.Path;
        if (!shown.empty() && shown.front() == kPathDelim)
            shown.erase(0, 1);
        row->Text = QString::fromStdString(shown);
        row->ElideMiddle = true;
        row->Modified = file.Modified;
        row->Change = FileDayText(file.Modified);
        rows.push_back(std::move(row));
    }
    return rows;
}

// The empty text repeats an error in full, or says every match is collected when matches exist but
// FoundRows left none.
void TfrResultsFrame::FillSearchList()
{
    FListPanel->SetTitle(SearchTitle());
    // What is wrong with the text typed is said where the files would be, whole, as well.
    const bool refused = FFound && !FFound->Error.empty();
    FListPanel->SetEmptyText(refused                           ? SearchTitle()
                                 : FFound && FFound->Count > 0 ? Tr("Every file found is collected.")
                                                               : QString());
    FListPanel->SetRows(FoundRows(FFound ? FFound->Hits : std::vector<TSizedPath>{}, FFoundBelow));
}
