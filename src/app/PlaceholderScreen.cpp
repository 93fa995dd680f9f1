// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PlaceholderScreen.h"

#include "app/Screens.h"
#include "common/Tr.h"
#include "common/TranslationSupport.h"

// The title is stored untranslated so that UpdateTranslation can translate it again on each call.
// The label is a child widget, so Qt deletes it along with the screen.
TPlaceholderScreen::TPlaceholderScreen(QWidget* aParent, const char* aTitle)
    : QWidget(aParent),
      FTitle(aTitle),
      FLabel(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    FLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(FLabel);
    UpdateTranslation();
}

void TPlaceholderScreen::UpdateTranslation() { FLabel->setText(Tr(FTitle)); }
