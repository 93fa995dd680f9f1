// SPDX-License-Identifier: GPL-3.0-or-later
// The UI side of the platform layer: pictures of drives and folders, and the folder picker.
#include "ui/kit/FolderPicker.h"
#include "ui/kit/PathIcon.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Share of pixels that are not fully transparent.
double Coverage(const QPixmap& aPixmap)
{
    // Converting to ARGB32 first makes qAlpha read a real alpha value whatever format the pixmap
    // had.
    const QImage img = aPixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int painted = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            painted += qAlpha(img.pixel(x, y)) != 0 ? 1 : 0;
    // A null image has width and height 0, so it returns 0 rather than dividing by zero.
    return img.isNull() ? 0.0 : double(painted) / (img.width() * img.height());
}

// Runs aAction on the folder dialog once it is open.
void OnDialog(const std::function<void(QFileDialog*)>& aAction)
{
    // SelectFolders blocks in a modal dialog, so this timer must be started before that call and
    // then fires inside the dialog's event loop. Every 20 ms it checks whether the active modal
    // widget is a QFileDialog. It stops and schedules its own deletion before running the action,
    // so the action runs once. The timer has no parent; deleteLater is what frees it.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, aAction] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            aAction(dialog);
        }
    });
    timer->start();
}

} // namespace

class TPlatformUiTest : public QObject {
    Q_OBJECT

private slots:
    void pictures()
    {
        QTemporaryDir dir;
        QPixmap pm;
        for (const TDriveKind kind : {TDriveKind::dkFixed, TDriveKind::dkRemovable, TDriveKind::dkNetwork,
                                      TDriveKind::dkRamDisk, TDriveKind::dkUnknown}) {
            // Every kind, dkUnknown included, yields a 48 by 48 picture (device-independent size)
            // with more than a fifth of its pixels painted.
            QVERIFY(GetDriveIcon(kind, pm));
            QCOMPARE(pm.deviceIndependentSize().toSize(), QSize(48, 48));
            QVERIFY(Coverage(pm) > 0.2);
        }
        QVERIFY(GetPathIcon(dir.path().toStdString() + "/", pm));
        QVERIFY(Coverage(pm) > 0.2);
        QVERIFY(LoadStockFolderIcon(pm));
        QVERIFY(Coverage(pm) > 0.2);

        // An empty path returns false and must also leave pm with no painted pixels, not the
        // folder picture it held before.
        QVERIFY(!GetPathIcon("", pm));
        QCOMPARE(Coverage(pm), 0.0);
        QVERIFY(!LoadIconFromResourceSpec("", pm));
        QVERIFY(!LoadIconFromResourceSpec("no-such-icon-in-any-theme", pm));
    }

    void ownPictures()
    {
        // Every fallback picture renders.
        QImage sheet(5 * 56, 56, QImage::Format_ARGB32);
        sheet.fill(QColor(0x29, 0x2C, 0x32));
        QPainter p(&sheet);
        int x = 4;
        for (const char* name : {"drive-fixed", "drive-removable", "drive-network", "drive-ram", "folder"}) {
            const QPixmap pm(QString(":/images/%1.svg").arg(QLatin1String(name)));
            QVERIFY2(!pm.isNull(), name);
            QVERIFY2(Coverage(pm) > 0.15, name);
            p.drawPixmap(x, 4, 48, 48, pm);
            x += 56;
        }
        p.end();
        if (const QByteArray out = qgetenv("QUARVEL_SHOT"); !out.isEmpty())
            sheet.save(QString::fromLocal8Bit(out));
    }

    void pickerCancelled()
    {
        // The stale entry checks that a cancelled pick empties the list, and that it does not keep
        // what the list held before.
        std::vector<std::string> folders = {"stale"};
        OnDialog([](QFileDialog* d) { d->reject(); });
        QVERIFY(!SelectFolders(nullptr, "Select one or more folders", "", folders, true));
        QVERIFY(folders.empty());
    }

    void pickerChoosesSeveralFolders()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("one"));
        QVERIFY(QDir(dir.path()).mkpath("two words"));
        QVERIFY(QDir(dir.path()).mkpath("three"));
        std::vector<std::string> folders;
        QString title;
        bool sidebarSingle = false;
        OnDialog([&](QFileDialog* d) {
            title = d->windowTitle();
            auto* view = d->findChild<QAbstractItemView*>("listView");
            auto* sidebar = d->findChild<QAbstractItemView*>("sidebar");
            // The side panel must either be absent or not allow extended selection, while several
            // folders are chosen in the list view.
            sidebarSingle = sidebar == nullptr || sidebar->selectionMode() != QAbstractItemView::ExtendedSelection;
            auto* model = qobject_cast<QFileSystemModel*>(view->model());
            const QModelIndex root = model->index(dir.path());
            // QFileSystemModel fills its rows in the background, so this waits until all three
            // folders are there before selecting.
            QTRY_COMPARE(model->rowCount(root), 3);
            view->selectionModel()->select(model->index(dir.path() + "/one"),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
            view->selectionModel()->select(model->index(dir.path() + "/two words"),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
            // accept is called through the meta-object system, as the slot it is, once the two
            // rows (one with a blank in its name) are selected.
            QMetaObject::invokeMethod(d, "accept");
        });
        QVERIFY(SelectFolders(nullptr, "Pick", dir.path().toStdString(), folders, true));
        QCOMPARE(title, QString("Pick"));
        QVERIFY(sidebarSingle);
        // Sorted first, so the checks below do not rely on the order in which SelectFolders
        // returns the folders.
        std::sort(folders.begin(), folders.end());
        QCOMPARE(folders.size(), std::size_t(2));
        QCOMPARE(QString::fromStdString(folders[0]), dir.path() + "/one");
        QCOMPARE(QString::fromStdString(folders[1]), dir.path() + "/two words");
    }
};

// QTEST_MAIN makes the QApplication that the dialogs and pixmaps need, then runs the private slots
// in order.
QTEST_MAIN(TPlatformUiTest)
#include "PlatformUiTest.moc"
