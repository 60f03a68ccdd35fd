/*
 * Writes the data to a uniquely named temporary file, syncs it and renames it over the target, so
 * the target's name never leads to half-written content. The order matters: a rename before the
 * sync could survive a crash that the data does not. Failures up to the rename remove the
 * temporary file and return the error text.
 */
#include "support/AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Support {

namespace {

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        // A write may take only part of the data: of 10 bytes it may accept 6, and the next round
        // sends the other 4.
        const ssize_t count = ::write(fd, data.data(), data.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

} // namespace

std::optional<std::string> WriteFileAtomically(const std::filesystem::path& file,
                                               std::span<const std::uint8_t> bytes) {
    return WriteFileAtomically(
        file, std::string_view{reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

std::optional<std::string> WriteFileAtomically(const std::filesystem::path& file,
                                               std::string_view bytes) {
    const std::filesystem::path folder = file.parent_path();
    if (!folder.empty()) {
        std::error_code ignored;
        // A failure here shows up again when mkstemp cannot create its file.
        std::filesystem::create_directories(folder, ignored);
    }
    // Kept in the target's folder because rename cannot cross file systems. mkstemp replaces the
    // X's in place.
    std::string temporary = file.string() + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return std::strerror(errno);
    }
    const bool isWritten = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    // Saved before close, which may overwrite errno.
    const int writeError = errno;
    if (::close(fd) != 0 || !isWritten) {
        const int error = isWritten ? errno : writeError;
        ::unlink(temporary.c_str());
        return std::strerror(error);
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return std::strerror(error);
    }
    // The rename itself is durable only once the folder is synced.
    const int folderFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return std::nullopt;
}

} // namespace Support
