// SPDX-License-Identifier: GPL-3.0-or-later
// Factories of the screens that the main window hosts. Each returns a QWidget that also
// implements ITranslation and IMinSize (and IScanHost / IResultsView where it applies).
#pragma once

class QWidget;

QWidget* CreateDrivesScreen(QWidget* aParent);         // src/drives
QWidget* CreateResultsScreen(QWidget* aParent);        // src/results
QWidget* CreateDefaultFoldersScreen(QWidget* aParent); // src/folders
