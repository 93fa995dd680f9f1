// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/ScanFilePicker.h"

#include "platform/PathUtil.h"
#include "ui/kit/AppDialog.h"
#include "ui/kit/PickerDialog.h"
#include "ui/kit/Tr.h"

#include <QDir>
#include <QFileInfo>

#include <optional>
#include <utility>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

// The folder the last file was picked in, where the next picker starts; empty: the home folder.
std::string& LastFolder()
{
    static std::string folder;
    return folder;
}

// Whether something that is not a folder stands at aPath (a link counts as what it points to).
bool IsExistingFile(const std::string& aPath)
{
#ifdef Q_OS_WIN
    const QFileInfo info(PickerShown(aPath));
    return info.exists() && !info.isDir();
#else
    struct stat st {};
    return ::stat(aPath.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
#endif
}

// The picker of a scan's file, whose question before replacing a file is the program's (in its
// look and language; Qt's own would be English).
class TScanFileDialog : public TPickerDialog {
public:
    TScanFileDialog(QWidget* aParent, const QString& aCaption) : TPickerDialog(aParent, aCaption)
    {
        setOption(QFileDialog::DontConfirmOverwrite);
        setLabelText(QFileDialog::LookIn, Tr("Look in:"));
        setLabelText(QFileDialog::FileName, Tr("File name:"));
        setLabelText(QFileDialog::FileType, Tr("Files of type:"));
        setLabelText(QFileDialog::Reject, Tr("Cancel"));
    }

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (acceptMode() == QFileDialog::AcceptSave && !files.isEmpty()) {
            const std::optional<std::string> path = PickedFolderPath(files.first());
            if (path && IsExistingFile(*path)) {
                TAppDialogCheckState noCheck = TAppDialogCheckState::dcsHidden;
                if (TAppDialog::ShowDialogEx(TMsgDlgType::mtConfirmation,
                                             "The file already exists. Do you want to replace it?", *path,
                                             {"Replace", "Cancel"}, 2, "", noCheck, false) != 1)
                    return;
            }
        }
        TPickerDialog::accept();
    }
};

// Shows aDialog; the chosen file's path, or nothing when the user cancels.
std::optional<std::string> RunPicker(TScanFileDialog& aDialog)
{
    if (!aDialog.Run())
        return std::nullopt;
    const QStringList files = aDialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    std::optional<std::string> path = PickedFolderPath(files.first());
    if (!path) {
        TAppDialog::ShowMsgDialog(TMsgDlgType::mtWarning,
                                  "The chosen file's name cannot be told apart from another name in the same "
                                  "folder. Please rename it and choose it again.",
                                  {"OK"}, 1, false);
        return std::nullopt;
    }
    LastFolder() = ParentFolderOf(*path, "");
    return path;
}

QString StartFolder() { return LastFolder().empty() ? QDir::homePath() : PickerShown(LastFolder()); }

} // namespace

bool PickScanFileToOpen(QWidget* aParent, std::string& aPath)
{
    if (!TPickerDialog::CanShow())
        return false;
    TScanFileDialog dialog(aParent, Tr("Open Saved Scan"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setLabelText(QFileDialog::Accept, Tr("Open"));
    dialog.setNameFilters({Tr("Saved scans") + QStringLiteral(" (*.json *.json.gz *.json.zst *.gz *.zst)"),
                           Tr("All files") + QStringLiteral(" (*)")});
    dialog.setDirectory(StartFolder());
    std::optional<std::string> path = RunPicker(dialog);
    if (!path)
        return false;
    aPath = std::move(*path);
    return true;
}

bool PickScanFileToSave(QWidget* aParent, const std::string& aSuggestedName, std::string& aPath)
{
    if (!TPickerDialog::CanShow())
        return false;
    TScanFileDialog dialog(aParent, Tr("Save Scan"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setLabelText(QFileDialog::Accept, Tr("Save"));
    // Compressed scans are shown too, and a name ending in .gz or .zst is saved compressed.
    dialog.setNameFilters({Tr("Saved scans") + QStringLiteral(" (*.json *.json.gz *.json.zst)")});
    dialog.setDefaultSuffix(QStringLiteral("json"));
    const std::string folder = ParentFolderOf(aSuggestedName, "");
    dialog.setDirectory(folder.empty() ? StartFolder() : PickerShown(folder));
    if (!aSuggestedName.empty())
        dialog.selectFile(PickerShown(LastPathComponent(aSuggestedName)));
    std::optional<std::string> path = RunPicker(dialog);
    if (!path)
        return false;
    aPath = std::move(*path);
    return true;
}
