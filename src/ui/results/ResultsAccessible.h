// SPDX-License-Identifier: GPL-3.0-or-later
// What assistive technology sees of a results list: a list whose rows are list items of their
// own, each read as "name, size" (and its change, when a comparison is on), checked while
// collected, focused while current.
#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// The accessible interface of a TFolderListBox. The results screen installs it as a factory
// (InstallResultsAccessible, once per program however often it is called) before it makes its lists.
QAccessibleInterface* ResultsListAccessibleFactory(const QString& aClassName, QObject* aObject);
void InstallResultsAccessible();
