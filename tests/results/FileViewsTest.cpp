// SPDX-License-Identifier: GPL-3.0-or-later
// The views of a folder's files by type and by age, offscreen on a generated tree (known
// extensions, times set to the second at the edges of local months, before 1970 and in the
// future, a sparse file, a file with two names, links and a pipe): their rows against the
// engine's totals and against the tree on disk, by length and by space on the drive; the rules a
// click hands on, which must find exactly the files of the row; the empty folder; the keyboard
// and screen readers; the room they get in the chart's place.
#include "app/UiTestMain.h"
#include "engine/core/TranslationSupport.h"
#include "engine/files/FileCategory.h"
#include "engine/files/IndexQueries.h"
#include "engine/files/LocalMonths.h"
#include "support/ScanIndex.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"
#include "ui/kit/Tr.h"
#include "ui/results/FileAgesView.h"
#include "ui/results/FileTypesView.h"
#include "ui/results/FileViewChart.h"
#include "ui/results/FileViewParts.h"
#include "ui/results/ResultsWidgets.h"

#include <QAccessible>
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::int64_t kDay = 86'400;
constexpr std::int64_t kMiB = 1024 * 1024;

// One regular file of the tree as the disk has it.
struct TDiskFile {
    std::string Path;
    std::string Extension; // lower case; "" for none
    std::int64_t Length = 0;
    std::int64_t Space = 0; // allocated; a file with several names takes it at one of them
    std::int64_t Modified = 0;
};

// What a row stands for: its files, their weight and their paths.
struct TFiles {
    std::uint64_t Count = 0;
    std::int64_t Bytes = 0;
    std::set<std::string> Paths;
    bool operator==(const TFiles&) const = default;
};

std::string ExtensionOfName(const std::string& aName)
{
    const std::size_t dot = aName.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == aName.size())
        return {};
    std::string extension = aName.substr(dot + 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

// Every regular file below aRoot, links not followed.
std::vector<TDiskFile> FilesOnDisk(const std::string& aRoot)
{
    std::vector<TDiskFile> files;
    std::set<std::pair<dev_t, ino_t>> seen;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(aRoot)) {
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const bool first = seen.insert({st.st_dev, st.st_ino}).second;
        files.push_back({entry.path().string(), ExtensionOfName(entry.path().filename().string()), st.st_size,
                         first ? static_cast<std::int64_t>(st.st_blocks) * 512 : 0, st.st_mtim.tv_sec});
    }
    return files;
}

// The files on disk grouped by aKey.
template <typename TKey>
std::map<TKey, TFiles> Grouped(const std::vector<TDiskFile>& aFiles, TWeigh aWeigh,
                               const std::function<TKey(const TDiskFile&)>& aKey)
{
    std::map<TKey, TFiles> groups;
    for (const TDiskFile& file : aFiles) {
        TFiles& group = groups[aKey(file)];
        ++group.Count;
        group.Bytes += aWeigh == TWeigh::wLength ? file.Length : file.Space;
        group.Paths.insert(file.Path);
    }
    return groups;
}

// What a query with aRules finds below aFolder.
TFiles Found(const TFileIndex& aIndex, std::size_t aFolder, const TFileFilterRules& aRules, std::int64_t aNow,
             TWeigh aWeigh)
{
    TFindTally tally;
    TFiles found;
    for (const TSizedPath& file : FindFiles(aIndex, aFolder, nullptr, TFileFilter(aRules, aNow),
                                            std::numeric_limits<std::size_t>::max(), aWeigh, &tally))
        found.Paths.insert(file.Path);
    found.Count = tally.Count;
    found.Bytes = tally.Bytes;
    return found;
}

// How many files and bytes, without the paths.
TFiles Tally(const TFiles& aFiles) { return {aFiles.Count, aFiles.Bytes, {}}; }

// The last request of a view for a list of files.
struct TAsked {
    std::optional<TFileFilterRules> Rules;
    QString Title;
    int Times = 0;
    std::function<void(const TFileFilterRules&, const QString&)> Catch()
    {
        return [this](const TFileFilterRules& aRules, const QString& aTitle) {
            Rules = aRules;
            Title = aTitle;
            ++Times;
        };
    }
};

// The local month number (LocalMonths.h) of a time, as Qt's calendar gives it.
int QtMonthOf(std::int64_t aTime)
{
    const QDate date = QDateTime::fromSecsSinceEpoch(aTime).date();
    return date.year() * 12 + date.month() - 1;
}

// Everything on show in aView lies inside it, and no button is squeezed below its least size.
void CheckRoom(QWidget* aView)
{
    for (QWidget* child : aView->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(aView) || child->parentWidget() != aView)
            continue;
        QVERIFY2(aView->rect().contains(child->geometry()), qPrintable(child->objectName()));
        if (auto* button = qobject_cast<QPushButton*>(child)) {
            QVERIFY2(button->width() >= button->minimumSizeHint().width(), qPrintable(button->text()));
        }
    }
}

} // namespace

class TFileViewsTest : public QObject {
    Q_OBJECT

private:
    // Month edges that differ from UTC's, with summer time.
    testsupport::TScopedEnv FZone{"TZ", std::string("Europe/Berlin")};
    std::unique_ptr<testsupport::TTempFolder> FTemp;
    std::string FRoot;
    std::int64_t FNow = 0;
    int FCurrentMonth = 0;
    std::shared_ptr<const TFileIndex> FIndex;
    std::vector<TDiskFile> FDisk;

    std::size_t Folder(const std::string& aBelow) const { return *FIndex->FindFolder(FRoot + "/" + aBelow); }

    // A file of aBytes, written (so that it takes space on the drive) or sparse, changed at aModified.
    static void Put(const std::string& aPath, std::int64_t aBytes, std::int64_t aModified, bool aWritten = true)
    {
        testsupport::WriteFile(aPath, aWritten ? std::string(static_cast<std::size_t>(aBytes), 'x') : std::string());
        std::filesystem::resize_file(aPath, static_cast<std::uintmax_t>(aBytes));
        const timespec changed{static_cast<time_t>(aModified), 0};
        const timespec times[2] = {changed, changed};
        QCOMPARE(::utimensat(AT_FDCWD, aPath.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }

private slots:
    void initTestCase()
    {
        ::tzset();
        FTemp = std::make_unique<testsupport::TTempFolder>("quarvel-views");
        FRoot = *FTemp / "t";
        FNow = QDateTime::currentSecsSinceEpoch();
        FCurrentMonth = LocalMonthOf(FNow);
        const std::int64_t thisMonth = LocalMonthStart(FCurrentMonth);
        const std::int64_t oldestShown = LocalMonthStart(FCurrentMonth - 11);
        Put(FRoot + "/Photos/a.jpg", 30'000, thisMonth);           // the month's first second
        Put(FRoot + "/Photos/b.JPG", 50'000, thisMonth - 1);       // the last month's last
        Put(FRoot + "/Photos/raw/c.png", 70'000, oldestShown);     // the oldest month shown
        Put(FRoot + "/docs/notes.txt", 13'000, oldestShown - 1);   // a year before the months
        Put(FRoot + "/docs/report.pdf", 110'000, 1'560'600'000);   // 2019
        Put(FRoot + "/docs/README", 9'000, 1'577'833'200);         // 2020-01-01 00:00 in Berlin
        Put(FRoot + "/docs/.bashrc", 2'000, -400 * kDay);          // 1968
        Put(FRoot + "/misc/data.xyz", 6'000, FNow + 400 * kDay);   // from the future
        Put(FRoot + "/misc/movie.MKV", 20'000, FNow - 800 * kDay); // older than two years
        Put(FRoot + "/misc/disk.iso", 50 * kMiB, LocalMonthStart(FCurrentMonth - 3) + 5, false); // sparse
        Put(FRoot + "/zero/nothing.txt", 0, FNow);                                               // an empty file alone
        QCOMPARE(::link((FRoot + "/docs/report.pdf").c_str(), (FRoot + "/misc/report-copy.pdf").c_str()), 0);
        QCOMPARE(::symlink("a.jpg", (FRoot + "/Photos/shortcut.jpg").c_str()), 0);
        QCOMPARE(::mkfifo((FRoot + "/misc/queue").c_str(), 0600), 0);
        std::filesystem::create_directories(FRoot + "/empty/sub");
        std::filesystem::create_directories(FRoot + "/decoy");
        QCOMPARE(::symlink("../decoy", (FRoot + "/empty/link").c_str()), 0);
        FIndex = testsupport::IndexOfScan(FRoot);
        QVERIFY(FIndex);
        FDisk = FilesOnDisk(FRoot);
        QCOMPARE(FDisk.size(), std::size_t{12});
        QVERIFY(QtMonthOf(thisMonth) == FCurrentMonth && QtMonthOf(thisMonth - 1) == FCurrentMonth - 1);
    }

    // Every category and extension row: the engine's totals, the tree on disk, and the files its
    // rules find, by length and by space on the drive.
    void typesRowsAreTheTreesFilesAndTheirRulesFindThem()
    {
        for (const TWeigh weigh : {TWeigh::wLength, TWeigh::wDiskUsage}) {
            TFileTypesView view;
            TAsked asked;
            view.OnShowFiles = asked.Catch();
            view.Show(FIndex, 0, weigh);
            const TTypeTotals totals = TypesBelow(*FIndex, 0, weigh);
            const auto byCategory = Grouped<TFileCategory>(
                FDisk, weigh, [](const TDiskFile& aFile) { return CategoryOf(aFile.Extension); });
            const std::vector<TCategoryRow> categories = totals.CategoryRows();
            QCOMPARE(static_cast<std::size_t>(view.List()->Count()), byCategory.size());
            QCOMPARE(categories.size(), byCategory.size());
            for (int i = 0; i < view.List()->Count(); ++i) {
                const TCategoryRow& row = categories[static_cast<std::size_t>(i)];
                const TFolderListBoxItem& item = view.List()->Item(i);
                QCOMPARE(item.Text, QString::fromStdString(CategoryName(row.Category)));
                QCOMPARE(item.FColor, CategoryColor(row.Category));
                QCOMPARE(item.Change, file_views::CountAndShareText(row.Files, row.Share));
                const TFiles& onDisk = byCategory.at(row.Category);
                QCOMPARE(item.FSpaceUsed, row.Bytes);
                QCOMPARE((TFiles{row.Files, row.Bytes, {}}), Tally(onDisk));
                view.ShowFilesOfRow(i);
                QVERIFY(asked.Rules && asked.Rules->Category == row.Category);
                QCOMPARE(Found(*FIndex, 0, *asked.Rules, FNow, weigh), onDisk);
            }

            view.SetByExtension(true);
            QVERIFY(view.btnByExtension()->isChecked() && !view.btnByCategory()->isChecked());
            const auto byExtension =
                Grouped<std::string>(FDisk, weigh, [](const TDiskFile& aFile) { return aFile.Extension; });
            const std::vector<TTypeRow> extensions = totals.Rows();
            QCOMPARE(static_cast<std::size_t>(view.List()->Count()), byExtension.size());
            for (int i = 0; i < view.List()->Count(); ++i) {
                const TTypeRow& row = extensions[static_cast<std::size_t>(i)];
                const TFolderListBoxItem& item = view.List()->Item(i);
                QCOMPARE(item.Text,
                         row.Extension.empty() ? Tr("(no extension)")
                                               : QStringLiteral(".") + QString::fromStdString(row.Extension));
                QCOMPARE(item.FColor, CategoryColor(CategoryOf(row.Extension)));
                const TFiles& onDisk = byExtension.at(row.Extension);
                QCOMPARE(item.FSpaceUsed, row.Bytes);
                QCOMPARE((TFiles{row.Files, row.Bytes, {}}), Tally(onDisk));
                view.ShowFilesOfRow(i);
                QVERIFY(asked.Rules && asked.Rules->Types == std::vector<std::string>{row.Extension});
                QCOMPARE(Found(*FIndex, 0, *asked.Rules, FNow, weigh), onDisk);
            }
        }
    }

    // Every period: the twelve months (empty ones as columns only), the years before them, the
    // file from the future in the current month; the rules of a row and of its column find the
    // same files, and "Big and old" those not changed for two years.
    void agesRowsAreTheTreesFilesAndTheirRulesFindThem()
    {
        const int firstShown = FCurrentMonth - 11;
        const auto periodOf = [&](const TDiskFile& aFile) {
            const int month = std::min(QtMonthOf(aFile.Modified), FCurrentMonth);
            return month >= firstShown ? std::pair(YearOfMonth(month), MonthOfYear(month))
                                       : std::pair(YearOfMonth(month), 0);
        };
        for (const TWeigh weigh : {TWeigh::wLength, TWeigh::wDiskUsage}) {
            TFileAgesView view;
            TAsked asked;
            view.OnShowFiles = asked.Catch();
            view.Show(FIndex, 0, weigh, FNow);
            const auto byPeriod = Grouped<std::pair<int, int>>(FDisk, weigh, periodOf);
            const std::vector<TAgeRow> periods = AgesBelow(*FIndex, 0, FNow, weigh).Rows();
            double total = 0;
            for (const TAgeRow& period : periods)
                total += static_cast<double>(period.Bytes);
            std::vector<TAgeRow> listed;
            std::copy_if(periods.begin(), periods.end(), std::back_inserter(listed),
                         [](const TAgeRow& aRow) { return aRow.Files > 0; });
            QCOMPARE(listed.size(), byPeriod.size());
            QCOMPARE(static_cast<std::size_t>(view.List()->Count()), listed.size());
            std::map<std::pair<int, int>, TFileFilterRules> rulesOfRows;
            for (int i = 0; i < view.List()->Count(); ++i) {
                const TAgeRow& row = listed[static_cast<std::size_t>(i)];
                const TFiles& onDisk = byPeriod.at({row.Year, row.Month});
                QCOMPARE(view.List()->Item(i).FSpaceUsed, row.Bytes);
                QCOMPARE(view.List()->Item(i).Change,
                         file_views::CountAndShareText(row.Files, static_cast<double>(row.Bytes) / total));
                QCOMPARE((TFiles{row.Files, row.Bytes, {}}), Tally(onDisk));
                view.ShowFilesOfRow(i);
                QVERIFY(asked.Rules && asked.Rules->RegularFilesOnly);
                QCOMPARE(Found(*FIndex, 0, *asked.Rules, FNow, weigh), onDisk);
                rulesOfRows[{row.Year, row.Month}] = *asked.Rules;
            }
            // Columns: every period, the oldest at the left; a click asks what its row asks.
            const std::vector<TChartPart>& columns = view.Chart()->Parts();
            QCOMPARE(columns.size(), periods.size());
            for (std::size_t c = 0; c < columns.size(); ++c) {
                const TAgeRow& period = periods[periods.size() - 1 - c];
                QCOMPARE(columns[c].Value, static_cast<double>(period.Bytes));
                const int before = asked.Times;
                view.ShowFilesOfColumn(static_cast<int>(c));
                if (period.Files == 0) {
                    QCOMPARE(asked.Times, before); // nothing to list
                    continue;
                }
                QCOMPARE(asked.Rules->ChangedFrom, (rulesOfRows[{period.Year, period.Month}].ChangedFrom));
                QCOMPARE(asked.Rules->ChangedBefore, (rulesOfRows[{period.Year, period.Month}].ChangedBefore));
            }
            view.ShowBigAndOld();
            std::set<std::string> old;
            for (const TDiskFile& file : FDisk)
                if (file.Modified < FNow - TFileAgesView::kOldDays * kDay)
                    old.insert(file.Path);
            QCOMPARE(Found(*FIndex, 0, *asked.Rules, FNow, weigh).Paths, old);
        }
    }

    // Below the start, and the titles that name what the list will hold.
    void rulesAndTitlesOfAFolderBelowTheStart()
    {
        TAsked asked;
        TFileTypesView types;
        types.OnShowFiles = asked.Catch();
        types.Show(FIndex, Folder("docs"), TWeigh::wDiskUsage);
        QCOMPARE(types.txtTitle()->toolTip(), QStringLiteral("File types in docs"));
        types.ShowFilesOfCategory(TFileCategory::fcDocuments);
        QCOMPARE(asked.Title, QStringLiteral("Documents in docs"));
        types.SetByExtension(true);
        const std::vector<TTypeRow> extensions = TypesBelow(*FIndex, Folder("docs"), TWeigh::wDiskUsage).Rows();
        QCOMPARE(static_cast<std::size_t>(types.List()->Count()), extensions.size());
        for (int i = 0; i < types.List()->Count(); ++i) {
            const TTypeRow& row = extensions[static_cast<std::size_t>(i)];
            types.ShowFilesOfRow(i);
            const TFiles found = Found(*FIndex, Folder("docs"), *asked.Rules, FNow, TWeigh::wDiskUsage);
            QCOMPARE(found.Count, row.Files);
            QCOMPARE(found.Bytes, row.Bytes);
            if (row.Extension.empty()) {
                QCOMPARE(asked.Title, QStringLiteral("Files without an extension in docs"));
                QCOMPARE(found.Paths, (std::set<std::string>{FRoot + "/docs/.bashrc", FRoot + "/docs/README"}));
            }
        }
        types.Show(FIndex, Folder("misc"), TWeigh::wLength);
        types.ShowFilesOfRow(0); // the sparse file at its full length
        QCOMPARE(asked.Title, QStringLiteral(".iso files in misc"));

        TFileAgesView ages;
        ages.OnShowFiles = asked.Catch();
        ages.Show(FIndex, Folder("Photos"), TWeigh::wLength, FNow);
        ages.ShowFilesOfRow(0); // a.jpg, this month
        const QString month = QLocale(QStringLiteral("en")).standaloneMonthName(MonthOfYear(FCurrentMonth));
        QCOMPARE(asked.Title, QStringLiteral("Changed in %1 %2 in Photos").arg(month).arg(YearOfMonth(FCurrentMonth)));
        QVERIFY(!asked.Rules->ChangedBefore); // later times count in this month
        ages.ShowBigAndOld();
        QCOMPARE(asked.Title, QStringLiteral("Not changed for two years in Photos"));
        QCOMPARE(asked.Rules->OlderThan->Seconds, 730 * kDay);
    }

    // More extensions than the list shows one by one: the smallest share a row that asks nothing.
    void extensionsBeyondTheListShareOneRow()
    {
        testsupport::TTempFolder temp("quarvel-views-many");
        for (int i = 0; i < 205; ++i)
            Put(temp / QStringLiteral("f.e%1").arg(i, 3, 10, QLatin1Char('0')).toStdString(), i + 1, FNow, false);
        const std::shared_ptr<const TFileIndex> index = testsupport::IndexOfScan(temp.Path());
        QVERIFY(index);
        TFileTypesView view;
        TAsked asked;
        view.OnShowFiles = asked.Catch();
        view.Show(index, 0, TWeigh::wLength);
        view.SetByExtension(true);
        QCOMPARE(view.List()->Count(), 201);
        const TFolderListBoxItem& rest = view.List()->Item(200);
        QCOMPARE(rest.Text, QStringLiteral("5 other extensions"));
        QCOMPARE(rest.FSpaceUsed, std::int64_t{1 + 2 + 3 + 4 + 5});
        view.ShowFilesOfRow(200);
        QCOMPARE(asked.Times, 0);
        view.ShowFilesOfRow(199);
        QCOMPARE(asked.Rules->Types, std::vector<std::string>{"e005"});
    }

    // No files below the folder: a sentence, no chart, no rows; only empty files: rows, no chart.
    void anEmptyFolderSaysSo()
    {
        TAsked asked;
        TFileTypesView types;
        TFileAgesView ages;
        types.OnShowFiles = ages.OnShowFiles = asked.Catch();
        for (QWidget* view : {static_cast<QWidget*>(&types), static_cast<QWidget*>(&ages)})
            view->resize(450, 330);
        types.Show(FIndex, Folder("empty"), TWeigh::wLength);
        ages.Show(FIndex, Folder("empty"), TWeigh::wLength, FNow);
        for (QWidget* view : {static_cast<QWidget*>(&types), static_cast<QWidget*>(&ages)}) {
            auto* empty = view->findChild<QLabel*>(QStringLiteral("txtEmpty"));
            QVERIFY(empty->isVisibleTo(view));
            QCOMPARE(empty->text(), QStringLiteral("There are no files in this folder."));
            QVERIFY(!view->findChild<TFileViewChart*>()->isVisibleTo(view));
            QVERIFY(!view->findChild<TFolderListBox*>()->isVisibleTo(view));
        }
        types.ShowFilesOfRow(0);
        ages.ShowFilesOfRow(0);
        QCOMPARE(asked.Times, 0);

        types.Show(FIndex, Folder("zero"), TWeigh::wLength);
        QCOMPARE(types.List()->Count(), 1);
        QVERIFY(types.List()->isVisibleTo(&types) && !types.Chart()->isVisibleTo(&types));
    }

    // Clicks on rows and on the chart, Tab through the controls, arrows, Enter and Space.
    void mouseAndKeyboardReachEveryRow()
    {
        TFileTypesView types;
        TAsked asked;
        int backs = 0;
        types.OnShowFiles = asked.Catch();
        types.OnBack = [&] { ++backs; };
        types.Show(FIndex, Folder("docs"), TWeigh::wLength); // two categories, neither of them a sliver
        types.resize(450, 330);
        types.show();
        QApplication::setActiveWindow(&types);
        QVERIFY(QTest::qWaitForWindowActive(&types));
        const std::vector<TCategoryRow> categories =
            TypesBelow(*FIndex, Folder("docs"), TWeigh::wLength).CategoryRows();
        QCOMPARE(categories.size(), std::size_t{2});
        for (int i = 0; i < static_cast<int>(categories.size()); ++i) {
            QTest::mouseClick(types.Chart(), Qt::LeftButton, {}, types.Chart()->PointIn(i).toPoint());
            QCOMPARE(asked.Rules->Category, categories[static_cast<std::size_t>(i)].Category);
            QTest::mouseClick(types.List()->viewport(), Qt::LeftButton, {}, types.List()->RowRect(i).center());
            QCOMPARE(asked.Rules->Category, categories[static_cast<std::size_t>(i)].Category);
        }

        types.btnBack()->setFocus();
        const std::vector<QWidget*> order = {types.btnByCategory(), types.btnByExtension(), types.List(),
                                             types.btnBack()};
        for (QWidget* next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        QTest::keyClick(types.btnBack(), Qt::Key_Return);
        QCOMPARE(backs, 1);
        types.List()->setFocus();
        types.List()->SetCurrentRow(0);
        QTest::keyClick(types.List(), Qt::Key_Down);
        QCOMPARE(types.List()->CurrentRow(), 1);
        asked = {};
        QTest::keyClick(types.List(), Qt::Key_Return);
        QCOMPARE(asked.Rules->Category, categories[1].Category);
        QTest::keyClick(types.List(), Qt::Key_Space);
        QCOMPARE(asked.Times, 2);
        QTest::keyClick(types.btnByExtension(), Qt::Key_Space);
        QVERIFY(types.ByExtension());
        QTest::keyClick(types.btnByCategory(), Qt::Key_Return);
        QVERIFY(!types.ByExtension());

        TFileAgesView ages;
        ages.OnShowFiles = asked.Catch();
        ages.Show(FIndex, 0, TWeigh::wLength, FNow);
        ages.resize(450, 330);
        ages.show();
        QApplication::setActiveWindow(&ages);
        QVERIFY(QTest::qWaitForWindowActive(&ages));
        ages.btnBack()->setFocus();
        QTest::keyClick(ages.btnBack(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), ages.btnBigAndOld());
        QTest::keyClick(ages.btnBigAndOld(), Qt::Key_Return);
        QVERIFY(asked.Rules->OlderThan);
        QTest::keyClick(ages.btnBigAndOld(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), ages.List());
        const int newest = static_cast<int>(ages.Chart()->Parts().size()) - 1; // this month, a.jpg
        QTest::mouseClick(ages.Chart(), Qt::LeftButton, {}, ages.Chart()->PointIn(newest).toPoint());
        QCOMPARE(asked.Rules->ChangedFrom, LocalMonthStart(FCurrentMonth));
    }

    // Every control and list has a name for screen readers; rows read with their figures.
    void screenReadersHearEveryControl()
    {
        TFileTypesView types;
        TFileAgesView ages;
        types.Show(FIndex, 0, TWeigh::wLength);
        ages.Show(FIndex, 0, TWeigh::wLength, FNow);
        for (QWidget* view : {static_cast<QWidget*>(&types), static_cast<QWidget*>(&ages)}) {
            for (QWidget* control : view->findChildren<QWidget*>())
                if (qobject_cast<QPushButton*>(control) || qobject_cast<TFolderListBox*>(control) ||
                    qobject_cast<TFileViewChart*>(control))
                    QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
            auto* list = view->findChild<TFolderListBox*>();
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(list);
            QCOMPARE(face->childCount(), list->Count());
            QVERIFY(face->child(0)->text(QAccessible::Name).contains(QStringLiteral(" \u00B7 ")));
        }
        QVERIFY(types.btnBack()->accessibleName() == QStringLiteral("Back to the chart"));
    }

    // The chart's place at the design size, in a small window and where it is all there is; in
    // the languages with the longest words: nothing leaves the view, no button is squeezed, the
    // list keeps two rows at least; the ring stands beside the list only where both have room.
    void theViewsFitTheChartsPlace_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("language");
        for (const char* language : {"en", "de", "ru"}) {
            QTest::addRow("design %s", language) << QSize(450, 330) << QString::fromLatin1(language);
            QTest::addRow("small %s", language) << QSize(300, 200) << QString::fromLatin1(language);
            QTest::addRow("wide %s", language) << QSize(790, 520) << QString::fromLatin1(language);
        }
    }
    void theViewsFitTheChartsPlace()
    {
        QFETCH(QSize, size);
        QFETCH(QString, language);
        LanguageController().SetLanguagesPath(QUARVEL_SOURCE_DIR "/resources/Languages");
        LanguageController().SetCurrentLanguage(language.toStdString());
        TFileTypesView types;
        TFileAgesView ages;
        types.Show(FIndex, 0, TWeigh::wLength);
        ages.Show(FIndex, 0, TWeigh::wLength, FNow);
        for (QWidget* view : {static_cast<QWidget*>(&types), static_cast<QWidget*>(&ages)}) {
            view->resize(size);
            view->show();
            QVERIFY(QTest::qWaitForWindowExposed(view));
            CheckRoom(view);
            QVERIFY(view->findChild<TFolderListBox*>()->height() >= 2 * TFolderListBox::kRowPitch);
        }
        const QRect ring = types.Chart()->geometry();
        const QRect list = types.List()->geometry();
        if (size.width() >= 790) {
            QVERIFY(types.Chart()->DrawsRing());
            QVERIFY(ring.right() < list.left());
        } else {
            QVERIFY(!types.Chart()->DrawsRing());
            QVERIFY(ring.bottom() < list.top());
        }
        QCOMPARE(types.btnByCategory()->text(), Tr("By category"));
        QCOMPARE(types.List()->Item(0).Text, QString::fromStdString(CategoryName(TFileCategory::fcArchives)));
        const QString month = QLocale(language).standaloneMonthName(MonthOfYear(FCurrentMonth));
        QCOMPARE(ages.List()->Item(0).Text,
                 file_views::Capitalised(month + QStringLiteral(" ") + QString::number(YearOfMonth(FCurrentMonth))));
        LanguageController().SetCurrentLanguage("en");
    }
};

QUARVEL_UI_TEST_MAIN(TFileViewsTest)
#include "FileViewsTest.moc"
