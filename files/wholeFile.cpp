// The destination looked at, the temporary file, its writes and its rename, every step checked.
#include "files/wholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include "platform/utf8Text.h"

#include <windows.h>

#include <io.h>
#include <share.h>

#include <random>
#endif

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <system_error>

namespace vellmar {

namespace {

constexpr mode_t readableAndWritableByAll = 0666;
constexpr mode_t permissionBits = 0777; // set-user-ID and set-group-ID are not carried over
constexpr std::string_view uniqueSuffix = ".XXXXXX"; // mkstemp's pattern
constexpr long commonNameMax = 255; // bytes in a name, where the file system does not say
constexpr int folderAttempts = 4;   // private folders made, each taken away by another user before it is opened
#ifdef _WIN32
constexpr std::string_view folderSeparators = "/\\";
constexpr int nameAttempts = 100;   // unique names tried, each taken by another file meanwhile
constexpr std::string_view nameLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
#else
constexpr std::string_view folderSeparators = "/";
#endif

// umask can only be read by setting it: read once, when the first writer is made, before the
// programs start threads that could create files meanwhile.
mode_t umaskedFileMode()
{
    static const mode_t mode = [] {
        const mode_t mask = umask(0);
        umask(mask);
        return readableAndWritableByAll & ~mask;
    }();
    return mode;
}

// What a file of this mode is, for a refusal; null for a regular file.
const char* kindOf(mode_t mode, bool throughLink)
{
    if (S_ISREG(mode))
        return nullptr;
    if (S_ISDIR(mode))
        return throughLink ? "a link to a directory" : "a directory";
    if (S_ISCHR(mode))
        return throughLink ? "a link to a character device" : "a character device";
#ifdef S_ISBLK
    if (S_ISBLK(mode))
        return throughLink ? "a link to a block device" : "a block device";
#endif
    if (S_ISFIFO(mode))
        return throughLink ? "a link to a FIFO" : "a FIFO";
#ifdef S_ISSOCK
    if (S_ISSOCK(mode))
        return throughLink ? "a link to a socket" : "a socket";
#endif
    return throughLink ? "a link to a special file" : "a special file";
}

constexpr const char* danglingLink = "a link to a missing file";

// The longest name the destination's folder takes.
long longestName(const std::string& folder)
{
#ifdef _PC_NAME_MAX
    const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
    if (longest > 0)
        return longest;
#else
    (void)folder;
#endif
    return commonNameMax;
}

// The part of name a hidden, unique name made from it holds within the folder's limit: all of
// it, or its start cut at a whole character of UTF-8.
std::string_view nameStart(std::string_view name, long longest)
{
    const std::size_t room = std::size_t(longest) - 1 - uniqueSuffix.size(); // the dot and the suffix
    if (longest <= long(1 + uniqueSuffix.size()) || name.size() <= room)
        return name;
    std::size_t keep = room;
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xc0) == 0x80)
        --keep;
    return name.substr(0, keep);
}

// What is at destination and where a file for it goes: the destination itself, or the regular
// file a link leads to. False with errno set when it cannot be looked at, and with *refused
// naming what it is when it is no regular file.
#ifdef _WIN32
// Windows looks a name up in any letters only in its wide form, which is left in wide.
bool inspectDestination(const std::string& destination, std::wstring& wide, struct stat& found, bool& exists,
                        const char*& refused)
{
    exists = false;
    struct _stat64 status {};
    if (assignWide(wide, destination) == nullptr)
        return false;
    if (_wstat64(wide.c_str(), &status) != 0)
        return errno == ENOENT;
    found.st_mode = status.st_mode;
    exists = true;
    refused = kindOf(found.st_mode, false);
    return true;
}
#else
bool inspectDestination(std::string& destination, struct stat& found, bool& exists, const char*& refused)
{
    exists = false;
    if (lstat(destination.c_str(), &found) != 0)
        return errno == ENOENT;
    if (!S_ISLNK(found.st_mode)) {
        exists = true;
        refused = kindOf(found.st_mode, false);
        return true;
    }
    // Followed by stat first, so that the kernel's rules for links in shared folders
    // (fs.protected_symlinks) hold here as for any open.
    if (stat(destination.c_str(), &found) != 0) {
        if (errno == ENOENT)
            refused = danglingLink;
        return errno == ENOENT;
    }
    refused = kindOf(found.st_mode, true);
    if (refused != nullptr)
        return true;
    char* target = realpath(destination.c_str(), nullptr);
    if (target == nullptr)
        return false;
    destination.assign(target);
    std::free(target);
    // The link may have changed meanwhile: what counts is the file it now names.
    if (lstat(destination.c_str(), &found) != 0)
        return false;
    exists = true;
    refused = kindOf(found.st_mode, true);
    return true;
}
#endif

// The words for a refused destination of this kind.
std::string refusalText(const char* kind)
{
    if (kind == danglingLink)
        return std::string("it is ") + kind;
    return std::string("it is ") + kind + ", not a regular file";
}

#ifndef _WIN32
// Where the owner cannot be kept (only root may give a file away), the group may still be; a
// file that keeps neither is the writer's own, as any new file is.
void keepOwner(int descriptor, uid_t owner, gid_t group)
{
    if (owner == uid_t(-1) || fchown(descriptor, owner, group) == 0)
        return;
    [[maybe_unused]] const int groupKept = fchown(descriptor, uid_t(-1), group);
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
#else
// errno for a Windows error code, as the standard library maps them; EIO for one it does not.
int errnoOf(DWORD code)
{
    const std::error_condition condition = std::error_code(int(code), std::system_category()).default_error_condition();
    return condition.category() == std::generic_category() ? condition.value() : EIO;
}
#endif

} // namespace

WholeFile::WholeFile()
    : newFileMode(umaskedFileMode())
{
}

WholeFile::~WholeFile()
{
    discard();
}

bool WholeFile::fail(int code)
{
    if (failure == 0)
        failure = code;
    discard();
    return false;
}

std::string WholeFile::reason() const
{
    if (refusedKind != nullptr)
        return refusalText(refusedKind);
    return std::generic_category().message(failure);
}

// The folder's name and the temporary file's (".NAME.XXXXXX") for the destination.
void WholeFile::nameFiles()
{
    const std::string_view path = destination;
    const std::size_t slash = path.find_last_of(folderSeparators);
    const bool bare = slash == std::string_view::npos;
    const std::string_view name = bare ? path : path.substr(slash + 1);
    const std::string_view prefix = bare ? std::string_view() : path.substr(0, slash + 1);
    const std::string_view folderName = bare ? std::string_view(".") : slash == 0 ? prefix : path.substr(0, slash);
    directory.assign(folderName);
    temporary.assign(prefix).append(1, '.').append(nameStart(name, longestName(directory))).append(uniqueSuffix);
    innerName.assign(name);
}

// The destination looked at and the names worked out; false when the destination is refused
// or cannot be looked at.
bool WholeFile::prepare(std::string_view path, mode_t modeIfNew)
{
    discard();
    failure = 0;
    refusedKind = nullptr;
    destination.assign(path);
    nameFiles();
    struct stat found {};
    bool exists = false;
#ifdef _WIN32
    const bool inspected = inspectDestination(destination, wideDestination, found, exists, refusedKind);
#else
    const bool inspected = inspectDestination(destination, found, exists, refusedKind);
#endif
    if (!inspected) {
        failure = errno;
        return false;
    }
    if (refusedKind != nullptr) {
        failure = S_ISDIR(found.st_mode) ? EISDIR : refusedKind == danglingLink ? ENOENT : EINVAL;
        return false;
    }
    if (destination != path)
        nameFiles(); // beside the file a link leads to
    fileMode = exists ? mode_t(found.st_mode & permissionBits) : modeIfNew;
#ifndef _WIN32
    owner = exists ? found.st_uid : uid_t(-1);
    group = exists ? found.st_gid : gid_t(-1);
#endif
    return true;
}

bool WholeFile::create(std::string_view path)
{
    return create(path, newFileMode);
}

bool WholeFile::create(std::string_view path, mode_t modeIfNew)
{
    if (!prepare(path, modeIfNew))
        return false;
    if (!createFile())
        return fail(errno);
    pending = true;
    return true;
}

// The file is made private, and stays so while it is written (a read-only mode would keep a
// writer that opens it by name out); finished, it is shared as the replaced file was, or as any
// new file would be.
bool WholeFile::shareFinishedFile()
{
#ifdef _WIN32 // Windows files have no permission bits to set
    return true;
#else
    if (descriptor >= 0) {
        keepOwner(descriptor, owner, group);
        return fchmod(descriptor, fileMode) == 0;
    }
    // Closed for a writer by name: reached inside the private folder, where no link can be put.
    if (owner != uid_t(-1) && fchownat(folderDescriptor, innerName.c_str(), owner, group, AT_SYMLINK_NOFOLLOW) != 0) {
        [[maybe_unused]] const int groupKept =
            fchownat(folderDescriptor, innerName.c_str(), uid_t(-1), group, AT_SYMLINK_NOFOLLOW);
    }
    return fchmodat(folderDescriptor, innerName.c_str(), fileMode, 0) == 0;
#endif
}

#ifdef _WIN32
// As mkstemp makes it, but by the wide name, which holds any letter: the X's become letters
// that no file's name has, the file made by this open alone (CREATE_NEW), and other letters are
// tried while another file has the name.
bool WholeFile::createFile()
{
    static thread_local std::mt19937 pick{std::random_device{}()};
    const std::size_t unique = temporary.size() - (uniqueSuffix.size() - 1);
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        for (std::size_t at = unique; at < temporary.size(); ++at)
            temporary[at] = nameLetters[pick() % nameLetters.size()];
        if (assignWide(wideTemporary, temporary) == nullptr)
            return false;
        // No other writer while it is open: only this program's write goes into it.
        descriptor = _wsopen(wideTemporary.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                             _SH_DENYWR, _S_IREAD | _S_IWRITE);
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor >= 0;
    }
    return false;
}
#else
// The private folder, the file inside it, and the name a writer reaches it by: through the
// folder's descriptor, whatever has become of the folder's name, or by that name where the
// system has no /proc.
bool WholeFile::createFile()
{
    privateFolder.swap(temporary);
    if (!createPrivateFolder())
        return false;
    descriptor = openat(folderDescriptor, innerName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    temporary.assign("/proc/self/fd/").append(std::to_string(folderDescriptor));
    struct stat throughProc {};
    struct stat opened {};
    if (stat(temporary.c_str(), &throughProc) != 0 || fstat(folderDescriptor, &opened) != 0
        || !sameFile(throughProc, opened))
        temporary.assign(privateFolder);
    temporary.append(1, '/').append(innerName);
    return true;
}

// mkdtemp makes the folder private; it is opened without following a link, and used only if it
// is still the process's own: another user who may write beside it can rename it away and put a
// link or a folder of theirs in its place before it is opened. Then another is made, a few times.
bool WholeFile::createPrivateFolder()
{
    const std::size_t unique = privateFolder.size() - uniqueSuffix.size() + 1; // the X's
    for (int attempt = 0; attempt < folderAttempts; ++attempt) {
        privateFolder.replace(unique, uniqueSuffix.size() - 1, uniqueSuffix.size() - 1, 'X');
        if (mkdtemp(privateFolder.data()) == nullptr)
            break;
        folderDescriptor = ::open(privateFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat status {};
        if (folderDescriptor >= 0 && fstat(folderDescriptor, &status) == 0 && status.st_uid == geteuid())
            return fchmod(folderDescriptor, S_IRWXU) == 0; // whatever the umask took away from the owner
        const bool taken = folderDescriptor >= 0 || errno == ENOENT || errno == ENOTDIR || errno == ELOOP;
        if (folderDescriptor >= 0)
            ::close(folderDescriptor);
        folderDescriptor = -1;
        if (!taken) {
            const int reason = errno;
            ::rmdir(privateFolder.c_str()); // made, but it cannot be opened
            errno = reason;
            break;
        }
        errno = EPERM;
    }
    privateFolder.clear();
    return false;
}

// Removes the folder by its name only while that name still leads to it, and closes it.
void WholeFile::removePrivateFolder()
{
    if (folderDescriptor < 0) {
        privateFolder.clear();
        return;
    }
    struct stat atName {};
    struct stat opened {};
    if (lstat(privateFolder.c_str(), &atName) == 0 && fstat(folderDescriptor, &opened) == 0
        && sameFile(atName, opened))
        ::rmdir(privateFolder.c_str());
    ::close(folderDescriptor);
    folderDescriptor = -1;
    privateFolder.clear();
}
#endif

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
    if (failure == 0 && !shareFinishedFile())
        failure = errno;
    if (!close())
        return fail(failure);
#ifdef _WIN32
    // Replaces the destination, where rename() refuses, in one step: the file lies beside it.
    if (!MoveFileExW(wideTemporary.c_str(), wideDestination.c_str(), MOVEFILE_REPLACE_EXISTING))
        return fail(errnoOf(GetLastError()));
    pending = false;
#else
    // From inside the private folder, by its descriptor: nothing another user did to the
    // folder's name can change which file is renamed.
    if (renameat(folderDescriptor, innerName.c_str(), AT_FDCWD, destination.c_str()) != 0)
        return fail(errno);
    pending = false;
    removePrivateFolder();
#endif
    return true;
}

void WholeFile::discard()
{
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
#ifdef _WIN32
    if (pending)
        _wunlink(wideTemporary.c_str());
#else
    if (folderDescriptor >= 0 || !privateFolder.empty()) {
        if (pending && folderDescriptor >= 0)
            unlinkat(folderDescriptor, innerName.c_str(), 0);
        pending = false;
        removePrivateFolder();
        return;
    }
    if (pending)
        ::unlink(temporary.c_str());
#endif
    pending = false;
}

std::string refusalFor(std::string_view path)
{
    std::string destination(path);
    struct stat found {};
    bool exists = false;
    const char* refused = nullptr;
#ifdef _WIN32
    std::wstring wide;
    const bool inspected = inspectDestination(destination, wide, found, exists, refused);
#else
    const bool inspected = inspectDestination(destination, found, exists, refused);
#endif
    if (!inspected || refused == nullptr)
        return {};
    return refusalText(refused);
}

void failWritesBeyondSizeLimit()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

} // namespace vellmar
