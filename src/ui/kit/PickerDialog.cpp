// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/PickerDialog.h"

#include "platform/FolderListing.h"
#include "ui/kit/AppDialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <vector>

namespace {

bool IsShownLossily(const QString& aPath) { return aPath.contains(QChar::ReplacementCharacter); }

// A path or name as the dialog shows it, as one of ours. Linux: the file-name encoding's bytes.
// Windows: UTF-8 with the system's separators (QFile's 8-bit form there is the ANSI code page,
// which cannot hold every name).
std::string Bytes(const QString& aText)
{
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(aText).toStdString();
#else
    return QFile::encodeName(aText).toStdString();
#endif
}

} // namespace

TPickerDialog::TPickerDialog(QWidget* aParent, const QString& aCaption) : QFileDialog(aParent, aCaption)
{
    setOption(QFileDialog::DontUseNativeDialog);
}

bool TPickerDialog::CanShow() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

bool TPickerDialog::Run()
{
    resize(sizeHint());
    FitIntoWorkArea(this);
    return exec() == QDialog::Accepted;
}

void TPickerDialog::showEvent(QShowEvent* aEvent)
{
    QFileDialog::showEvent(aEvent);
    FitIntoWorkArea(this); // now with the window system's frame known
}

QString PickerShown(std::string_view aPath)
{
#ifdef Q_OS_WIN
    return QString::fromUtf8(aPath.data(), static_cast<qsizetype>(aPath.size()));
#else
    return QFile::decodeName(QByteArray(aPath.data(), static_cast<qsizetype>(aPath.size())));
#endif
}

std::optional<std::string> PickedFolderPath(const QString& aShown)
{
    // A name without replacement characters is valid UTF-8 and comes back as it was; on Windows
    // every name is Unicode.
#ifndef Q_OS_WIN
    if (!IsShownLossily(aShown))
#endif
        return Bytes(aShown);
    std::string path;
    for (const QString& part : aShown.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (!IsShownLossily(part)) {
            path += '/' + Bytes(part);
            continue;
        }
        std::vector<std::string> matches;
        const auto collect = [&matches, &part](std::string_view aName, std::int64_t) {
            if (PickerShown(aName) == part)
                matches.emplace_back(aName);
        };
        const std::string parent = path.empty() ? std::string("/") : path;
        ListFolder(parent, TListWhat::lwFolders, collect);
        ListFolder(parent, TListWhat::lwFiles, collect); // links to folders
        if (matches.size() > 1)
            return std::nullopt;
        path += '/' + (matches.empty() ? Bytes(part) : matches.front());
    }
    return path.empty() ? std::string("/") : path;
}
