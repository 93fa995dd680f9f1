// SPDX-License-Identifier: GPL-3.0-or-later
// A file of a given size for the trees that the UI tests scan, made by setting its length (sparse
// where the file system allows it, so that gigabytes cost nothing), with the folders above it.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace testsupport {

// Makes aPath aSize bytes long; false when it cannot be made.
[[nodiscard]] inline bool MakeFile(const QString& aPath, qint64 aSize)
{
    QDir().mkpath(QFileInfo(aPath).path());
    QFile f(aPath);
    return f.open(QIODevice::WriteOnly) && f.resize(aSize);
}

} // namespace testsupport
