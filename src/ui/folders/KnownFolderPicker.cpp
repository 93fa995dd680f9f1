// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/folders/KnownFolderPicker.h"

#include "engine/core/TranslationSupport.h"
#include "engine/folders/KnownFolders.h"
#include "ui/kit/Tr.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPalette>
#include <QSplitter>

namespace {

// Qt's own dialog draws with the palette: a dark one gives it the program's look without
// restyling each of its parts. aWindow is the background the style sheet gives the dialog.
QPalette DarkPalette(const QColor& aWindow)
{
    QPalette p;
    const QColor window = aWindow, base(0x1E, 0x20, 0x24), text(0xE0, 0xE0, 0xE0);
    const QColor button(0x3B, 0x40, 0x48), highlight(0x00, 0x79, 0x7A), dim(0x70, 0x75, 0x7C);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, dim);
    p.setColor(QPalette::Light, QColor(0x4A, 0x4F, 0x57));
    p.setColor(QPalette::Midlight, QColor(0x40, 0x44, 0x4C));
    p.setColor(QPalette::Mid, QColor(0x33, 0x37, 0x3E));
    p.setColor(QPalette::Dark, QColor(0x1A, 0x1C, 0x20));
    p.setColor(QPalette::Shadow, Qt::black);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, dim);
    return p;
}

} // namespace

TKnownFolderPicker::TKnownFolderPicker(QWidget* aParent, const std::string& aDisplayName, int aSelectedOption)
    : TPickerDialog(aParent)
{
    setObjectName(QStringLiteral("KnownFolderPicker"));
    setWindowTitle(Tr("Please select new location for") + QStringLiteral(" \"") + QString::fromStdString(aDisplayName) +
                   QLatin1Char('"'));
    setOption(QFileDialog::ShowDirsOnly);
    setFileMode(QFileDialog::Directory);
    setAcceptMode(QFileDialog::AcceptOpen);
    // Without a starting folder Qt starts wherever the program was launched from.
    setDirectory(QDir::homePath());
    // Qt's own captions are English only: the program's language files carry these.
    setLabelText(QFileDialog::LookIn, Tr("Look in:"));
    setLabelText(QFileDialog::FileName, Tr("Folder:"));
    setLabelText(QFileDialog::Accept, Tr("OK"));
    setLabelText(QFileDialog::Reject, Tr("Cancel"));
    ensurePolished();
    setPalette(DarkPalette(palette().color(QPalette::Window)));

    FContentsLabel = new QLabel(this);
    FContentsLabel->setObjectName(QStringLiteral("lbContents"));
    FContentsLabel->setTextFormat(Qt::PlainText);
    FContentsLabel->setText(
        QString::fromStdString(FormatContentsLabel(Translate("Current \"%s\" contents:"), aDisplayName)));
    FContentsBox = new QComboBox(this);
    FContentsBox->setObjectName(QStringLiteral("cbContents"));
    FContentsBox->addItem(Tr("Keep in the old location"), kfoKeepContents);
    FContentsBox->addItem(Tr("Move to a new location"), kfoMoveContents);
    FContentsBox->setCurrentIndex(aSelectedOption == kfoMoveContents ? 1 : 0);
    FContentsLabel->setBuddy(FContentsBox);
    // Room for the names of the places in the sidebar.
    if (auto* splitter = findChild<QSplitter*>(QStringLiteral("splitter")))
        splitter->setSizes({170, 530});
    // Only folders are shown: a file-type filter has nothing to choose, and its row of the
    // dialog's grid (label column, field column) takes the contents choice instead.
    QWidget* typeLabel = findChild<QWidget*>(QStringLiteral("fileTypeLabel"));
    if (QWidget* typeCombo = findChild<QWidget*>(QStringLiteral("fileTypeCombo")))
        typeCombo->hide();
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        int row = grid->rowCount();
        if (const int at = typeLabel ? grid->indexOf(typeLabel) : -1; at >= 0) {
            int column = 0, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
        }
        if (typeLabel)
            typeLabel->hide();
        grid->addWidget(FContentsLabel, row, 0);
        grid->addWidget(FContentsBox, row, 1);
    }
}

int TKnownFolderPicker::SelectedOption() const { return FContentsBox->currentData().toInt(); }

std::string TKnownFolderPicker::SelectedFolder() const
{
    const QStringList files = selectedFiles();
    if (files.isEmpty())
        return {};
    return PickedFolderPath(files.first()).value_or(std::string());
}

bool PickKnownFolderLocation(QWidget* aOwner, const std::string& aDisplayName, int& aOption, std::string& aFolder)
{
    if (!TPickerDialog::CanShow())
        return false;
    TKnownFolderPicker dialog(aOwner, aDisplayName, kfoKeepContents);
    // Application-modal: the program's other windows take no input.
    if (!dialog.Run())
        return false;
    const std::string folder = dialog.SelectedFolder();
    if (folder.empty())
        return false;
    aFolder = folder;
    aOption = dialog.SelectedOption();
    return true;
}
