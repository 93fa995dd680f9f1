// SPDX-License-Identifier: GPL-3.0-or-later
// The results screen's search: the field in the path bar (TSearchField: Ctrl+F reaches it, Esc
// empties it) and the choices shown above the found files (TSearchOptions): where to look,
// whether the text is a regular expression, and filters by size and by age.
#pragma once

#include "engine/results/FileSearch.h"

#include <QLineEdit>
#include <QWidget>

#include <cstdint>
#include <functional>

class QPushButton;
class QComboBox;

class TSearchField : public QLineEdit {
    Q_OBJECT
public:
    explicit TSearchField(QWidget* aParent = nullptr);
    void UpdateTranslation();
    // Whether the text is read as a regular expression: the empty field then says that an
    // expression must match whole names.
    void SetRegex(bool aRegex);
    // Esc on an empty field: the user is done searching.
    std::function<void()> OnLeave;

protected:
    void keyPressEvent(QKeyEvent* aEvent) override;

private:
    bool FRegex = false;
};

class TSearchOptions : public QWidget {
    Q_OBJECT
public:
    explicit TSearchOptions(QWidget* aParent = nullptr);

    // The request for aText with the choices made here; aNow is not needed: ages are days.
    TSearchRequest Request(const QString& aText) const;
    // Below the scan's start rather than the folder on show.
    bool WholeScan() const;
    // Back to any size and any age, without calling OnChanged (a search left, or begun afresh).
    void ClearFilters();
    void UpdateTranslation();
    // Called when a choice changes.
    std::function<void()> OnChanged;

    QPushButton* btnWholeScan() const { return FbtnWholeScan; }
    QPushButton* btnRegex() const { return FbtnRegex; }
    QComboBox* cbLargerThan() const { return FcbLargerThan; }
    QComboBox* cbNotChangedFor() const { return FcbNotChangedFor; }

private:
    QPushButton* FbtnWholeScan = nullptr;
    QPushButton* FbtnRegex = nullptr;
    QComboBox* FcbLargerThan = nullptr;
    QComboBox* FcbNotChangedFor = nullptr;
};
