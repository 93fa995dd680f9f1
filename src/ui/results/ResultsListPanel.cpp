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

using namespace results_frame;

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
    for (QPushButton* button : {FbtnBack, FbtnName, FbtnSize}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::TabFocus);
    }
    FbtnName->setCheckable(true);
    FbtnSize->setCheckable(true);
    // The title on a line of its own, so that a long one keeps its room in a narrow window.
    column->addWidget(FtxtTitle);
    header->addWidget(FbtnBack, 0);
    header->addStretch(1);
    header->addWidget(FbtnName, 0);
    header->addWidget(FbtnSize, 0);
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
    UpdateTranslation();
}

void TResultsListPanel::SetTitle(const QString& aTitle)
{
    FtxtTitle->setToolTip(aTitle);
    SetElided(FtxtTitle, aTitle);
}

void TResultsListPanel::resizeEvent(QResizeEvent* aEvent)
{
    QWidget::resizeEvent(aEvent);
    ReElide(FtxtTitle);
}

void TResultsListPanel::SetEmptyText(const QString& aText) { FtxtEmpty->setText(aText); }

QString TResultsListPanel::Title() const { return FtxtTitle->property("fullText").toString(); }

void TResultsListPanel::SetRows(std::vector<std::unique_ptr<TFolderListBoxItem>> aRows)
{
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
    FDescending = aSortBy == FSortBy ? !FDescending : aSortBy == TSortBy::sbSize;
    FSortBy = aSortBy;
    Sort();
}

void TResultsListPanel::Sort()
{
    const bool bySize = FSortBy == TSortBy::sbSize;
    const bool descending = FDescending;
    FList->Sort([bySize, descending](const TFolderListBoxItem& a, const TFolderListBoxItem& b) {
        const TFolderListBoxItem& first = descending ? b : a;
        const TFolderListBoxItem& second = descending ? a : b;
        if (bySize)
            return first.FSpaceUsed < second.FSpaceUsed;
        return QString::localeAwareCompare(first.Text, second.Text) < 0;
    });
    UpdateSortButtons();
}

void TResultsListPanel::UpdateSortButtons()
{
    const QString up = QStringLiteral(" \u25B2");
    const QString down = QStringLiteral(" \u25BC");
    const QString arrow = FDescending ? down : up;
    FbtnName->setText(Tr("Name") + (FSortBy == TSortBy::sbName ? arrow : QString()));
    FbtnSize->setText(Tr("Size") + (FSortBy == TSortBy::sbSize ? arrow : QString()));
    FbtnName->setChecked(FSortBy == TSortBy::sbName);
    FbtnSize->setChecked(FSortBy == TSortBy::sbSize);
}

void TResultsListPanel::UpdateTranslation()
{
    FbtnBack->setText(QStringLiteral("\u2039 ") + Tr("Chart"));
    FbtnBack->setToolTip(Tr("Back to the chart"));
    FbtnBack->setAccessibleName(Tr("Back to the chart"));
    FList->setAccessibleName(Tr("Folders and files"));
    UpdateSortButtons();
}
