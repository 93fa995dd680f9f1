// SPDX-License-Identifier: GPL-3.0-or-later
// The folder picker: Qt's own dialog, the only one that lets the user pick several folders.
#include "ui/kit/FolderPicker.h"

#include "platform/FolderListing.h"
#include "ui/kit/AppDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>

#include <string_view>

namespace {

bool IsShownLossily(const QString& aPath) { return aPath.contains(QChar::ReplacementCharacter); }

// A path or name as the dialog shows it, as one of ours. Linux: the file-name encoding's bytes.
// Windows: UTF-8 with the system's separators (QFile's 8-bit form there is the ANSI code page,
// which cannot hold every name).
std::string Bytes(const QString& aText)
{
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(aText).toStdString();
#else
    return QFile::encodeName(aText).toStdString();
#endif
}

// One of our paths or names as the dialog shows it.
QString Shown(std::string_view aPath)
{
#ifdef Q_OS_WIN
    return QString::fromUtf8(aPath.data(), static_cast<qsizetype>(aPath.size()));
#else
    return QFile::decodeName(QByteArray(aPath.data(), static_cast<qsizetype>(aPath.size())));
#endif
}

// Qt's dialog checks that the first chosen folder exists through its shown name, which fails for a
// name that is not UTF-8. Such a folder is accepted when its own bytes name a folder.
class TFolderDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (!files.isEmpty() && IsShownLossily(files.first())) {
            const std::optional<std::string> path = PickedFolderPath(files.first());
            if (path && ListFolder(*path, TListWhat::lwFolders, [](std::string_view, std::int64_t) {})) {
                // Past QFileDialog's own accept, which would ask about the typed name again.
                QDialog::accept(); // NOLINT(bugprone-parent-virtual-call)
                return;
            }
        }
        QFileDialog::accept();
    }

protected:
    void showEvent(QShowEvent* aEvent) override
    {
        QFileDialog::showEvent(aEvent);
        FitIntoWorkArea(this); // now with the window system's frame known
    }
};

} // namespace

std::optional<std::string> PickedFolderPath(const QString& aShown)
{
    // A name without replacement characters is valid UTF-8 and comes back as it was; on Windows
    // every name is Unicode.
#ifndef Q_OS_WIN
    if (!IsShownLossily(aShown))
#endif
        return Bytes(aShown);
    std::string path;
    for (const QString& part : aShown.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (!IsShownLossily(part)) {
            path += '/' + Bytes(part);
            continue;
        }
        std::vector<std::string> matches;
        const auto collect = [&matches, &part](std::string_view aName, std::int64_t) {
            if (Shown(aName) == part)
                matches.emplace_back(aName);
        };
        const std::string parent = path.empty() ? std::string("/") : path;
        ListFolder(parent, TListWhat::lwFolders, collect);
        ListFolder(parent, TListWhat::lwFiles, collect); // links to folders
        if (matches.size() > 1)
            return std::nullopt;
        path += '/' + (matches.empty() ? Bytes(part) : matches.front());
    }
    return path.empty() ? std::string("/") : path;
}

#include <utility>

bool SelectFolders(QWidget* aParent, const std::string& aTitle, const std::string& aInitialFolder,
                   std::vector<std::string>& aFolders, bool aMultiSelect, const TFolderPickerLabels& aLabels)
{
    aFolders.clear();
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return false; // no widget application: no dialog to show
    TFolderDialog dialog(aParent, QString::fromStdString(aTitle));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Without a starting folder, start at home rather than wherever the program was launched from.
    dialog.setDirectory(aInitialFolder.empty() ? QDir::homePath() : Shown(aInitialFolder));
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
    // Its own size, or the screen's work area where that is smaller (a small or high-DPI screen):
    // the file views give way, the buttons stay in view.
    dialog.resize(dialog.sizeHint());
    FitIntoWorkArea(&dialog);
    if (dialog.exec() != QDialog::Accepted)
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
