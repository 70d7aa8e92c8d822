/*
 * Runs a file reader on a worker thread, reports its progress as 0 to 1000 and calls the finished
 * callback on this object's thread. Only one reading is current: a new run or a cancel detaches
 * the current watcher, and its later signals are ignored.
 */
#include "background_reading.h"

#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <sstream>

namespace dalvira {

BackgroundReading::BackgroundReading(QObject* parent) : QObject(parent) {}

BackgroundReading::~BackgroundReading() {
    cancel();
}

void BackgroundReading::cancel() {
    if (!current_) return;
    // The watcher stays until its reading has ended, then deletes itself.
    current_->cancel();
    current_ = nullptr;
}

void BackgroundReading::run(const QString& path,
                            std::function<void(core::ByteSource&, const core::ReadProgress&)> read,
                            std::function<void()> finished) {
    cancel();
    const std::string file = QFile::encodeName(path).toStdString();
    // At least 1, so the progress division below never divides by zero on an empty file.
    const std::uint64_t size =
        static_cast<std::uint64_t>(std::max<qint64>(QFileInfo(path).size(), 1));
    auto* watcher = new QFutureWatcher<void>(this);
    current_ = watcher;
    connect(watcher, &QFutureWatcherBase::progressValueChanged, this, [this, watcher](int value) {
        if (watcher == current_) emit progressChanged(value);
    });
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, finished = std::move(finished)] {
                watcher->deleteLater();
                // A cancelled watcher still finishes, but its callback is skipped.
                if (watcher != current_) return; // cancelled meanwhile
                current_ = nullptr;
                finished();
            });
    watcher->setFuture(
        QtConcurrent::run([file, size, read = std::move(read)](QPromise<void>& promise) {
            promise.setProgressRange(0, 1000);
            std::istringstream none;
            core::ByteSource source(file, none);
            read(source, [&promise, size](std::uint64_t done) {
                promise.setProgressValue(
                    static_cast<int>(std::min<std::uint64_t>(done * 1000 / size, 1000)));
                return !promise.isCanceled();
            });
        }));
}

} // namespace dalvira
