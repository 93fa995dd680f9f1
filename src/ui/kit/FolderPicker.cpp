// SPDX-License-Identifier: GPL-3.0-or-later
// The folder picker: Qt's own dialog, the only one that lets the user pick several folders.
#include "ui/kit/FolderPicker.h"

#include "platform/FolderListing.h"
#include "ui/kit/AppDialog.h"
#include "ui/kit/PickerDialog.h"

#include <QAbstractItemView>
#include <QDir>

#include <string_view>
#include <utility>

namespace {

// Qt's dialog checks that the first chosen folder exists through its shown name, which fails for a
// name that is not UTF-8. Such a folder is accepted when its own bytes name a folder.
class TFolderDialog : public TPickerDialog {
public:
    using TPickerDialog::TPickerDialog;

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (!files.isEmpty() && files.first().contains(QChar::ReplacementCharacter)) {
            const std::optional<std::string> path = PickedFolderPath(files.first());
            if (path && ListFolder(*path, TListWhat::lwFolders, [](std::string_view, std::int64_t) {})) {
                // Past QFileDialog's own accept, which would ask about the typed name again.
                QDialog::accept(); // NOLINT(bugprone-parent-virtual-call)
                return;
            }
        }
        TPickerDialog::accept();
    }
};

} // namespace

bool SelectFolders(QWidget* aParent, const std::string& aTitle, const std::string& aInitialFolder,
                   std::vector<std::string>& aFolders, bool aMultiSelect, const TFolderPickerLabels& aLabels)
{
    aFolders.clear();
    if (!TPickerDialog::CanShow())
        return false;
    TFolderDialog dialog(aParent, QString::fromStdString(aTitle));
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Without a starting folder, start at home rather than wherever the program was launched from.
    dialog.setDirectory(aInitialFolder.empty() ? QDir::homePath() : PickerShown(aInitialFolder));
    const std::pair<QFileDialog::DialogLabel, const std::string*> labels[] = {
        {QFileDialog::LookIn, &aLabels.LookIn},
        {QFileDialog::FileName, &aLabels.FileName},
        {QFileDialog::Accept, &aLabels.Accept},
        {QFileDialog::Reject, &aLabels.Reject}};
    for (const auto& [label, text] : labels)
        if (!text->empty())
            dialog.setLabelText(label, QString::fromStdString(*text));
    if (aMultiSelect) {
        // The file views only: the sidebar is a list view too.
        for (const char* name : {"listView", "treeView"})
            if (auto* view = dialog.findChild<QAbstractItemView*>(QString::fromLatin1(name)))
                view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    if (!dialog.Run())
        return false;
    bool unresolved = false;
    for (const QString& file : dialog.selectedFiles()) {
        if (const std::optional<std::string> path = PickedFolderPath(file))
            aFolders.push_back(*path);
        else
            unresolved = true;
    }
    if (unresolved)
        TAppDialog::ShowMsgDialog(TMsgDlgType::mtWarning,
                                  "A chosen folder's name cannot be told apart from another name in the same "
                                  "folder. Please rename it and choose it again.",
                                  {"OK"}, 1, false);
    return !aFolders.empty();
}
