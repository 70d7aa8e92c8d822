#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Opening data files the user names: only regular files are read (a folder, a named pipe or a
// device would hang the reader or never end), within a limit on their size.
namespace dalvira::core {

// Why `path` is not a file Dalvira reads ("is a folder", "is a named pipe (FIFO)"...), or empty
// when it is a regular file or does not exist (opening it then says why).
std::string notARegularFile(const std::string& path);

// What tells a file that changed from the file as it was: its size and its modification time.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modified = 0; // in the file system's own ticks
    bool operator==(const FileStamp&) const = default;
};

// A data file's bytes piece by piece, from a file or from a stream (standard input).
class ByteSource {
public:
    // Opens `path` ("-" reads `standardInput`); `error()` says why when it cannot be read.
    ByteSource(const std::string& path, std::istream& standardInput);
    // Reads bytes already in memory, which must outlive it.
    explicit ByteSource(std::string_view memory)
        : memory_(memory), wholeMemory_(memory), inMemory_(true) {}
    // Reads an open file from its start (a temporary file), which must outlive it.
    explicit ByteSource(std::FILE* file);
    ~ByteSource();
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;

    // Up to `size` more bytes into `out` (replacing what it held); false at the end or on an
    // error (then `error()` is set).
    bool read(std::string& out, std::size_t size);
    const std::string& error() const { return error_; }
    std::uint64_t bytesRead() const { return total_; }
    // The file's size and modification time now; none for standard input and memory.
    std::optional<FileStamp> stamp() const;
    // Each piece read is also written to `copy` (standard input kept for a second reading);
    // a piece that cannot be written there is an error of the reading.
    void copyTo(std::FILE* copy) { copy_ = copy; }

    // The same file or memory read again from byte `offset`, for reading parts of it side by
    // side; none for standard input, or when the file cannot be opened again there.
    std::unique_ptr<ByteSource> from(std::uint64_t offset) const;
    // How many bytes there are in all: the file's size or the memory's; none for a stream.
    std::optional<std::uint64_t> size() const;
    // Reads no further than `bytes` from where this source started: the end comes there.
    void endAt(std::uint64_t bytes) { end_ = bytes; }

private:
    std::string path_;
    std::FILE* cfile_ = nullptr;
    std::FILE* copy_ = nullptr;
    std::unique_ptr<std::ifstream> file_;
    std::istream* stream_ = nullptr;
    std::string_view memory_;
    std::string_view wholeMemory_;
    bool inMemory_ = false;
    std::string error_;
    std::uint64_t total_ = 0;
    std::optional<std::uint64_t> end_;
};

// The whole of a small file: its bytes, or why not (too large, not a file, unreadable, or
// standard input given nothing). `name` is how messages call it.
struct WholeFile {
    std::string bytes;
    std::string error;
};
WholeFile readWholeFile(const std::string& path, std::istream& standardInput, std::size_t limit);

// How a data file is called in messages: its path, or "standard input" for "-".
std::string shownFileName(const std::string& path);

} // namespace dalvira::core
