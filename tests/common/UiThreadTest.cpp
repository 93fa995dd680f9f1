// SPDX-License-Identifier: GPL-3.0-or-later
// The worker-to-UI hand-over: work reaches the UI thread while its receiver exists, and a worker
// never waits for a receiver that is gone.
#include "common/UiThread.h"
#include "support/ThreadAsleep.h"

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

    void blockingHandOverRunsOnTheUiThreadAndReportsAGoneReceiver()
    {
        auto receiver = std::make_unique<QObject>();
        const TUiReceiver handle(receiver.get());
        // On the UI thread itself: at once, without waiting for an event loop.
        int direct = 0;
        QVERIFY(InvokeOnUiThreadBlocking(handle, [&direct] { ++direct; }));
        QCOMPARE(direct, 1);

        // From a worker: the worker waits until the UI thread has run the work.
        QThread* ranOn = nullptr;
        std::atomic<int> result{-1};
        std::thread worker(
            [&] { result = InvokeOnUiThreadBlocking(handle, [&ranOn] { ranOn = QThread::currentThread(); }) ? 1 : 0; });
        QTRY_COMPARE(result.load(), 1);
        worker.join();
        QCOMPARE(ranOn, QThread::currentThread());

        // The receiver goes while a worker waits, without the UI thread ever running the work.
        std::atomic<bool> ran{false};
        std::atomic<pid_t> waiter{0};
        result = -1;
        std::thread waiting([&] {
            waiter = testsupport::ThreadTid();
            result = InvokeOnUiThreadBlocking(handle, [&ran] { ran = true; }) ? 1 : 0;
        });
        // No events processed: the worker goes to sleep waiting for us.
        QVERIFY(testsupport::AsleepWithin(waiter, std::chrono::seconds(20)));
        QCOMPARE(result.load(), -1);
        receiver.reset();
        waiting.join(); // returns: the worker was woken
        QCOMPARE(result.load(), 0);
        QCoreApplication::sendPostedEvents(); // what it posted, if anything is left of it
        QVERIFY(!ran);
        QVERIFY(!handle.Alive());
        QVERIFY(!InvokeOnUiThreadBlocking(handle, [] {}));
        QVERIFY(!PostToUiThread(handle, [] {}));
    }

    void handlesForOneReceiverShareOneGate()
    {
        QObject receiver;
        const TUiReceiver first(&receiver);
        const TUiReceiver second(&receiver);
        QCOMPARE(receiver.children().size(), 1);
        int runs = 0;
        QVERIFY(PostToUiThread(first, [&runs] { ++runs; }));
        QVERIFY(PostToUiThread(second, [&runs] { ++runs; }));
        QTRY_COMPARE(runs, 2);
    }
};

QTEST_MAIN(TUiThreadTest)
#include "UiThreadTest.moc"
