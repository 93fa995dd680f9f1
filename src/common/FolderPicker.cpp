// SPDX-License-Identifier: GPL-3.0-or-later
// The folder picker: Qt's own dialog, the only one that lets the user pick several folders.
#include "common/FolderPicker.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>

#include <utility>

bool SelectFolders(QWidget* aParent, const std::string& aTitle, const std::string& aInitialFolder,
                   std::vector<std::string>& aFolders, bool aMultiSelect, const TFolderPickerLabels& aLabels)
{
    aFolders.clear();
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return false; // no widget application: no dialog to show
    QFileDialog dialog(aParent, QString::fromStdString(aTitle));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Without a starting folder, start at home rather than wherever the program was launched from.
    dialog.setDirectory(aInitialFolder.empty() ? QDir::homePath()
                                               : QFile::decodeName(QByteArray::fromStdString(aInitialFolder)));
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
    if (dialog.exec() != QDialog::Accepted)
        return false;
    for (const QString& file : dialog.selectedFiles())
        aFolders.push_back(QFile::encodeName(file).toStdString());
    return !aFolders.empty();
}
