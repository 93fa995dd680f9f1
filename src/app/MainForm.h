// SPDX-License-Identifier: GPL-3.0-or-later
// The main window (placeholder until the real window lands).
#pragma once

#include <QWidget>

class TfmMain : public QWidget {
    Q_OBJECT
public:
    explicit TfmMain(QWidget* aParent = nullptr);
};
