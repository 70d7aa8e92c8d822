#pragma once

#include "core/input/score_import.h"
#include "core/text/data_file.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>

template <typename T> class QFutureWatcher;

namespace dalvira {

// A data file read on a worker thread, so that the window that asked for it goes on answering:
// progress in thousandths of the file, a Cancel that stops the reading at the next piece of the
// file, and the result handed back on the window's thread. One reading at a time: starting
// another cancels the one under way, and a cancelled reading's result is dropped unseen.
class BackgroundReading : public QObject {
    Q_OBJECT

public:
    // What reading the file makes of it: the core's readers give their result with an `error`
    // text, and take the progress below.
    template <class Result>
    using Read = std::function<Result(core::ByteSource& file, const core::ReadProgress& progress)>;

    // Said in `error` when the memory runs out while reading.
    static constexpr const char* kNoMemory = "cannot be read: there is not enough memory";
    // Said in `error`, followed by what the reader said, when it fails in any other way: a
    // failure must never come back as a file read without error.
    static constexpr const char* kCannotRead = "cannot be read: ";

    explicit BackgroundReading(QObject* parent = nullptr);
    // Cancels a reading under way. Its thread stops at the next piece of the file and then ends
    // by itself, its result dropped: it holds only what it was given, never this object.
    ~BackgroundReading() override;

    // Reads the file at `path` with `read` on a worker thread and hands the result to `done` on
    // this object's thread, unless the reading is cancelled first. `read` runs on the other
    // thread while the window goes on: it must take everything it needs by value and touch no
    // window. The progress it is given reports to progressChanged and returns false once the
    // reading is cancelled, at which the core's readers stop.
    template <class Result>
    void start(const QString& path, Read<Result> read, std::function<void(Result)> done) {
        auto result = std::make_shared<Result>();
        run(
            path,
            [read = std::move(read), result](core::ByteSource& file,
                                             const core::ReadProgress& progress) {
                try {
                    *result = read(file, progress);
                } catch (const std::bad_alloc&) {
                    *result = Result();
                    result->error = kNoMemory;
                } catch (const std::exception& e) {
                    *result = Result();
                    result->error = std::string(kCannotRead) + e.what();
                } catch (...) {
                    *result = Result();
                    result->error = std::string(kCannotRead) + "an unexpected error";
                }
            },
            [done = std::move(done), result] { done(std::move(*result)); });
    }

    // Stops the reading under way, if any; its `done` is never called.
    void cancel();
    bool isReading() const { return current_ != nullptr; }

signals:
    // How far the reading has come, in thousandths of the file's size.
    void progressChanged(int permille);

private:
    void run(const QString& path,
             std::function<void(core::ByteSource&, const core::ReadProgress&)> read,
             std::function<void()> finished);

    QFutureWatcher<void>* current_ = nullptr; // the reading whose result is still wanted
};

} // namespace dalvira
