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
    // Esc on an empty field: the user is done searching.
    std::function<void()> OnLeave;

protected:
    void keyPressEvent(QKeyEvent* aEvent) override;
};

class TSearchOptions : public QWidget {
    Q_OBJECT
public:
    explicit TSearchOptions(QWidget* aParent = nullptr);

    // The request for aText with the choices made here; aNow is not needed: ages are days.
    TSearchRequest Request(const QString& aText) const;
    // Below the scan's start rather than the folder on show.
    bool WholeScan() const;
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
