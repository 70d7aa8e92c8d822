/*
 * Opens the data files the user names, refusing folders, pipes, devices and sockets, and hands out
 * their bytes in pieces. A ByteSource draws from exactly one origin: a stream (a file it opened,
 * or standard input for "-"), an already open C file, or memory. read draws from whichever origin
 * is set, adds to total_, stops at the limit endAt set, and may copy each piece to copy_. from
 * reopens the same path or memory at an offset, and readWholeFile gathers pieces up to a byte
 * limit.
 */
#include "core/text/data_file.h"

#include "core/text/number_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <istream>
#include <sstream>
#include <system_error>

namespace dalvira::core {

std::string notARegularFile(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    // The error is ignored on purpose: a missing path gives a status of not_found, which falls to
    // default and returns empty, so the later open reports the reason.
    const fs::file_status status = fs::status(path, error);
    switch (status.type()) {
    case fs::file_type::directory:
        return "is a folder, not a file";
    case fs::file_type::fifo:
        return "is a named pipe (FIFO), not a file";
    case fs::file_type::block:
    case fs::file_type::character:
        return "is a device, not a file";
    case fs::file_type::socket:
        return "is a socket, not a file";
    default:
        return {};
    }
}

ByteSource::ByteSource(std::FILE* file) : cfile_(file) {
    // Rewinding makes reading start at byte 0 even when the file has just been written and its
    // position is at the end.
    std::rewind(file);
}

ByteSource::ByteSource(const std::string& path, std::istream& standardInput) {
    if (path == "-") {
        stream_ = &standardInput;
        return;
    }
    if (std::string why = notARegularFile(path); !why.empty()) {
        error_ = std::move(why);
        return;
    }
    // Cleared so that the message below names only an errno set by this open; without one it falls
    // back to generic text.
    errno = 0;
    file_ = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*file_) {
        error_ = std::string("cannot be read: ") +
                 (errno ? std::strerror(errno) : "it cannot be opened");
        return;
    }
    stream_ = file_.get();
    path_ = path;
}

std::optional<FileStamp> ByteSource::stamp() const {
    if (path_.empty()) return std::nullopt;
    namespace fs = std::filesystem;
    std::error_code error;
    FileStamp stamp;
    stamp.size = fs::file_size(path_, error);
    if (error) return FileStamp{}; // gone: unlike any file that was there
    stamp.modified = fs::last_write_time(path_, error).time_since_epoch().count();
    return stamp;
}

ByteSource::~ByteSource() = default;

std::unique_ptr<ByteSource> ByteSource::from(std::uint64_t offset) const {
    if (inMemory_) {
        if (offset > wholeMemory_.size()) return nullptr;
        return std::make_unique<ByteSource>(wholeMemory_.substr(offset));
    }
    if (path_.empty()) return nullptr;
    // This stream is never read: path_ is set only for real files, and "-" leaves it empty and
    // returns above.
    std::istringstream none;
    auto part = std::make_unique<ByteSource>(path_, none);
    if (!part->error_.empty() || !part->file_ ||
        !part->file_->seekg(static_cast<std::streamoff>(offset)))
        return nullptr;
    return part;
}

std::optional<std::uint64_t> ByteSource::size() const {
    if (inMemory_) return wholeMemory_.size();
    if (const auto now = stamp()) return now->size;
    return std::nullopt;
}

bool ByteSource::read(std::string& out, std::size_t size) {
    // The inner min keeps the subtraction from wrapping: with end_ 100, total_ 90 and size 64,
    // size becomes 10; once total_ reaches 100 it becomes 0.
    if (end_)
        size = static_cast<std::size_t>(
            std::min<std::uint64_t>(size, *end_ - std::min(*end_, total_)));
    // When the limit is reached, this returns false even if the origin still has bytes.
    if (end_ && size == 0) {
        out.clear();
        return false;
    }
    if (inMemory_) {
        out.assign(memory_.substr(0, size));
        memory_.remove_prefix(out.size());
        total_ += out.size();
        return !out.empty();
    }
    if ((!stream_ && !cfile_) || !error_.empty()) {
        out.clear();
        return false;
    }
    // Kept at its size between pieces, so that a buffer is not cleared for every piece.
    if (out.size() != size) out.resize(size);
    errno = 0;
    bool failed = false;
    if (cfile_) {
        // fread may return fewer than size bytes, so out shrinks to what actually arrived.
        out.resize(std::fread(out.data(), 1, size, cfile_));
        failed = std::ferror(cfile_) != 0;
    } else {
        stream_->read(out.data(), static_cast<std::streamsize>(size));
        out.resize(static_cast<std::size_t>(stream_->gcount()));
        failed = stream_->bad();
    }
    // Bytes are counted before the failure check, so bytesRead includes a partial piece read
    // before an error.
    total_ += out.size();
    if (failed) {
        error_ = std::string("could not be read to its end: ") +
                 (errno ? std::strerror(errno) : "a read failed");
        return false;
    }
    if (copy_ && !out.empty() && std::fwrite(out.data(), 1, out.size(), copy_) != out.size()) {
        error_ = std::string("could not be kept for its second reading: ") +
                 (errno ? std::strerror(errno) : "a temporary file refused it");
        return false;
    }
    return !out.empty();
}

WholeFile readWholeFile(const std::string& path, std::istream& standardInput, std::size_t limit) {
    ByteSource source(path, standardInput);
    WholeFile whole;
    std::string piece;
    while (source.read(piece, 64 * 1024)) {
        whole.bytes += piece;
        // limit >> 20 gives whole MB rounded down: a limit of 64 MB plus 100 bytes still reads "64
        // MB".
        if (whole.bytes.size() > limit) {
            whole.bytes.clear();
            whole.error = "is larger than " + integerText(static_cast<std::int64_t>(limit >> 20)) +
                          " MB, too large for a table of counts";
            return whole;
        }
    }
    // A read error takes precedence over emptiness, so an unreadable file is never reported as
    // merely empty.
    if (!source.error().empty())
        whole.error = source.error();
    else if (whole.bytes.empty())
        whole.error = path == "-" ? "is empty: nothing was given on it" : "is empty";
    return whole;
}

std::string shownFileName(const std::string& path) {
    return path == "-" ? "standard input" : path;
}

} // namespace dalvira::core
