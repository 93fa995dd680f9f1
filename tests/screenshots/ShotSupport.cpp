// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShotSupport.h"

#include "engine/core/TranslationSupport.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdio>

// Returning 2 makes main print the usage text after this message.
int WrongOption(const std::string& aOption)
{
    std::fprintf(stderr, "unknown option: %s\n", aOption.c_str());
    return 2;
}

// Runs a local event loop that quits after the given time, so that timers, layout and painting
// proceed while the caller waits.
void Wait(int aMilliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(aMilliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Checks at most 500 times, 10 ms apart, so it gives up after about 5 s. It does not tell the
// caller whether aDone ever became true.
void WaitUntil(const std::function<bool()>& aDone)
{
    for (int i = 0; i < 500 && !aDone(); ++i)
        Wait(10);
}

bool IsLanguageCode(const std::string& aWord)
{
    // Accepts any two lowercase ASCII letters, such as "zz", and not only the languages in the
    // usage text.
    return aWord.size() == 2 && aWord[0] >= 'a' && aWord[0] <= 'z' && aWord[1] >= 'a' && aWord[1] <= 'z';
}

std::string ShotLanguagesPath()
{
    return qEnvironmentVariableIsSet("QUARVEL_LANGUAGES") ? qEnvironmentVariable("QUARVEL_LANGUAGES").toStdString()
                                                          : std::string(QUARVEL_SOURCE_DIR "/resources/Languages");
}

void UseLanguage(const std::string& aCode, const std::string& aFolder)
{
    // An empty aFolder falls back to $QUARVEL_LANGUAGES, or else the source tree's folder.
    LanguageController().SetLanguagesPath(aFolder.empty() ? ShotLanguagesPath() : aFolder);
    LanguageController().SetCurrentLanguage(aCode);
}

// Takes the whole primary screen, which comes out empty when running offscreen.
QPixmap GrabScreen() { return QGuiApplication::primaryScreen()->grabWindow(0); }

bool SaveShot(const QPixmap& aShot, const QString& aFile)
{
    if (aShot.save(aFile, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(aFile));
    return false;
}

bool SaveShot(QWidget* aWidget, const QString& aFile) { return SaveShot(aWidget->grab(), aFile); }

QString WithSuffix(const QString& aFile, const QString& aSuffix)
{
    QString named = aFile;
    // Inserts the suffix before a trailing ".png", or otherwise at the end. For example,
    // "shot.png" with "-de" gives "shot-de.png", and "shot" gives "shot-de".
    named.insert(aFile.endsWith(QStringLiteral(".png")) ? aFile.size() - 4 : aFile.size(), aSuffix);
    return named;
}
