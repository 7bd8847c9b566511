// The temporary file, its writes and its rename, every step checked.
#include "tools/wholeFile/wholeFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace vellmar {

namespace {

constexpr mode_t readableAndWritableByAll = 0666;
constexpr std::string_view uniqueSuffix = ".XXXXXX"; // mkstemp's pattern
#ifdef _WIN32
constexpr std::string_view folderSeparators = "/\\";
#else
constexpr std::string_view folderSeparators = "/";
#endif

// umask can only be read by setting it: read once, when the first writer is made, before the
// programs start threads that could create files meanwhile.
mode_t newFileMode()
{
    static const mode_t mode = [] {
        const mode_t mask = umask(0);
        umask(mask);
        return readableAndWritableByAll & ~mask;
    }();
    return mode;
}

} // namespace

WholeFile::WholeFile()
    : fileMode(newFileMode())
{
}

WholeFile::~WholeFile()
{
    discard();
}

bool WholeFile::create(std::string_view path)
{
    discard();
    failure = 0;
    destination.assign(path);
    const std::size_t slash = path.find_last_of(folderSeparators);
    const bool bare = slash == std::string_view::npos;
    const std::string_view name = bare ? path : path.substr(slash + 1);
    const std::string_view prefix = bare ? std::string_view() : path.substr(0, slash + 1);
    const std::string_view folderName = bare ? std::string_view(".") : slash == 0 ? prefix : path.substr(0, slash);
    directory.assign(folderName);
    temporary.assign(prefix).append(1, '.').append(name).append(uniqueSuffix);

    descriptor = mkstemp(temporary.data());
    if (descriptor < 0) {
        failure = errno;
        return false;
    }
    pending = true;
#ifndef _WIN32 // Windows files have no permission bits to set
    // mkstemp makes the file private; a finished file is shared as any new file would be.
    if (fchmod(descriptor, fileMode) != 0) {
        failure = errno;
        discard();
        return false;
    }
#endif
    return true;
}

bool WholeFile::write(const void* bytes, std::size_t count)
{
    if (descriptor < 0 && failure == 0)
        failure = EBADF;
    const auto* next = static_cast<const char*>(bytes);
    while (failure == 0 && count > 0) {
        const ssize_t written = ::write(descriptor, next, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            failure = written == 0 ? EIO : errno;
            break;
        }
        next += written;
        count -= std::size_t(written);
    }
    return failure == 0;
}

bool WholeFile::close()
{
    if (descriptor >= 0) {
        if (::close(descriptor) != 0 && failure == 0)
            failure = errno;
        descriptor = -1;
    }
    return failure == 0;
}

bool WholeFile::commit()
{
    if (!pending && failure == 0)
        failure = EBADF;
    // std::filesystem's rename replaces the destination on Windows too, where rename() refuses.
    std::error_code renamed;
    if (close())
        std::filesystem::rename(temporary, destination, renamed);
    if (renamed)
        failure = renamed.default_error_condition().value();
    if (failure != 0) {
        discard();
        return false;
    }
    pending = false;
    return true;
}

void WholeFile::discard()
{
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
    if (pending)
        ::unlink(temporary.c_str());
    pending = false;
}

} // namespace vellmar
