// A long computation on a worker thread whose result reaches the window's thread only while it
// is still wanted: a run overtaken by a newer one, stopped, or whose owner went ends by itself,
// unseen, and a failed run ends as a stopped one does.
#include "support/test_app.h"

#include "ui/common/background_work.h"

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace dalvira;

namespace {

using Progress = BackgroundWork::Progress;

// On the worker thread: waits until the run is told to stop, for a while at most; whether it
// was told.
bool toldToStop(const std::atomic<bool>* cancel) {
    const QDeadlineTimer deadline(20000);
    while (!cancel->load()) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(1);
    }
    return true;
}

// What the window would see of the runs of one BackgroundWork.
struct Seen {
    QList<bool> running;
    std::vector<int> progress;
    std::vector<int> results;

    explicit Seen(BackgroundWork* work) {
        QObject::connect(work, &BackgroundWork::runningChanged, work,
                         [this](bool now) { running.push_back(now); });
        QObject::connect(work, &BackgroundWork::progressChanged, work,
                         [this](int permille) { progress.push_back(permille); });
    }
    std::function<void(int)> done() {
        return [this](int result) { results.push_back(result); };
    }
};

enum class Stopped { ByStop, ByOwnerGone };

} // namespace

Q_DECLARE_METATYPE(Stopped)

class BackgroundWorkTest : public QObject {
    Q_OBJECT

private slots:
    // The first run, overtaken, sees its flag; its late progress and result never show, and
    // the second's do.
    void overtakenRunGivesWayToTheNewOne() {
        BackgroundWork work;
        Seen seen(&work);
        auto firstTold = std::make_shared<std::atomic<int>>(0); // 1 told, 2 never told
        work.start<int>(
            [firstTold](const Progress& progress, const std::atomic<bool>* cancel) {
                const bool told = toldToStop(cancel);
                progress(0.9);
                firstTold->store(told ? 1 : 2);
                return 1;
            },
            seen.done());
        work.start<int>(
            [](const Progress& progress, const std::atomic<bool>*) {
                progress(0.5);
                return 2;
            },
            seen.done());
        QTRY_VERIFY_WITH_TIMEOUT(!work.running() && firstTold->load() != 0, 30000);
        QCOMPARE(firstTold->load(), 1);
        QTest::qWait(100); // room for anything the first run still had on its way
        QCOMPARE(seen.results, std::vector<int>{2});
        QCOMPARE(seen.running, (QList<bool>{true, false, true, false}));
        QVERIFY(!seen.progress.empty() && seen.progress.front() == 0);
        QCOMPARE(seen.progress.back(), 500);
        QVERIFY(std::find(seen.progress.begin(), seen.progress.end(), 900) == seen.progress.end());
    }

    // Stopped, or its owner destroyed, a run is told so, ends by itself and gives nothing; a
    // destroyed owner says nothing either, as the window around it may be half gone.
    void stoppedRunEndsUnseen_data() {
        QTest::addColumn<Stopped>("how");
        QTest::addColumn<QList<bool>>("running");
        QTest::newRow("stop") << Stopped::ByStop << QList<bool>{true, false};
        QTest::newRow("owner gone") << Stopped::ByOwnerGone << QList<bool>{true};
    }
    void stoppedRunEndsUnseen() {
        QFETCH(Stopped, how);
        QFETCH(QList<bool>, running);
        auto work = std::make_unique<BackgroundWork>();
        Seen seen(work.get());
        auto told = std::make_shared<std::atomic<int>>(0);
        work->start<int>(
            [told](const Progress&, const std::atomic<bool>* cancel) {
                told->store(toldToStop(cancel) ? 1 : 2);
                return 1;
            },
            seen.done());
        QVERIFY(work->running());
        if (how == Stopped::ByStop) {
            work->stop();
            QVERIFY(!work->running());
        } else {
            work.reset();
        }
        QTRY_VERIFY_WITH_TIMEOUT(told->load() != 0, 30000);
        QCOMPARE(told->load(), 1);
        QTest::qWait(100);
        QVERIFY(seen.results.empty());
        QCOMPARE(seen.running, running);
    }

    // A computation that throws leaves the window as a stopped one does, never half running.
    void failedRunEndsWithoutResult() {
        BackgroundWork work;
        Seen seen(&work);
        work.start<int>(
            [](const Progress&, const std::atomic<bool>*) -> int {
                throw std::runtime_error("the computation failed");
            },
            seen.done());
        QTRY_VERIFY_WITH_TIMEOUT(!work.running(), 30000);
        QVERIFY(seen.results.empty());
        QCOMPARE(seen.running, (QList<bool>{true, false}));
    }
};

DALVIRA_TEST_MAIN(BackgroundWorkTest)
#include "background_work_test.moc"
