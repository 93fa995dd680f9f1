// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/results/ResultsListPanel.h"

#include "ui/kit/Tr.h"
#include "ui/results/ResultsFrameShared.h"
#include "ui/results/ResultsWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <utility>

using namespace results_frame;

// Builds one column: the title on its own line, then a header row with the back button, a stretch
// and the sort keys, then the list and the empty text. The list and the empty text share the same
// stretch, and SetRows shows only one of them at a time. The folder and date keys start hidden
// until SetFolderAndDateKeys(true). The closing UpdateTranslation call sets every caption and the
// sort arrow for the first time.
TResultsListPanel::TResultsListPanel(QWidget* aParent) : QWidget(aParent)
{
    setObjectName(QStringLiteral("ResultsListPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 0, 8, 8);
    column->setSpacing(6);
    auto* header = new QHBoxLayout();
    header->setSpacing(4);
    FbtnBack = new QPushButton(this);
    FbtnBack->setObjectName(QStringLiteral("btnBack"));
    FtxtTitle = new QLabel(this);
    FtxtTitle->setObjectName(QStringLiteral("txtListTitle"));
    FtxtTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    FtxtTitle->setMinimumWidth(20);
    FbtnName = new QPushButton(this);
    FbtnName->setObjectName(QStringLiteral("btnSortByName"));
    FbtnSize = new QPushButton(this);
    FbtnSize->setObjectName(QStringLiteral("btnSortBySize"));
    FbtnFolder = new QPushButton(this);
    FbtnFolder->setObjectName(QStringLiteral("btnSortByFolder"));
    FbtnDate = new QPushButton(this);
    FbtnDate->setObjectName(QStringLiteral("btnSortByDate"));
    for (QPushButton* button : {FbtnBack, FbtnName, FbtnFolder, FbtnSize, FbtnDate}) {
        button->setCursor(Qt::PointingHandCursor);
        // With Qt::TabFocus a click on a button does not take keyboard focus, so focus stays where
        // it was, for example on the list, after the user re-sorts or goes back.
        button->setFocusPolicy(Qt::TabFocus);
    }
    // Only the sort keys are checkable; UpdateSortButtons keeps exactly the key in force checked.
    // The back button is a plain push.
    for (QPushButton* button : {FbtnName, FbtnFolder, FbtnSize, FbtnDate})
        button->setCheckable(true);
    FbtnFolder->hide();
    FbtnDate->hide();
    // The title on a line of its own, so that a long one keeps its room in a narrow window.
    column->addWidget(FtxtTitle);
    // The column holds only the title at this point, so FOptionsAt is 1. SetOptions later inserts
    // its row there, between the title and the header row.
    FOptionsAt = column->count();
    header->addWidget(FbtnBack, 0);
    header->addStretch(1);
    header->addWidget(FbtnName, 0);
    header->addWidget(FbtnFolder, 0);
    header->addWidget(FbtnSize, 0);
    header->addWidget(FbtnDate, 0);
    column->addLayout(header);
    FList = new TFolderListBox(this);
    FList->setObjectName(QStringLiteral("PanelList"));
    column->addWidget(FList, 1);
    FtxtEmpty = new QLabel(this);
    FtxtEmpty->setObjectName(QStringLiteral("txtEmpty"));
    FtxtEmpty->setWordWrap(true);
    FtxtEmpty->setAlignment(Qt::AlignCenter);
    FtxtEmpty->hide();
    column->addWidget(FtxtEmpty, 1);

    connect(FbtnBack, &QPushButton::clicked, this, [this] {
        if (OnBack)
            OnBack();
    });
    connect(FbtnName, &QPushButton::clicked, this, [this] { SortBy(TSortBy::sbName); });
    connect(FbtnSize, &QPushButton::clicked, this, [this] { SortBy(TSortBy::sbSize); });
    connect(FbtnFolder, &QPushButton::clicked, this, [this] { SortBy(TSortBy::sbFolder); });
    connect(FbtnDate, &QPushButton::clicked, this, [this] { SortBy(TSortBy::sbDate); });
    UpdateTranslation();
}

void TResultsListPanel::SetTitle(const QString& aTitle)
{
    FtxtTitle->setToolTip(aTitle);
    // The full text goes to the "fullText" property and the tool tip, while the label shows only
    // the elided part. Title() and ReElide read the full text back from that property.
    SetElided(FtxtTitle, aTitle);
}

void TResultsListPanel::resizeEvent(QResizeEvent* aEvent)
{
    // The title's elision depends on the width, the options row on the height and the back caption
    // on the width, so each of them is redone on every resize.
    QWidget::resizeEvent(aEvent);
    ReElide(FtxtTitle);
    UpdateOptions();
    FitBackButton();
}

// A panel too narrow for the back button's words and the sort keys shows the button's arrow alone;
// its tool tip and accessible name keep the words.
void TResultsListPanel::FitBackButton()
{
    // The full caption is set first so that its size hint is what gets measured. Hidden keys are
    // not counted, and the +4 per button matches the header's spacing. Example: margins 8+8, with
    // back 90, name 60 and size 55 wide, needs 16+94+64+59=233; a panel 220 wide then shows the
    // arrow alone.
    FbtnBack->setText(QStringLiteral("\u2039 ") + (FBackTo.isEmpty() ? Tr("Chart") : FBackTo));
    const QMargins margins = layout()->contentsMargins();
    int needed = margins.left() + margins.right();
    for (QPushButton* button : {FbtnBack, FbtnName, FbtnFolder, FbtnSize, FbtnDate})
        if (!button->isHidden())
            needed += button->sizeHint().width() + 4;
    if (needed > width())
        FbtnBack->setText(QStringLiteral("\u2039"));
}

void TResultsListPanel::UpdateOptions()
{
    // A panel too short for the options and two rows keeps the rows: what was chosen stays in force.
    constexpr int kOptionsLeast = 190;
    // FOptions stays null until SetOptions, so this does nothing before then. Example: with the
    // options wanted and the panel 180 tall, they stay hidden until the panel reaches 190.
    if (FOptions)
        FOptions->setVisible(FOptionsWanted && height() >= kOptionsLeast);
}

void TResultsListPanel::SetBackText(const QString& aWhere)
{
    FBackTo = aWhere;
    // UpdateTranslation refreshes both the caption and the tool tip from FBackTo.
    UpdateTranslation();
}

void TResultsListPanel::SetEmptyText(const QString& aText) { FtxtEmpty->setText(aText); }

QString TResultsListPanel::Title() const { return FtxtTitle->property("fullText").toString(); }

void TResultsListPanel::SetRows(std::vector<std::unique_ptr<TFolderListBoxItem>> aRows)
{
    // The current row is remembered by its path, not its index, because SetItems and Sort can move
    // it. When there was no current row, currentPath is empty and the loop below does not run.
    const int current = FList->CurrentRow();
    const std::string currentPath = current >= 0 ? FList->Item(current).FPath : std::string();
    FList->SetItems(std::move(aRows));
    Sort();
    FList->setVisible(FList->Count() > 0);
    FtxtEmpty->setVisible(FList->Count() == 0);
    for (int i = 0; i < FList->Count() && !currentPath.empty(); ++i)
        if (FList->Item(i).FPath == currentPath)
            FList->SetCurrentRow(i);
}

void TResultsListPanel::SortBy(TSortBy aSortBy)
{
    // Size and date start with the biggest and the newest, names from A.
    const bool fromTop = aSortBy == TSortBy::sbSize || aSortBy == TSortBy::sbDate;
    // The same key flips the direction, while a new key starts in its natural one. Example: by
    // size descending, a click on Size makes it ascending; a click on Name then gives A to Z.
    FDescending = aSortBy == FSortBy ? !FDescending : fromTop;
    FSortBy = aSortBy;
    Sort();
}

void TResultsListPanel::SetFolderAndDateKeys(bool aOn)
{
    FbtnFolder->setVisible(aOn);
    FbtnDate->setVisible(aOn);
    // The fallback is size, biggest first, because an order by a hidden key could no longer be
    // shown or turned around.
    if (!aOn && (FSortBy == TSortBy::sbFolder || FSortBy == TSortBy::sbDate)) {
        FSortBy = TSortBy::sbSize;
        FDescending = true;
        Sort();
    }
    // Showing or hiding two keys changes the room the header row needs.
    FitBackButton();
}

void TResultsListPanel::SetOptions(QWidget* aOptions)
{
    FOptions = aOptions;
    // The panel takes the widget as its child and puts it in the column at FOptionsAt. It stays
    // hidden until SetOptionsShown(true) and enough height let UpdateOptions show it.
    FOptions->setParent(this);
    static_cast<QVBoxLayout*>(layout())->insertWidget(FOptionsAt, FOptions);
    FOptions->hide();
}

void TResultsListPanel::SetOptionsShown(bool aShown)
{
    FOptionsWanted = aShown;
    UpdateOptions();
}

namespace {

// A row's text split at its last separator: the folders before it and the name.
QStringView NamePart(const QString& aText)
{
    const qsizetype slash = aText.lastIndexOf(QLatin1Char('/'));
    // lastIndexOf gives -1 when there is no slash, so mid(0) keeps the whole text. Example:
    // "photos/2024/a.jpg" gives "a.jpg", and FolderPart gives "photos/2024".
    return QStringView(aText).mid(slash + 1);
}

QStringView FolderPart(const QString& aText)
{
    const qsizetype slash = aText.lastIndexOf(QLatin1Char('/'));
    // A text without a slash has an empty folder part, so such rows compare equal by folder and
    // are ordered by name alone.
    return slash < 0 ? QStringView() : QStringView(aText).left(slash);
}

} // namespace

void TResultsListPanel::Sort()
{
    const TSortBy by = FSortBy;
    const bool descending = FDescending;
    // Descending swaps the operands instead of negating the result, so two equal keys still
    // compare as not-less both ways and the ordering stays strict. Equal sizes or dates fall to no
    // further key; only folder ties go on to the name.
    FList->Sort([by, descending](const TFolderListBoxItem& a, const TFolderListBoxItem& b) {
        const TFolderListBoxItem& first = descending ? b : a;
        const TFolderListBoxItem& second = descending ? a : b;
        switch (by) {
        case TSortBy::sbSize: return first.FSpaceUsed < second.FSpaceUsed;
        case TSortBy::sbDate: return first.Modified < second.Modified;
        case TSortBy::sbFolder:
            if (const int order = QString::localeAwareCompare(FolderPart(first.Text), FolderPart(second.Text)))
                return order < 0;
            break;
        case TSortBy::sbName: break;
        }
        return QString::localeAwareCompare(NamePart(first.Text), NamePart(second.Text)) < 0;
    });
    UpdateSortButtons();
}

void TResultsListPanel::UpdateSortButtons()
{
    // Only the key in force carries an arrow: ▲ for ascending, ▼ for descending. The accessible
    // name leaves the arrow out.
    const QString up = QStringLiteral(" \u25B2");
    const QString down = QStringLiteral(" \u25BC");
    const QString arrow = FDescending ? down : up;
    const std::pair<QPushButton*, TSortBy> buttons[] = {{FbtnName, TSortBy::sbName},
                                                        {FbtnFolder, TSortBy::sbFolder},
                                                        {FbtnSize, TSortBy::sbSize},
                                                        {FbtnDate, TSortBy::sbDate}};
    const QString captions[] = {Tr("Name"), Tr("Folder"), Tr("Size"), Tr("Date")};
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        const auto [button, by] = buttons[i];
        button->setText(captions[i] + (FSortBy == by ? arrow : QString()));
        button->setChecked(FSortBy == by);
        button->setAccessibleName(Tr("Sort by %1").arg(captions[i]));
    }
    // The new captions and arrows change the buttons' widths, so the back caption is fitted again.
    FitBackButton();
}

void TResultsListPanel::UpdateTranslation()
{
    FitBackButton();
    // The tool tip keeps the full words even while the caption shows only the arrow, and the
    // accessible name copies it.
    FbtnBack->setToolTip(FBackTo.isEmpty() ? Tr("Back to the chart") : FBackTo);
    FbtnBack->setAccessibleName(FbtnBack->toolTip());
    FList->setAccessibleName(Tr("Folders and files"));
    UpdateSortButtons();
}
