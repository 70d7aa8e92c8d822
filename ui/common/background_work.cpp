/*
 * Runs one computation at a time on a QtConcurrent thread, watched by a QFutureWatcher that this
 * object owns. current_ marks the only run whose signals still count: release and the finished
 * handler both clear it, so a late signal from a watcher that was let go finds current_ changed
 * and is ignored.
 */
#include "background_work.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

namespace dalvira {

BackgroundWork::BackgroundWork(QObject* parent) : QObject(parent) {}

BackgroundWork::~BackgroundWork() {
    release();
}

void BackgroundWork::release() {
    if (!current_) return;
    // The flag is set before this object drops its share of it. The thread holds its own copy of
    // the shared pointer, so the flag outlives this reset.
    cancel_->store(true);
    cancel_.reset();
    // The thread goes on until it sees the flag; its future outlives the watcher.
    current_->deleteLater();
    current_ = nullptr;
}

void BackgroundWork::stop() {
    if (!running()) return;
    release();
    emit runningChanged(false);
}

void BackgroundWork::run(std::function<void(const Progress&, const std::atomic<bool>*)> work,
                         std::function<void()> finished) {
    // stop rather than release, so listeners see runningChanged(false) for the old run before
    // runningChanged(true) for the new one.
    stop();
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    cancel_ = cancel;
    auto* watcher = new QFutureWatcher<void>(this);
    current_ = watcher;
    // A watcher let go may still have signals on their way: they are dropped unseen.
    connect(watcher, &QFutureWatcherBase::progressValueChanged, this, [this, watcher](int value) {
        if (watcher == current_) emit progressChanged(value);
    });
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, finished = std::move(finished)] {
                if (watcher != current_) return; // stopped or overtaken
                watcher->deleteLater();
                current_ = nullptr;
                // All state is cleared before finished() runs, so a done callback that starts
                // another run finds nothing under way.
                cancel_.reset();
                emit runningChanged(false);
                finished();
            });
    emit progressChanged(0);
    emit runningChanged(true);
    watcher->setFuture(QtConcurrent::run([cancel, work = std::move(work)](QPromise<void>& promise) {
        promise.setProgressRange(0, 1000);
        // The 0 to 1 fraction maps onto the 0 to 1000 range, so 0.5 becomes 500. The raw flag
        // pointer stays valid because the lambda holds `cancel`.
        work([&promise](double done) { promise.setProgressValue(static_cast<int>(done * 1000)); },
             cancel.get());
    }));
}

} // namespace dalvira
