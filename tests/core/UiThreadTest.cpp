// SPDX-License-Identifier: GPL-3.0-or-later
// The worker-to-UI hand-over: work reaches the UI thread while its receiver exists, and is
// dropped once it is gone.
#include "ui/kit/UiThread.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

class TUiThreadTest : public QObject {
    Q_OBJECT

private slots:
    void workerResultIsAppliedOnTheUiThreadOnlyWhileTheReceiverLives()
    {
        auto receiver = std::make_unique<QObject>();
        QThread* applyThread = nullptr;
        int applied = 0;
        RunOnWorkerThread(
            receiver.get(), [] { return 42; },
            [&](int aValue) {
                applied = aValue;
                applyThread = QThread::currentThread();
            });
        QTRY_COMPARE(applied, 42);
        QCOMPARE(applyThread, QThread::currentThread());

        // The receiver goes before the worker's result: it is dropped, nothing runs.
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> finished{false};
        auto late = std::make_shared<int>(0);
        RunOnWorkerThread(
            receiver.get(),
            [released, &finished] {
                released.wait();
                finished = true;
                return 7;
            },
            [late](int aValue) { *late = aValue; });
        receiver.reset();
        release.set_value();
        QTRY_VERIFY(finished.load());
        // The result is dropped, not run: its apply step (and our copy in it) goes away unrun.
        QTRY_COMPARE(late.use_count(), 1L);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(*late, 0);
    }

    void workPostedFromAWorkerRunsOnTheUiThreadUntilTheReceiverGoes()
    {
        auto receiver = std::make_unique<QObject>();
        const TUiReceiver handle(receiver.get());
        QThread* ranOn = nullptr;
        bool posted = false;
        std::thread([&] { posted = handle.Post([&ranOn] { ranOn = QThread::currentThread(); }); }).join();
        QVERIFY(posted);
        QTRY_COMPARE(ranOn, QThread::currentThread());

        // Posted before the receiver goes, run after: dropped. Posted after: refused.
        bool ran = false;
        std::thread([&] { posted = handle.Post([&ran] { ran = true; }); }).join();
        QVERIFY(posted);
        receiver.reset();
        QCoreApplication::sendPostedEvents();
        QVERIFY(!ran);
        QVERIFY(!handle.Alive());
        QVERIFY(!handle.Post([&ran] { ran = true; }));
        QCoreApplication::sendPostedEvents();
        QVERIFY(!ran);
    }

    void handlesForOneReceiverShareOneGate()
    {
        QObject receiver;
        const TUiReceiver first(&receiver);
        const TUiReceiver second(&receiver);
        QCOMPARE(receiver.children().size(), 1);
        int runs = 0;
        QVERIFY(first.Post([&runs] { ++runs; }));
        QVERIFY(second.Post([&runs] { ++runs; }));
        QTRY_COMPARE(runs, 2);
    }
};

QTEST_MAIN(TUiThreadTest)
#include "UiThreadTest.moc"
