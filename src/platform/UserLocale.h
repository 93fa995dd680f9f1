// SPDX-License-Identifier: GPL-3.0-or-later
// The user's locale as the system names it, for the default interface language.
// Backends: linux/, windows/.
#pragma once

#include <string>

// Linux: the first set one of LC_ALL, LC_MESSAGES and LANG ("de_DE.UTF-8"). Windows: the ISO 639
// language name of the user's default locale ("de"). Empty when the system names none.
std::string UserLocaleName();
