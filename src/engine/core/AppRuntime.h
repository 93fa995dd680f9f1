// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program's own files and the user's data live. None of these creates a folder.
#pragma once

#include <string>

inline constexpr const char* kAppName = "Quarvel";
inline constexpr const char* kProductName = "Quarvel";
inline constexpr const char* kLogFilePrefix = "qrv";
inline constexpr int kLogCleanPeriodDays = 7;
inline constexpr const char* kLanguagesFolderName = "Languages";
inline constexpr const char* kInstalledDataFolder = "../share/quarvel/";
inline constexpr const char* kLogsFolderName = "Logs";

// The program folder, ending in a separator.
std::string GetAppPath();
// The folder of the language files: "Languages" beside the program (a build tree, a portable
// copy), else the installed one, "../share/quarvel/Languages" from the program's folder. Without
// either, the one beside the program. No trailing separator.
std::string GetLanguagesPath();
// The same for a program folder aAppPath (ending in a separator).
std::string LanguagesPathFor(const std::string& aAppPath);
// The per-user data folder for aName, ending in a separator. Empty when the system cannot report
// the user's application-data folder (Linux: no configuration folder, no home folder and no entry
// in the password database, or a configuration folder that is the root): the program then keeps
// no settings and no log file.
std::string GetUserDataPath(const std::string& aName);
// GetUserDataPath(aName) + "Logs", without a trailing separator; empty without a data folder.
std::string GetLogsPath(const std::string& aName);
