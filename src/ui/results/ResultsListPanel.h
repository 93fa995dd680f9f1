// SPDX-License-Identifier: GPL-3.0-or-later
// A list that takes the chart's place on the results screen: the rest of the folder on show (what
// the chart and the rows leave out), or the largest files of the whole scan. A title, two sort
// buttons (by name, by size) and a way back to the chart above rows like those of the folder list.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class TFolderListBox;
struct TFolderListBoxItem;

class TResultsListPanel : public QWidget {
    Q_OBJECT
public:
    // By name and folder a row whose text is a path below a folder ("photos/2024/a.jpg") sorts
    // by its last name and by the folders before it.
    enum class TSortBy { sbSize, sbName, sbFolder, sbDate };

    explicit TResultsListPanel(QWidget* aParent = nullptr);

    void SetTitle(const QString& aTitle);
    // Where "back" leads, as its caption says ("Chart" unless set; empty: the chart again).
    void SetBackText(const QString& aWhere);
    // What the panel says while it has no rows.
    void SetEmptyText(const QString& aText);
    QString Title() const;
    // The rows, put in the order the panel sorts by; the current row stays on the same item when
    // it is still there.
    void SetRows(std::vector<std::unique_ptr<TFolderListBoxItem>> aRows);
    // By size: biggest first; by name: A to Z, the way the user's language sorts. Asking again
    // for the order in force turns it around.
    void SortBy(TSortBy aSortBy);
    // Whether the rows can also be sorted by folder and by date (found files); the order falls
    // back to size when its key goes.
    void SetFolderAndDateKeys(bool aOn);
    // A row of controls between the title and the sort buttons (null: none); the panel shows it
    // only while SetOptionsShown(true), and when it is tall enough to keep two rows beside it.
    void SetOptions(QWidget* aOptions);
    void SetOptionsShown(bool aShown);
    TSortBy SortedBy() const { return FSortBy; }
    bool Descending() const { return FDescending; }
    void UpdateTranslation();

    TFolderListBox* List() const { return FList; }
    QPushButton* btnSortByName() const { return FbtnName; }
    QPushButton* btnSortBySize() const { return FbtnSize; }
    QPushButton* btnSortByFolder() const { return FbtnFolder; }
    QPushButton* btnSortByDate() const { return FbtnDate; }
    QPushButton* btnBack() const { return FbtnBack; }
    QLabel* txtEmpty() const { return FtxtEmpty; }

    std::function<void()> OnBack;

protected:
    void resizeEvent(QResizeEvent* aEvent) override;

private:
    void Sort();
    void UpdateSortButtons();
    void UpdateOptions();
    void FitBackButton();

    QLabel* FtxtTitle = nullptr;
    QLabel* FtxtEmpty = nullptr;
    QPushButton* FbtnName = nullptr;
    QPushButton* FbtnSize = nullptr;
    QPushButton* FbtnFolder = nullptr;
    QPushButton* FbtnDate = nullptr;
    QWidget* FOptions = nullptr;
    bool FOptionsWanted = false;
    QString FBackTo; // empty: the chart
    QPushButton* FbtnBack = nullptr;
    TFolderListBox* FList = nullptr;
    int FOptionsAt = 0; // where the options go in the column
    TSortBy FSortBy = TSortBy::sbSize;
    bool FDescending = true;
};
