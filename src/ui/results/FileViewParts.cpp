// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/results/FileViewParts.h"

#include "engine/scan/FileIndex.h"
#include "engine/scan/FormatSize.h"
#include "engine/scan/ScanProgressText.h"
#include "platform/PathUtil.h"
#include "ui/kit/Tr.h"
#include "ui/results/ResultsAccessible.h"
#include "ui/results/ResultsFrameShared.h"
#include "ui/results/ResultsWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace file_views {

// LastPathComponent can return an empty name, as for a root key; then the whole key is the title,
// so a title is never empty while the key has text.
QString FolderTitleName(const TFileIndex& aIndex, std::size_t aFolder)
{
    const std::string key = aIndex.FolderKey(aFolder);
    const std::string name = LastPathComponent(key);
    return QString::fromStdString(name.empty() ? key : name);
}

QString ShareText(double aShare)
{
    // aShare is a fraction of one. For example, 0.453 gives 45.3, which is printed as "45%"; 0.004
    // gives 0.4, which is printed as "0.4%"; 0.0005 gives 0.05, which is printed as "<0.1%".
    const double percent = aShare * 100;
    if (percent <= 0)
        return QStringLiteral("0%");
    if (percent < 0.1)
        return QStringLiteral("<0.1%");
    if (percent >= 1)
        return QString::number(percent, 'f', 0) + QLatin1Char('%');
    // Below one percent a decimal says more, written as sizes write theirs.
    QString text = QString::number(percent, 'f', 1);
    // QString::number always writes '.', so the dot is swapped for the locale's separator. A
    // French locale then shows "0,4%", as its sizes do.
    text.replace(QLatin1Char('.'), QString::fromStdString(LocaleDecimalSeparator()));
    return text + QLatin1Char('%');
}

QString CountAndShareText(std::uint64_t aFiles, double aShare)
{
    // The middle dot joins the two, as in "1 234 files · 45%".
    return QString::fromStdString(FilesText(aFiles)) + QStringLiteral(" \u00B7 ") + ShareText(aShare);
}

QString Capitalised(const QString& aText)
{
    if (aText.isEmpty())
        return aText;
    // Only the first character changes and the rest keeps its case, so "mars 2025" becomes "Mars
    // 2025".
    return aText.left(1).toUpper() + aText.mid(1);
}

TViewTop BuildViewTop(QWidget* aView, QVBoxLayout* aColumn)
{
    TViewTop top;
    top.txtTitle = new QLabel(aView);
    top.txtTitle->setObjectName(QStringLiteral("txtViewTitle"));
    // The Ignored width with a 20-pixel floor keeps a long title from widening the column.
    // SetTitle elides the title to whatever width the layout gives it.
    top.txtTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top.txtTitle->setMinimumWidth(20);
    aColumn->addWidget(top.txtTitle);
    top.Buttons = new QHBoxLayout();
    top.Buttons->setSpacing(4);
    top.btnBack = MakeViewButton(aView, "btnBack");
    top.Buttons->addWidget(top.btnBack);
    // The stretch sits after the back button, so buttons the view adds to Buttons later line up at
    // the far end.
    top.Buttons->addStretch(1);
    aColumn->addLayout(top.Buttons);
    return top;
}

namespace {

// The arrow leads the back button's text, and it is shown alone when the row is too narrow.
constexpr const char* kArrow = "\u2039";

QString FullBackText() { return QString::fromUtf8(kArrow) + QLatin1Char(' ') + Tr("Chart"); }

} // namespace

void TranslateViewTop(const TViewTop& aTop)
{
    // The tool tip and accessible name keep their full words even when FitViewTop cuts the text to
    // the arrow.
    aTop.btnBack->setText(FullBackText());
    aTop.btnBack->setToolTip(Tr("Back to the chart"));
    aTop.btnBack->setAccessibleName(Tr("Back to the chart"));
}

void SetTitle(const TViewTop& aTop, const QString& aTitle)
{
    aTop.txtTitle->setToolTip(aTitle);
    aTop.txtTitle->setAccessibleName(aTitle);
    results_frame::SetElided(aTop.txtTitle, aTitle);
}

void FitViewTop(const TViewTop& aTop, int aWidth)
{
    QPushButton* back = aTop.btnBack;
    // The full text goes back first so the size hint measures it. Without this, a button cut to
    // the arrow would never get its words back when the view widens.
    back->setText(FullBackText());
    int wanted = 0;
    // Only visible widgets count, each with one spacing; the stretch has no widget and adds
    // nothing. For example, a back button of 80 and two buttons of 60 with spacing 4 want 212,
    // which is more than a width of 200, so the arrow shows alone.
    for (int i = 0; i < aTop.Buttons->count(); ++i)
        if (QWidget* widget = aTop.Buttons->itemAt(i)->widget(); widget && !widget->isHidden())
            wanted += widget->sizeHint().width() + aTop.Buttons->spacing();
    if (wanted > aWidth)
        back->setText(QString::fromUtf8(kArrow));
}

int ViewTopHeight(const TViewTop& aTop, int aSpacing)
{
    // The height covers the title line and the button row, with spacing above each.
    return aTop.txtTitle->sizeHint().height() + aTop.btnBack->sizeHint().height() + 2 * aSpacing;
}

QPushButton* MakeViewButton(QWidget* aParent, const char* aObjectName)
{
    auto* button = new QPushButton(aParent);
    button->setObjectName(QString::fromLatin1(aObjectName));
    button->setCursor(Qt::PointingHandCursor);
    // The button gets focus from Tab only, so a mouse click leaves focus where it was.
    button->setFocusPolicy(Qt::TabFocus);
    button->setAutoDefault(true); // Enter presses it too, as Space does
    return button;
}

TFolderListBox* MakeActingList(QWidget* aParent, const char* aObjectName, std::function<void(int aRow)> aAct)
{
    InstallResultsAccessible(); // rows read as "name, size, files and share"
    auto* list = new TFolderListBox(aParent);
    list->setObjectName(QString::fromLatin1(aObjectName));
    // A click passes its point, which aAct does not need. aAct is copied into the click lambda and
    // into OnActivate before it is moved into OnCollect; moving it first would leave both of those
    // empty.
    list->OnItemClick = [aAct](int aRow, const QPoint&) { aAct(aRow); };
    list->OnActivate = aAct;
    list->OnCollect = std::move(aAct);
    return list;
}

QLabel* MakeEmptyText(QWidget* aParent)
{
    auto* label = new QLabel(aParent);
    label->setObjectName(QStringLiteral("txtEmpty"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    // The label stays hidden until the view finds no files to show.
    label->hide();
    return label;
}

QString EmptyFolderText() { return Tr("There are no files in this folder."); }

} // namespace file_views
