// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Startup.h"

#include "app/MainForm.h"
#include "common/AppLog.h"
#include "common/AppRuntime.h"
#include "common/AppSettings.h"
#include "common/LogFlushTimer.h"
#include "common/ThreadAffinity.h"
#include "common/TranslationSupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

void ShowStartupError(const char* aText)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Quarvel"), QString::fromUtf8(aText), QMessageBox::Ok);
        box.exec();
    } else {
        std::fprintf(stderr, "%s\n", aText);
    }
}

// Deletes the main window unless it deleted itself on closing.
struct TMainFormGuard {
    QPointer<TfmMain> Form;
    ~TMainFormGuard() { delete Form.data(); }
};

} // namespace

int RunQuarvel(int argc, char** argv)
{
    std::unique_ptr<QApplication> app;
    try {
        // The log's flush timer needs the application object, so that comes first; it neither
        // logs nor loads anything, so the order of the services below is unchanged.
        app = std::make_unique<QApplication>(argc, argv);
        SetUiThread(std::this_thread::get_id());

        AppLog().Initialize(kAppName, kLogFilePrefix, "", kLogCleanPeriodDays, TLogLevel::All);
        TLogFlushTimer flushTimer;
        TQtLogForwarder qtMessages;
        AppLog().WriteLog("Application startup", TLogLevel::All);

        LanguageController().SetLanguagesPath(GetLanguagesPath());
        AppSettings().LoadSettings();

        TMainFormGuard mainForm{new TfmMain()};
        mainForm.Form->show();
        QApplication::exec();

        AppLog().WriteLog("Application shutdown", TLogLevel::All);
        // The time check may have left this last entry in the buffer, and nothing flushes it at
        // exit; commit it so that every run ends with it in the file. A log that cannot be written
        // has said so once already and does not spoil the exit.
        AppLog().Commit();
    } catch (const std::exception& e) {
        ShowStartupError(e.what());
        return 1;
    }
    return 0;
}
