// SPDX-License-Identifier: GPL-3.0-or-later
// The folder picker of the default folders screen: Qt's own folder dialog (one folder) in the
// program's dark look, with an added choice of what happens to the folder's current contents.
#pragma once

#include "ui/kit/PickerDialog.h"

#include <string>

class QComboBox;
class QLabel;

// Contents options, the numbers of the drop-down's items.
inline constexpr int kfoKeepContents = 1;
inline constexpr int kfoMoveContents = 2;

class TKnownFolderPicker : public TPickerDialog {
    Q_OBJECT
public:
    // aSelectedOption: the item preselected; anything but kfoMoveContents selects "keep".
    TKnownFolderPicker(QWidget* aParent, const std::string& aDisplayName, int aSelectedOption = kfoKeepContents);

    QLabel* ContentsLabel() const { return FContentsLabel; }
    QComboBox* ContentsBox() const { return FContentsBox; }
    int SelectedOption() const;
    // The chosen folder's path as bytes, or "" if none.
    std::string SelectedFolder() const;

private:
    QLabel* FContentsLabel;
    QComboBox* FContentsBox;
};

// Shows the picker modally, its contents choice on "keep" whatever aOption holds. True with aFolder
// and aOption set when the user confirms a folder; false, with both unchanged, when the user cancels.
bool PickKnownFolderLocation(QWidget* aOwner, const std::string& aDisplayName, int& aOption, std::string& aFolder);
