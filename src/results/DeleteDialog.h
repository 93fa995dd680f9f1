// SPDX-License-Identifier: GPL-3.0-or-later
// The deletion dialog. Until deleting is built, it tells the user so and ends as "closed".
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class TfmDeleteDialog : public QDialog {
    Q_OBJECT
public:
    // Returns 8 when closed without deleting, 11 for "Rescan".
    static int ShowDeleteDialog(std::int64_t aTotalSize, const std::vector<std::string>& aItems, QWidget* aParent);
};
