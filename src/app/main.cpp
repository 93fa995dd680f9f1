// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up in a fixed order: log, translation, settings, then the main window.
#include "app/AppRuntime.h"
#include "app/MainForm.h"
#include "common/AppLog.h"
#include "common/AppSettings.h"
#include "common/TranslationSupport.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Logging, the languages path and the settings are set up before the QApplication exists; the
    // window is created only after all three.
    AppLog().Initialize(kAppName, kLogFilePrefix, "", kLogCleanPeriodDays, TLogLevel::All);
    AppLog().WriteLog("Application startup", TLogLevel::All);
    LanguageController().SetLanguagesPath(GetAppPath() + kLanguagesFolderName);
    AppSettings().LoadSettings();

    QApplication app(argc, argv);
    TfmMain mainForm;
    mainForm.show();
    // Runs the event loop until the application quits; the log entry after it is written only when
    // the loop returns.
    const int rc = app.exec();

    AppLog().WriteLog("Application shutdown", TLogLevel::All);
    return rc == 0 ? 0 : rc;
}
