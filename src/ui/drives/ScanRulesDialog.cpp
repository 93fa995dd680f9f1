// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/drives/ScanRulesDialog.h"

#include "engine/core/AppMessages.h"
#include "ui/kit/AppDialog.h"
#include "ui/kit/Tr.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// Whether aRules hold a rule of aKind in force.
bool HasRule(const TScanRules& aRules, TScanRuleKind aKind)
{
    // A rule of the kind that is present but switched off counts as absent here, so its box starts
    // unchecked and Rules later leaves that kind out altogether.
    for (const TScanRule& rule : aRules.Rules())
        if (rule.Kind == aKind && rule.On)
            return true;
    return false;
}

} // namespace

// Builds the column from top to bottom: intro, pattern list, entry row, example, the three boxes,
// then Save and Cancel. The boxes and the pattern rows start from aRules. Signals are joined only
// after the rows are in, so filling the list runs no handler.
TfmScanRulesDialog::TfmScanRulesDialog(const TScanRules& aRules, QWidget* aParent) : QDialog(aParent)
{
    setObjectName(QStringLiteral("fmScanRules"));
    setAttribute(Qt::WA_StyledBackground, true);
    setModal(true);
    setWindowTitle(Tr("Scan rules"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(8);
    FtxtIntro =
        new QLabel(Tr("Leave out what you never want counted. The rules apply to the scans you start next."), this);
    FtxtIntro->setObjectName(QStringLiteral("txtIntro"));
    FtxtIntro->setWordWrap(true);
    column->addWidget(FtxtIntro);

    FlvPatterns = new QListWidget(this);
    FlvPatterns->setObjectName(QStringLiteral("lvPatterns"));
    FlvPatterns->setAccessibleName(Tr("Patterns"));
    FlvPatterns->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // Stretch 1 gives the list all the spare height when the dialog grows.
    column->addWidget(FlvPatterns, 1);

    auto* addRow = new QHBoxLayout();
    FedPattern = new QLineEdit(this);
    FedPattern->setObjectName(QStringLiteral("edPattern"));
    FedPattern->setPlaceholderText(Tr("A pattern, e.g. node_modules"));
    FedPattern->setAccessibleName(Tr("New pattern"));
    // Three bytes of UTF-8 at most a unit of UTF-16: a pattern typed here stays within the bound.
    FedPattern->setMaxLength(static_cast<int>(kMaxPatternBytes / 3));
    FbtnAdd = new QPushButton(Tr("Add"), this);
    FbtnAdd->setObjectName(QStringLiteral("btnAdd"));
    FbtnRemove = new QPushButton(Tr("Remove"), this);
    FbtnRemove->setObjectName(QStringLiteral("btnRemove"));
    addRow->addWidget(FedPattern, 1);
    addRow->addWidget(FbtnAdd);
    addRow->addWidget(FbtnRemove);
    column->addLayout(addRow);

    FtxtExample = new QLabel(Tr("A pattern leaves out each file or folder whose name, or the end of whose path, "
                                "matches it: node_modules, *.o, build/tmp. * stands for any characters, ? for one."),
                             this);
    FtxtExample->setObjectName(QStringLiteral("txtExample"));
    FtxtExample->setWordWrap(true);
    column->addWidget(FtxtExample);

    FchkCaches = new QCheckBox(Tr("Leave out folders that hold a CACHEDIR.TAG"), this);
    FchkHidden = new QCheckBox(Tr("Leave out hidden files and folders"), this);
    FchkOtherMounts = new QCheckBox(Tr("Enter other file systems"), this);
    FchkCaches->setToolTip(Tr("Caches that programs mark as such, with the signature of the cache tag"));
    FchkOtherMounts->setToolTip(Tr("The kernel's own file systems (/proc, /sys) are never entered"));
    // Each box mirrors whether a rule of its kind is in force.
    FchkCaches->setChecked(HasRule(aRules, TScanRuleKind::rkCacheTag));
    FchkHidden->setChecked(HasRule(aRules, TScanRuleKind::rkHidden));
    FchkOtherMounts->setChecked(HasRule(aRules, TScanRuleKind::rkOtherMounts));
    for (QCheckBox* box : {FchkCaches, FchkHidden, FchkOtherMounts})
        column->addWidget(box);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    FbtnSave = new QPushButton(Tr("Save"), this);
    FbtnSave->setObjectName(QStringLiteral("btnSave"));
    FbtnCancel = new QPushButton(Tr("Cancel"), this);
    FbtnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(FbtnSave);
    buttons->addWidget(FbtnCancel);
    column->addLayout(buttons);

    // Only pattern rules become rows, in their order in aRules; the other kinds live in the boxes
    // above.
    for (const TScanRule& rule : aRules.Rules())
        if (rule.Kind == TScanRuleKind::rkPattern)
            AddRow(QString::fromStdString(rule.Pattern), rule.On);
    // Connected after the rows are filled, so the itemChanged handler that drops empty rows does
    // not see them being added.
    Connect();
    resize(520, 440);
    // Sets the buttons' first state: Add is off while the field is empty, and Remove follows
    // whether a row is current.
    UpdateButtons();
}

void TfmScanRulesDialog::Connect()
{
    connect(FbtnAdd, &QPushButton::clicked, this, &TfmScanRulesDialog::AddPattern);
    connect(FedPattern, &QLineEdit::returnPressed, this, &TfmScanRulesDialog::AddPattern);
    connect(FedPattern, &QLineEdit::textChanged, this, &TfmScanRulesDialog::UpdateButtons);
    connect(FbtnRemove, &QPushButton::clicked, this, &TfmScanRulesDialog::RemovePattern);
    connect(FlvPatterns, &QListWidget::currentRowChanged, this, &TfmScanRulesDialog::UpdateButtons);
    connect(FlvPatterns, &QListWidget::itemChanged, this, [this](QListWidgetItem* aItem) {
        // A pattern edited to nothing is no rule.
        if (aItem->text().trimmed().isEmpty())
            delete FlvPatterns->takeItem(FlvPatterns->row(aItem));
        // itemChanged also fires when a row's check is toggled; the buttons are refreshed either
        // way, since removing an emptied row can leave no row current.
        UpdateButtons();
    });
    // Edit reads Rules only after Save; Cancel, Escape or closing the window discard every change.
    connect(FbtnSave, &QPushButton::clicked, this, &QDialog::accept);
    connect(FbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the pattern's field adds it; no button of the dialog takes Enter for itself.
    for (QPushButton* button : {FbtnAdd, FbtnRemove, FbtnSave, FbtnCancel})
        button->setAutoDefault(false);
}

void TfmScanRulesDialog::AddRow(const QString& aPattern, bool aOn)
{
    // Giving the list as the parent appends the item at the end.
    auto* item = new QListWidgetItem(aPattern, FlvPatterns);
    // The check state carries the rule's on or off; the text can be edited in place.
    item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
    item->setCheckState(aOn ? Qt::Checked : Qt::Unchecked);
    item->setToolTip(Tr("On: the pattern is in force. F2 or a double click edits it."));
}

void TfmScanRulesDialog::AddPattern()
{
    // Spaces around the text are dropped, so " *.o " and "*.o" name the same pattern.
    const QString pattern = FedPattern->text().trimmed();
    if (pattern.isEmpty())
        return;
    // A pattern already listed gets no second row. That row is made current and switched on, and
    // the field is cleared as if it had been added.
    for (int i = 0; i < FlvPatterns->count(); ++i)
        if (FlvPatterns->item(i)->text() == pattern) {
            FlvPatterns->setCurrentRow(i);
            FlvPatterns->item(i)->setCheckState(Qt::Checked);
            FedPattern->clear();
            return;
        }
    // A new row starts on and becomes current, so Remove acts on it right away.
    AddRow(pattern, true);
    FlvPatterns->setCurrentRow(FlvPatterns->count() - 1);
    FedPattern->clear();
}

void TfmScanRulesDialog::RemovePattern()
{
    // currentRow is -1 when no row is current; then nothing is removed.
    const int row = FlvPatterns->currentRow();
    if (row >= 0)
        delete FlvPatterns->takeItem(row);
    // After a removal the list may move the current row to a neighbour or leave none, and Remove
    // follows that.
    UpdateButtons();
}

void TfmScanRulesDialog::UpdateButtons()
{
    // Text of spaces alone leaves Add off, matching the early return in AddPattern.
    FbtnAdd->setEnabled(!FedPattern->text().trimmed().isEmpty());
    FbtnRemove->setEnabled(FlvPatterns->currentRow() >= 0);
}

TScanRules TfmScanRulesDialog::Rules() const
{
    // Builds the rules from scratch: pattern rules in list order, then the box kinds in the fixed
    // order cache tag, hidden, other mounts.
    TScanRules rules;
    for (int i = 0; i < FlvPatterns->count(); ++i) {
        const QListWidgetItem* item = FlvPatterns->item(i);
        // An unchecked row is kept as a rule that is off. Its text is trimmed, so an in-place edit
        // with spaces around it is stored without them.
        rules.Add({TScanRuleKind::rkPattern, item->text().trimmed().toStdString(), item->checkState() == Qt::Checked});
    }
    const std::pair<QCheckBox*, TScanRuleKind> kinds[] = {{FchkCaches, TScanRuleKind::rkCacheTag},
                                                          {FchkHidden, TScanRuleKind::rkHidden},
                                                          {FchkOtherMounts, TScanRuleKind::rkOtherMounts}};
    // An unchecked box adds no rule at all, rather than a rule that is off.
    for (const auto& [box, kind] : kinds)
        if (box->isChecked())
            rules.Add({kind, {}, true});
    return rules;
}

std::optional<TScanRules> TfmScanRulesDialog::Edit(const TScanRules& aRules, QWidget* aParent)
{
    // Parented to the top-level window, so the dialog belongs to the window rather than to the
    // widget that asked.
    TfmScanRulesDialog dialog(aRules, aParent ? aParent->window() : nullptr);
    FitIntoWorkArea(&dialog);
    // The main window dims while the dialog is up, also when the run ends by an exception.
    struct TFade {
        // Copying is barred, so exactly one dim message and one undim message are sent.
        TFade() { SendAppMessage<TFadeRequestMessage>(nullptr, true); }
        ~TFade() { SendAppMessage<TFadeRequestMessage>(nullptr, false); }
        TFade(const TFade&) = delete;
        TFade& operator=(const TFade&) = delete;
    } fade;
    // Rules is read while the dialog still exists; the fade ends only after the return value is
    // built.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Rules();
}
