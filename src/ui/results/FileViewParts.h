// SPDX-License-Identifier: GPL-3.0-or-later
// What the views of a folder's files by type and by age share: their top (a title, then the way
// back to the chart beside the view's own buttons), a list whose rows act on a click, Enter or
// Space, the empty state, and the texts of their rows.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;
class TFileIndex;
class TFolderListBox;

namespace file_views {

// The name a title gives aFolder of aIndex: its own name, or its whole key for a root ("/").
QString FolderTitleName(const TFileIndex& aIndex, std::size_t aFolder);
// A share of the folder's bytes: "45%", "0.4%", "<0.1%" for a sliver, "0%" for nothing.
QString ShareText(double aShare);
// "1 234 files · 45%": the files of a row and its share.
QString CountAndShareText(std::uint64_t aFiles, double aShare);
// aText with its first letter made a capital, for a text that begins a row ("mars 2025").
QString Capitalised(const QString& aText);

// The top of a view, built into aColumn: a title on a line of its own (cut to its width; the
// whole text is its tool tip), then a row with the button back to the chart, a stretch and the
// view's own buttons (added to Buttons by the view).
struct TViewTop {
    QLabel* txtTitle = nullptr;
    QPushButton* btnBack = nullptr;
    QHBoxLayout* Buttons = nullptr;
};
TViewTop BuildViewTop(QWidget* aView, QVBoxLayout* aColumn);
void TranslateViewTop(const TViewTop& aTop);
void SetTitle(const TViewTop& aTop, const QString& aTitle);
// Where the row of buttons is wider than aWidth, the way back shows its arrow alone (its tool tip
// and accessible name still say where it goes), so that the view's own buttons keep their words.
void FitViewTop(const TViewTop& aTop, int aWidth);
// The height the top takes above a view's content, spacing included.
int ViewTopHeight(const TViewTop& aTop, int aSpacing);

// A button of a view's top: reached with Tab, pressed with Space or Enter.
QPushButton* MakeViewButton(QWidget* aParent, const char* aObjectName);

// A list of rows that are neither dragged, selected nor collected: a click on a row, Enter or
// Space on the current one calls aAct with its index.
TFolderListBox* MakeActingList(QWidget* aParent, const char* aObjectName, std::function<void(int aRow)> aAct);

// The sentence a view shows in place of its chart and list when the folder holds no files.
QLabel* MakeEmptyText(QWidget* aParent);
QString EmptyFolderText();

} // namespace file_views
