// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/results/ResultsAccessible.h"

#include "ui/results/ResultsWidgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

namespace {

// One row: not an object of its own (rows are plain records), so it is found by its index.
class TRowAccessible : public QAccessibleInterface {
public:
    // FList is a QPointer, so it turns null if the list is destroyed, and isValid then reports
    // false.
    TRowAccessible(TFolderListBox* aList, int aRow) : FList(aList), FRow(aRow) {}

    // A row index left past the end after the list shrinks makes the interface invalid, so every
    // query answers empty.
    bool isValid() const override { return FList && FRow < FList->Count(); }
    // Rows are plain records and have no QObject, so the list's interface identifies them by
    // index.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return FList ? FList->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(FList); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text aWhat) const override
    {
        if (!isValid())
            return {};
        if (aWhat == QAccessible::Name)
            return FList->AccessibleText(FRow);
        if (aWhat == QAccessible::Description)
            return FList->Item(FRow).ToolTip;
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect row = FList->RowRect(FRow);
        // RowRect is in viewport coordinates; assistive technology expects screen coordinates.
        return QRect(FList->viewport()->mapToGlobal(row.topLeft()), row.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.focusable = true;
        state.selectable = true;
        if (!isValid())
            return state;
        const bool current = FList->CurrentRow() == FRow;
        state.focused = current && FList->hasFocus();
        // With nothing selected, the current row reads as selected, so a reader still announces
        // where the keyboard is.
        state.selected = FList->IsSelected(FRow) || (current && FList->SelectedCount() == 0);
        state.checkable = true;
        state.checked = FList->Item(FRow).IsChecked;
        const QRect row = FList->RowRect(FRow);
        // A row scrolled above or below the viewport is reported invisible.
        state.invisible = row.bottom() < 0 || row.top() > FList->viewport()->height();
        return state;
    }

private:
    QPointer<TFolderListBox> FList;
    int FRow;
};

class TListAccessible : public QAccessibleWidget {
public:
    explicit TListAccessible(TFolderListBox* aList) : QAccessibleWidget(aList, QAccessible::List) {}
    // Forget(0) deletes every row interface this list registered, so none outlives it.
    ~TListAccessible() override { Forget(0); }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.multiSelectable = true; // Ctrl+click, Shift+click
        state.extSelectable = true;
        return state;
    }

    int childCount() const override { return List()->Count(); }
    QAccessibleInterface* child(int aIndex) const override
    {
        if (aIndex < 0 || aIndex >= List()->Count())
            return nullptr;
        // The same interface for a row each time, as assistive technology expects; rows beyond
        // the list's end are let go when asked for again.
        Forget(List()->Count());
        if (static_cast<std::size_t>(aIndex) >= FRows.size())
            FRows.resize(static_cast<std::size_t>(aIndex) + 1, 0);
        QAccessible::Id& id = FRows[static_cast<std::size_t>(aIndex)];
        if (!id)
            id = QAccessible::registerAccessibleInterface(new TRowAccessible(List(), aIndex));
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface* aChild) const override
    {
        // The search is linear over the registered ids; rows never asked for hold 0 and are
        // skipped.
        for (std::size_t i = 0; i < FRows.size(); ++i)
            if (FRows[i] && QAccessible::accessibleInterface(FRows[i]) == aChild)
                return static_cast<int>(i);
        return -1;
    }
    QAccessibleInterface* childAt(int aX, int aY) const override
    {
        // The point arrives in screen coordinates and is mapped into the viewport before RowAt is
        // asked.
        const QPoint inViewport = List()->viewport()->mapFromGlobal(QPoint(aX, aY));
        const int row = List()->RowAt(inViewport);
        return row >= 0 ? child(row) : nullptr;
    }

private:
    TFolderListBox* List() const { return static_cast<TFolderListBox*>(widget()); }
    void Forget(int aFrom) const
    {
        for (std::size_t i = static_cast<std::size_t>(aFrom); i < FRows.size(); ++i)
            if (FRows[i])
                QAccessible::deleteAccessibleInterface(FRows[i]);
        if (static_cast<std::size_t>(aFrom) < FRows.size())
            FRows.resize(static_cast<std::size_t>(aFrom));
    }
    // FRows is mutable because child, a const method, registers and forgets row interfaces.
    mutable std::vector<QAccessible::Id> FRows;
};

} // namespace

QAccessibleInterface* ResultsListAccessibleFactory(const QString& aClassName, QObject* aObject)
{
    // Only widgets whose class name is TFolderListBox get this interface. Returning null for any
    // other object leaves it to the remaining factories.
    if (aClassName == QLatin1String("TFolderListBox") && aObject && aObject->isWidgetType())
        return new TListAccessible(static_cast<TFolderListBox*>(aObject));
    return nullptr;
}

void InstallResultsAccessible()
{
    // The static's initialiser runs once, so repeated calls never install the factory twice.
    static const bool installed = [] {
        QAccessible::installFactory(&ResultsListAccessibleFactory);
        return true;
    }();
    (void)installed;
}
