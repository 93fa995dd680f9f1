// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of drives and folders: the desktop's icon theme first, the program's own SVG pictures
// when the theme has none.
#include "ui/kit/PathIcon.h"

#include "platform/PathUtil.h"

#include <QApplication>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <filesystem>
#include <initializer_list>
#include <system_error>

namespace {

constexpr int kIconSize = 48;

// Without an application object the ratio is 1, so pictures are then made at 48 device pixels.
qreal Ratio() { return qApp != nullptr ? qApp->devicePixelRatio() : 1.0; }

void Clear(QPixmap& aPixmap)
{
    const qreal dpr = Ratio();
    // Sized in device pixels but marked with the ratio: at ratio 2 this is 96 x 96 pixels that
    // paint as 48 x 48.
    aPixmap = QPixmap(QSize(kIconSize, kIconSize) * dpr);
    aPixmap.setDevicePixelRatio(dpr);
    aPixmap.fill(Qt::transparent);
}

bool FromTheme(std::initializer_list<const char*> aNames, QPixmap& aPixmap)
{
    // The names are tried in order; the first that the theme has and that gives a picture wins,
    // and aPixmap is left untouched when none does.
    for (const char* name : aNames) {
        const QString n = QString::fromLatin1(name);
        if (!QIcon::hasThemeIcon(n))
            continue;
        const QPixmap pm = QIcon::fromTheme(n).pixmap(QSize(kIconSize, kIconSize), Ratio());
        if (pm.isNull())
            continue;
        Clear(aPixmap);
        QPainter p(&aPixmap);
        // Drawn into the 48 x 48 box, so a theme picture of another size is scaled to fit.
        p.drawPixmap(QRect(0, 0, kIconSize, kIconSize), pm);
        return true;
    }
    return false;
}

bool FromSvg(const char* aResource, QPixmap& aPixmap)
{
    QSvgRenderer svg(QString::fromLatin1(aResource));
    // Invalid when the resource is missing or unreadable; aPixmap is then left untouched.
    if (!svg.isValid())
        return false;
    Clear(aPixmap);
    QPainter p(&aPixmap);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p, QRectF(0, 0, kIconSize, kIconSize));
    return true;
}

} // namespace

bool GetDriveIcon(TDriveKind aKind, QPixmap& aPixmap)
{
    switch (aKind) {
    case TDriveKind::dkRemovable:
        return FromTheme({"drive-removable-media-usb", "drive-removable-media"}, aPixmap) ||
            FromSvg(":/images/drive-removable.svg", aPixmap);
    case TDriveKind::dkNetwork:
        return FromTheme({"folder-remote", "network-server"}, aPixmap) ||
            FromSvg(":/images/drive-network.svg", aPixmap);
    case TDriveKind::dkRamDisk:
        return FromTheme({"media-memory"}, aPixmap) || FromSvg(":/images/drive-ram.svg", aPixmap);
    case TDriveKind::dkFixed:
    // Fixed and unknown drives both fall through to the hard-disk picture below.
    case TDriveKind::dkUnknown: break;
    }
    return FromTheme({"drive-harddisk"}, aPixmap) || FromSvg(":/images/drive-fixed.svg", aPixmap);
}

bool GetPathIcon(const std::string& aPath, QPixmap& aPixmap)
{
    // Cleared first, so a caller gets a transparent picture whenever this returns false, including
    // for an empty path.
    Clear(aPixmap);
    if (aPath.empty())
        return false;
    std::error_code ec;
    // An error while checking counts as not a folder, so a path that does not exist is judged as a
    // file by its name.
    if (std::filesystem::is_directory(ToFsPath(aPath), ec))
        return LoadStockFolderIcon(aPixmap);
    // A file: the theme's icon of its type, judged by the name alone.
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QString::fromStdString(aPath), QMimeDatabase::MatchExtension);
    // The type's own icon name is tried before its generic one, and an empty name is skipped.
    for (const QString& name : {type.iconName(), type.genericIconName()}) {
        // Kept in a named variable so the bytes that FromTheme receives outlive the call.
        const QByteArray latin = name.toLatin1();
        if (!name.isEmpty() && FromTheme({latin.constData()}, aPixmap))
            return true;
    }
    Clear(aPixmap);
    return false;
}

bool LoadIconFromResourceSpec(const std::string& aSpec, QPixmap& aPixmap)
{
    if (aSpec.empty())
        return false;
    // Only the theme is asked: there is no picture of the program's own to fall back on, and
    // aPixmap is left as it was on failure.
    return FromTheme({aSpec.c_str()}, aPixmap);
}

bool LoadStockFolderIcon(QPixmap& aPixmap)
{
    return FromTheme({"folder"}, aPixmap) || FromSvg(":/images/folder.svg", aPixmap);
}
