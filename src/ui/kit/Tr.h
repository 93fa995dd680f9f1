// SPDX-License-Identifier: GPL-3.0-or-later
// Translate for the UI: an English key in, the shown text out as a QString.
#pragma once

#include "engine/core/TranslationSupport.h"

#include <QString>

#include <string>
#include <string_view>

inline QString Tr(std::string_view aText) { return QString::fromStdString(Translate(std::string(aText))); }
inline QString Tr(const char* aText) { return Tr(std::string_view(aText)); }
inline QString Tr(const QString& aText) { return Tr(aText.toStdString()); }
