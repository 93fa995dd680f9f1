// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt side of translation: re-translating labels and menus, and the auto-translating widgets.
//
// Wiring: InstallUiTranslation() runs as the application object starts (in every program that links
// this file) and again when the main window is created. From then on every
// selection of a language (TLanguageController::SetCurrentLanguage) first re-translates every
// auto-translating widget of every open window (ReapplyAllWindows), then sends
// TUpdateTranslationsMessage, on which the visible screen re-sets its own texts. Qt's own texts
// (the folder picker, standard buttons, context menus of text fields) follow the same selection
// through Qt's translation of itself (LoadQtTranslation).
//
// All functions run on the user-interface thread.
#pragma once

#include <string>

class QAction;
class QMenu;
class QWidget;

// Sets every QLabel at or under aWidget to Translate of its current text. A label that shows rich
// text is reset to its plain text first, in Qt::AutoText format: its formatting ranges are lost, and
// a screen that added coloured or underlined ranges sets them again afterwards with setText(html).
// The children of a label are not visited, nor are labels that show a picture or are marked with
// SetNoTranslate.
void TranslateTextTree(QWidget* aWidget);

// Re-translates the items of a menu and of its sub-menus. The first call stores each item's caption
// in the dynamic property "TagString" (unless it is filled already); from then on that text is the
// item's untranslated caption and the caption is Translate of it. Separators and widget items are
// skipped. The QAction form takes an item that holds a sub-menu.
void TranslateMenuItems(QMenu* aMenu);
void TranslateMenuItems(QAction* aItem);

// Marks a widget as auto-translating (dynamic property "AutoTranslate"): its caption (QLabel,
// QAbstractButton, QGroupBox) and its tooltip pass through Translate whenever the look of the
// windows is re-applied. Marking it translates it at once.
void SetAutoTranslate(QWidget* aWidget, bool aOn);
bool IsAutoTranslate(const QWidget* aWidget);

// Marks a label whose text is data (a path, a name, a size) so that TranslateTextTree leaves it
// alone (dynamic property "NoTranslate").
void SetNoTranslate(QWidget* aWidget, bool aOn);

// Re-translates every auto-translating widget of every top-level widget. Does nothing without a
// QApplication.
void ReapplyAllWindows();

// Loads Qt's translation of its own texts for a language code ("de"): qtbase_<code>.qm from Qt's
// translations folder (QLibraryInfo::TranslationsPath; package qt6-translations-l10n), in place
// of the one loaded before. English, or a language without such a file, removes it, so that Qt
// speaks English. Qt then re-translates its open widgets (QEvent::LanguageChange). Returns
// whether a translation is installed now. Does nothing without an application object.
bool LoadQtTranslation(const std::string& aCode);

// Installs the translation controller's retranslate hook (Qt's translation for the language, then
// ReapplyAllWindows) and loads Qt's translation for the current language at once.
void InstallUiTranslation();
