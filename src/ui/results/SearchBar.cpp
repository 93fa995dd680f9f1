// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/results/SearchBar.h"

#include "ui/kit/Tr.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalBlocker>

#include <array>

namespace {

// The size filter counts in binary megabytes: "Over 10 MB" is 10 × 1,048,576 = 10,485,760 bytes.
constexpr std::int64_t kMiB = std::int64_t{1} << 20;
// Seconds in a day, because ages are chosen in whole days; for example "six months" is 182 ×
// 86,400 = 15,724,800 seconds.
constexpr std::int64_t kDay = 86'400;

// The choices of the filters, in the order of their lists; 0: no filter.
constexpr std::array<std::int64_t, 5> kLargerThan = {0, kMiB, 10 * kMiB, 100 * kMiB, 1024 * kMiB};
// Each entry pairs with the text of the same index in UpdateTranslation, so both lists must keep
// one order and one length. Request sets a limit only for values above 0, so entry 0 means no
// filter.
constexpr std::array<std::int64_t, 6> kNotChangedFor = {0, 30 * kDay, 182 * kDay, 365 * kDay, 730 * kDay, 1826 * kDay};

// The box gets aCount blank items, so every index exists before any text does; UpdateTranslation
// fills them in later. AdjustToContents lets the box widen to its longest translated text.
QComboBox* MakeChoice(const char* aName, int aCount, QWidget* aParent)
{
    auto* box = new QComboBox(aParent);
    box->setObjectName(QString::fromLatin1(aName));
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    box->setFocusPolicy(Qt::StrongFocus);
    for (int i = 0; i < aCount; ++i)
        box->addItem(QString());
    return box;
}

// Sets a list's texts in place, keeping what is chosen.
void SetChoiceTexts(QComboBox* aBox, const QStringList& aTexts)
{
    // Stops at the shorter of the two lists. Changing texts in place leaves the current index
    // alone, so no currentIndexChanged fires and a language change never calls OnChanged.
    for (int i = 0; i < aTexts.size() && i < aBox->count(); ++i)
        aBox->setItemText(i, aTexts[i]);
}

} // namespace

TSearchField::TSearchField(QWidget* aParent) : QLineEdit(aParent)
{
    setObjectName(QStringLiteral("edSearch"));
    setClearButtonEnabled(true);
    UpdateTranslation();
}

void TSearchField::SetRegex(bool aRegex)
{
    FRegex = aRegex;
    // Refreshes the placeholder at once, because its wording depends on FRegex.
    UpdateTranslation();
}

void TSearchField::UpdateTranslation()
{
    setPlaceholderText(FRegex ? Tr("Expression for whole names, e.g. .*report.*") : Tr("Search files"));
    setToolTip(Tr("Search the names of the scanned files (Ctrl+F)"));
    setAccessibleName(Tr("Search files"));
}

void TSearchField::keyPressEvent(QKeyEvent* aEvent)
{
    // Esc works in two steps: a field with text is emptied, and only an already empty field calls
    // OnLeave. textEdited is emitted by hand because clear() emits only textChanged, so listeners
    // on textEdited still learn that the search text is gone.
    if (aEvent->key() == Qt::Key_Escape) {
        if (!text().isEmpty()) {
            clear();
            emit textEdited(QString());
        } else if (OnLeave) {
            OnLeave();
        }
        // Accepted in both cases, so Esc goes no further up to the parent widgets.
        aEvent->accept();
        return;
    }
    QLineEdit::keyPressEvent(aEvent);
}

TSearchOptions::TSearchOptions(QWidget* aParent) : QWidget(aParent)
{
    setObjectName(QStringLiteral("ltSearchOptions"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    FbtnWholeScan = new QPushButton(this);
    FbtnWholeScan->setObjectName(QStringLiteral("btnWholeScan"));
    FbtnRegex = new QPushButton(this);
    FbtnRegex->setObjectName(QStringLiteral("btnRegex"));
    for (QPushButton* button : {FbtnWholeScan, FbtnRegex}) {
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::StrongFocus);
    }
    FcbLargerThan = MakeChoice("cbLargerThan", static_cast<int>(kLargerThan.size()), this);
    FcbNotChangedFor = MakeChoice("cbNotChangedFor", static_cast<int>(kNotChangedFor.size()), this);
    row->addWidget(FbtnWholeScan);
    row->addWidget(FbtnRegex);
    row->addStretch(1);
    row->addWidget(FcbLargerThan);
    row->addWidget(FcbNotChangedFor);
    // One handler serves both buttons and both lists; OnChanged may be unset.
    const auto changed = [this] {
        if (OnChanged)
            OnChanged();
    };
    connect(FbtnWholeScan, &QPushButton::toggled, this, changed);
    connect(FbtnRegex, &QPushButton::toggled, this, changed);
    connect(FcbLargerThan, qOverload<int>(&QComboBox::currentIndexChanged), this, changed);
    connect(FcbNotChangedFor, qOverload<int>(&QComboBox::currentIndexChanged), this, changed);
    // Runs after all four controls exist, because it fills the blank combo items.
    UpdateTranslation();
}

TSearchRequest TSearchOptions::Request(const QString& aText) const
{
    TSearchRequest request;
    request.Text = aText.toStdString();
    request.Regex = FbtnRegex->isChecked();
    // The chosen index selects the constant of the same place; for example index 2 gives
    // 10,485,760 bytes. Index 0 gives 0 and leaves LargerThan unset.
    if (const std::int64_t size = kLargerThan.at(static_cast<std::size_t>(FcbLargerThan->currentIndex())); size > 0)
        request.Filter.LargerThan = size;
    // For example index 3 gives 365 × 86,400 = 31,536,000 seconds, passed on as a TDayLimit.
    if (const std::int64_t age = kNotChangedFor.at(static_cast<std::size_t>(FcbNotChangedFor->currentIndex())); age > 0)
        request.Filter.OlderThan = TDayLimit{.Seconds = age};
    return request;
}

bool TSearchOptions::WholeScan() const { return FbtnWholeScan->isChecked(); }

void TSearchOptions::ClearFilters()
{
    for (QComboBox* box : {FcbLargerThan, FcbNotChangedFor}) {
        // Each box is blocked only while its own index is reset, so neither reset reaches
        // OnChanged. The two buttons are left as they are.
        const QSignalBlocker blocker(box);
        box->setCurrentIndex(0);
    }
}

void TSearchOptions::UpdateTranslation()
{
    FbtnWholeScan->setText(Tr("Whole scan"));
    FbtnWholeScan->setToolTip(Tr("Search below the scanned folder, not only the folder on show"));
    // ".*" says "regular expression" in every language, and keeps the row short.
    FbtnRegex->setText(QStringLiteral(".*"));
    FbtnRegex->setAccessibleName(Tr("Regular expression"));
    FbtnRegex->setToolTip(Tr("The text is a regular expression that must match whole names"));
    FbtnWholeScan->setAccessibleName(Tr("Whole scan"));
    // These texts must follow the order of kLargerThan; the next call must follow kNotChangedFor.
    SetChoiceTexts(FcbLargerThan,
                   {Tr("Any size"), Tr("Over 1 MB"), Tr("Over 10 MB"), Tr("Over 100 MB"), Tr("Over 1 GB")});
    SetChoiceTexts(FcbNotChangedFor,
                   {Tr("Any age"), Tr("Untouched for a month"), Tr("Untouched for six months"),
                    Tr("Untouched for a year"), Tr("Untouched for two years"), Tr("Untouched for five years")});
    FcbLargerThan->setAccessibleName(Tr("Size"));
    FcbNotChangedFor->setAccessibleName(Tr("Last changed"));
}
