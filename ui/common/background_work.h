#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

template <typename T> class QFutureWatcher;

namespace dalvira {

// A long computation run on a worker thread, so that the window that asked for it goes on
// answering: progress in thousandths, a stop that the computation sees at its next check of the
// flag it is given, and the result handed back on the window's thread. One run at a time:
// starting another stops the one under way, and a stopped run's result is dropped unseen.
class BackgroundWork : public QObject {
    Q_OBJECT

public:
    // How far the computation has come, from 0 to 1; called on the worker thread.
    using Progress = std::function<void(double done)>;
    // The computation. It runs on the other thread while the window goes on: it must take
    // everything it needs by value and touch no window. It should end soon once `cancel` is set.
    template <class Result>
    using Work = std::function<Result(const Progress& progress, const std::atomic<bool>* cancel)>;

    explicit BackgroundWork(QObject* parent = nullptr);
    // Stops a run under way without a word: the window around this object is going. Its thread
    // ends by itself, its result dropped: it holds only what it was given, never this object.
    ~BackgroundWork() override;

    // Runs `work` on a worker thread and hands its result to `done` on this object's thread,
    // unless the run is stopped or overtaken by another first. A computation that throws gives
    // no result: the run ends as a stopped one does.
    template <class Result> void start(Work<Result> work, std::function<void(Result)> done) {
        auto result = std::make_shared<std::optional<Result>>();
        auto compute = [work = std::move(work), result](const Progress& progress,
                                                        const std::atomic<bool>* cancel) {
            result->emplace(work(progress, cancel));
        };
        run(std::move(compute), [done = std::move(done), result] {
            if (*result) done(std::move(**result));
        });
    }

    // Stops the run under way, if any; its `done` is never called.
    void stop();
    bool running() const { return current_ != nullptr; }

signals:
    // A run started (true: its progress is at 0), or ended, finished or stopped (false). When
    // it finished, its `done` is called after this.
    void runningChanged(bool running);
    // How far the run under way has come, in thousandths.
    void progressChanged(int permille);

private:
    void run(std::function<void(const Progress&, const std::atomic<bool>*)> work,
             std::function<void()> finished);
    // Lets the run under way go: its flag set, its watcher on its way out.
    void release();

    QFutureWatcher<void>* current_ = nullptr;   // the run whose result is still wanted
    std::shared_ptr<std::atomic<bool>> cancel_; // shared with that run's thread
};

} // namespace dalvira
