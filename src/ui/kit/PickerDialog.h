// SPDX-License-Identifier: GPL-3.0-or-later
// What the program's pickers share: Qt's own file dialog rather than the desktop's (only Qt's lets
// the user pick several folders, and takes the program's captions), kept inside the screen's work
// area, and our paths as it shows them.
#pragma once

#include <QFileDialog>

#include <optional>
#include <string>
#include <string_view>

class TPickerDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit TPickerDialog(QWidget* aParent, const QString& aCaption = QString());

    // Whether there is a widget application to show a picker in.
    static bool CanShow();

    // Shows the picker modally at its own size, or at the screen's work area where that is
    // smaller (a small or high-DPI screen): the file views give way, the buttons stay in view.
    // Whether the user accepted.
    bool Run();

protected:
    void showEvent(QShowEvent* aEvent) override;
};

// One of our paths or names as a picker shows it. Linux: the file-name encoding's text of the
// bytes (a name that is not UTF-8 gets replacement characters). Windows: the UTF-8 text.
QString PickerShown(std::string_view aPath);

// The bytes of the path that a picker shows as aShown. Qt shows a name that is not UTF-8 with
// replacement characters and cannot turn it back into its bytes, so such a name is looked up among
// the entries of the folder above it. nullopt when two or more entries there are shown alike; a
// name that matches no entry is kept as shown (the folder is gone, and scans as empty).
std::optional<std::string> PickedFolderPath(const QString& aShown);
