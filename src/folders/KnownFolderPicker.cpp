// SPDX-License-Identifier: GPL-3.0-or-later
#include "folders/KnownFolderPicker.h"

#include "common/TranslationSupport.h"
#include "folders/KnownFolders.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPalette>
#include <QSplitter>

namespace {

// Runs aText through the program's Translate and converts the result to a QString.
QString Tr(const std::string& aText) { return QString::fromStdString(Translate(aText)); }

// Qt's own dialog draws with the palette: a dark one gives it the program's look without
// restyling each of its parts.
QPalette DarkPalette()
{
    // The palette covers the window, input, button, highlight, tool tip and bevel roles so the
    // dialog's parts stay consistent.
    QPalette p;
    const QColor window(0x29, 0x2C, 0x32), base(0x1E, 0x20, 0x24), text(0xE0, 0xE0, 0xE0);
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
    // Disabled text in these three roles uses the dim colour, so greyed-out controls stand apart
    // from active ones.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, dim);
    return p;
}

// The program installs a style sheet, and under one a widget's palette alone is not kept: the
// dialog's parts get the dark look from these rules, scoped to the picker.
const char* const kStyleSheet = R"(
QFileDialog#KnownFolderPicker, QFileDialog#KnownFolderPicker QWidget { background-color: #292C32; color: #E0E0E0; }
QFileDialog#KnownFolderPicker QTreeView, QFileDialog#KnownFolderPicker QListView, QFileDialog#KnownFolderPicker QLineEdit {
    background-color: #1E2024; border: 1px solid #1A1C20; selection-background-color: #00797A; selection-color: #FFFFFF; }
QFileDialog#KnownFolderPicker QHeaderView::section { background-color: #33373E; color: #C8C8C8; border: none;
    border-right: 1px solid #1A1C20; padding: 3px 6px; }
QFileDialog#KnownFolderPicker QPushButton { background-color: #3B4048; border: 1px solid #1A1C20; border-radius: 4px;
    padding: 4px 14px; min-width: 64px; }
QFileDialog#KnownFolderPicker QPushButton:hover { background-color: #4C535D; }
QFileDialog#KnownFolderPicker QPushButton:default { border-color: #00797A; }
QFileDialog#KnownFolderPicker QPushButton:disabled { color: #70757C; }
QFileDialog#KnownFolderPicker QToolButton { background: transparent; border: 1px solid transparent; border-radius: 3px; padding: 2px; }
QFileDialog#KnownFolderPicker QToolButton:hover { background-color: #3B4048; border-color: #1A1C20; }
QFileDialog#KnownFolderPicker QComboBox { background-color: #1E2024; border: 1px solid #1A1C20; border-radius: 3px;
    padding: 3px 6px; combobox-popup: 0; }
QFileDialog#KnownFolderPicker QComboBox:hover { border-color: #00797A; }
QFileDialog#KnownFolderPicker QComboBox QAbstractItemView { background-color: #1E2024; color: #E0E0E0;
    selection-background-color: #00797A; selection-color: #FFFFFF; border: 1px solid #1A1C20; outline: none; }
QFileDialog#KnownFolderPicker QScrollBar { background: #25282D; border: none; }
QFileDialog#KnownFolderPicker QScrollBar:vertical { width: 10px; }
QFileDialog#KnownFolderPicker QScrollBar:horizontal { height: 10px; }
QFileDialog#KnownFolderPicker QScrollBar::handle { background: #4A4F57; border-radius: 4px; margin: 1px; }
QFileDialog#KnownFolderPicker QScrollBar::handle:vertical { min-height: 24px; }
QFileDialog#KnownFolderPicker QScrollBar::handle:horizontal { min-width: 24px; }
QFileDialog#KnownFolderPicker QScrollBar::add-line, QFileDialog#KnownFolderPicker QScrollBar::sub-line { width: 0; height: 0; }
QFileDialog#KnownFolderPicker QScrollBar::add-page, QFileDialog#KnownFolderPicker QScrollBar::sub-page { background: none; }
QFileDialog#KnownFolderPicker QSplitter::handle { background-color: #292C32; }
)";

} // namespace

// Qt's file dialog in folder mode, with a translated, dark look and an added row that chooses what
// happens to the folder's current contents.
TKnownFolderPicker::TKnownFolderPicker(QWidget* aParent, const std::string& aDisplayName, int aSelectedOption)
    : QFileDialog(aParent)
{
    // The style sheet's "#KnownFolderPicker" selectors match this name; with another name the dark
    // rules would not apply.
    setObjectName(QStringLiteral("KnownFolderPicker"));
    setWindowTitle(Tr("Please select new location for") + QStringLiteral(" \"") + QString::fromStdString(aDisplayName) +
                   QLatin1Char('"'));
    // Qt's own widget dialog is needed: the code below finds its child widgets by name and adds to
    // its grid layout.
    setOption(QFileDialog::DontUseNativeDialog);
    // Together with Directory mode, only folders are listed and can be chosen.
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
    setPalette(DarkPalette());
    // The palette is set first and the style sheet after; under the program's sheet the palette
    // alone is not kept.
    setStyleSheet(QString::fromUtf8(kStyleSheet));

    FContentsLabel = new QLabel(this);
    FContentsLabel->setObjectName(QStringLiteral("lbContents"));
    // Plain text, so a display name containing markup characters is shown as it is.
    FContentsLabel->setTextFormat(Qt::PlainText);
    FContentsLabel->setText(QString::fromStdString(
        FormatContentsLabel(Translate("Current \"%s\" contents:"), aDisplayName)));
    FContentsBox = new QComboBox(this);
    FContentsBox->setObjectName(QStringLiteral("cbContents"));
    // Each item carries its option value as data; SelectedOption returns that data, not the row.
    FContentsBox->addItem(Tr("Keep in the old location"), kfoKeepContents);
    FContentsBox->addItem(Tr("Move to a new location"), kfoMoveContents);
    // Any value other than kfoMoveContents starts on "Keep".
    FContentsBox->setCurrentIndex(aSelectedOption == kfoMoveContents ? 1 : 0);
    // Ties the label to the box for keyboard focus and accessibility.
    FContentsLabel->setBuddy(FContentsBox);
    // Room for the names of the places in the sidebar.
    if (auto* splitter = findChild<QSplitter*>(QStringLiteral("splitter")))
        splitter->setSizes({170, 530});
    // Only folders are shown: a file-type filter has nothing to choose, and its row of the
    // dialog's grid (label column, field column) takes the contents choice instead.
    QWidget* typeLabel = findChild<QWidget*>(QStringLiteral("fileTypeLabel"));
    // The filter's combo is hidden now; its label is hidden only after its grid position has been
    // read.
    if (QWidget* typeCombo = findChild<QWidget*>(QStringLiteral("fileTypeCombo")))
        typeCombo->hide();
    // When the dialog's layout is a grid, the contents row is placed in it.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        // By default the row goes below the last one; if the filter label sits in the grid, its
        // row is reused.
        int row = grid->rowCount();
        if (const int at = typeLabel ? grid->indexOf(typeLabel) : -1; at >= 0) {
            int column = 0, rowSpan = 0, columnSpan = 0;
            // getItemPosition overwrites row with the filter label's row.
            grid->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
        }
        if (typeLabel)
            typeLabel->hide();
        // Label in column 0 and box in column 1, as in the dialog's other rows.
        grid->addWidget(FContentsLabel, row, 0);
        grid->addWidget(FContentsBox, row, 1);
    }
}

// Returns the option stored with the current item, for example kfoMoveContents for "Move to a new
// location".
int TKnownFolderPicker::SelectedOption() const { return FContentsBox->currentData().toInt(); }

// The first selected path, converted to the local 8-bit encoding for file names, or empty when
// nothing is selected.
std::string TKnownFolderPicker::SelectedFolder() const
{
    const QStringList files = selectedFiles();
    return files.isEmpty() ? std::string() : QFile::encodeName(files.first()).toStdString();
}

// Shows the picker with aOption preselected. It returns false and leaves aOption and aFolder
// untouched when there is no widget application, the dialog is cancelled, or no folder was
// selected.
bool PickKnownFolderLocation(QWidget* aOwner, const std::string& aDisplayName, int& aOption, std::string& aFolder)
{
    // A console-only application object cannot show widgets, so the call returns false before
    // building anything.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return false; // no widget application: no dialog to show
    // The dialog lives on the stack, with aOwner as its parent.
    TKnownFolderPicker dialog(aOwner, aDisplayName, aOption);
    // exec() makes the dialog application-modal: the program's other windows take no input.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const std::string folder = dialog.SelectedFolder();
    // An empty path counts as no choice.
    if (folder.empty())
        return false;
    // Both outputs are written only on success.
    aFolder = folder;
    aOption = dialog.SelectedOption();
    return true;
}
