// SPDX-License-Identifier: GPL-3.0-or-later
// A screen that only names itself, for screens whose real design has not landed yet.
#pragma once

#include "app/ScreenInterfaces.h"
#include "common/AppTypes.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <string>

class TPlaceholderScreen : public QWidget, public ITranslation, public IMinSize, public IResultsView {
public:
    TPlaceholderScreen(QWidget* aParent, const char* aTitle);
    void UpdateTranslation() override;
    TMinSize GetMinSize() const override { return kScreenMinSize; }
    void SetScanInfo(const TScanItemInfo& aItem) override { FItem = aItem; }

private:
    std::string FTitle;
    QLabel* FLabel;
    TScanItemInfo FItem;
};
