// SPDX-License-Identifier: GPL-3.0-or-later
// "Scan rules...": what scans leave out. Patterns (each on or off, edited in place with F2 or a
// double click), folders tagged as caches, hidden files and folders, and whether a scan enters
// other file systems; a short example says how a pattern is read. The rules apply to the scans
// started after "Save"; the caller keeps them in the settings.
#pragma once

#include "engine/scan/ScanRules.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TfmScanRulesDialog : public QDialog {
    Q_OBJECT
public:
    explicit TfmScanRulesDialog(const TScanRules& aRules, QWidget* aParent = nullptr);

    // Shows the dialog modally over aParent's window; the rules to keep, or nothing when the user
    // left it without saving.
    static std::optional<TScanRules> Edit(const TScanRules& aRules, QWidget* aParent);

    // The rules as the dialog holds them now.
    TScanRules Rules() const;

    // Parts, for tests.
    QListWidget* lvPatterns() const { return FlvPatterns; }
    QLineEdit* edPattern() const { return FedPattern; }
    QPushButton* btnAdd() const { return FbtnAdd; }
    QPushButton* btnRemove() const { return FbtnRemove; }
    QCheckBox* chkCaches() const { return FchkCaches; }
    QCheckBox* chkHidden() const { return FchkHidden; }
    QCheckBox* chkOtherMounts() const { return FchkOtherMounts; }
    QPushButton* btnSave() const { return FbtnSave; }

private:
    void Connect();
    void AddPattern();
    void RemovePattern();
    void AddRow(const QString& aPattern, bool aOn);
    void UpdateButtons();

    QLabel* FtxtIntro = nullptr;
    QListWidget* FlvPatterns = nullptr;
    QLineEdit* FedPattern = nullptr;
    QPushButton* FbtnAdd = nullptr;
    QPushButton* FbtnRemove = nullptr;
    QLabel* FtxtExample = nullptr;
    QCheckBox* FchkCaches = nullptr;
    QCheckBox* FchkHidden = nullptr;
    QCheckBox* FchkOtherMounts = nullptr;
    QPushButton* FbtnSave = nullptr;
    QPushButton* FbtnCancel = nullptr;
};
