// A file written whole or not at all. Its bytes go into a temporary file in a hidden, private
// folder beside the destination; commit() renames it over the destination once every write and the close have
// succeeded, and anything else removes it, so the destination holds the old file or the new one,
// never a cut one. The destination must be missing, a regular file or a link to one: a device, a
// FIFO, a socket or a directory is refused before anything is written, a link stays a link and
// the file it leads to is replaced, and a replaced file keeps its mode (and, where the system lets
// it, its owner), where a new file gets the mode any new file gets under the process's umask.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace vellmar {

class WholeFile {
public:
    WholeFile();
    ~WholeFile(); // discards a file not committed
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Creates the temporary file for destination. It lies alone in a private folder beside the
    // destination, ".NAME.XXXXXX/NAME" (NAME cut short in the folder's name where the file
    // system's names would not hold it all): hidden, so that a reader of the folder never takes
    // it for the file; made exclusively, mode 0700, so that no other user can put anything in
    // its place or follow it in, even in a folder they may write; on the destination's file
    // system, so that the rename is one step. temporaryPath() reaches the file through a
    // descriptor of that folder where the system can (Linux's /proc/self/fd), for a writer that
    // opens it by name (FFmpeg's own I/O): renaming the folder away changes nothing for it.
    // Windows, which has no such folders to share, gets ".NAME.XXXXXX" beside the destination,
    // made exclusively; there the destination and temporaryPath() are UTF-8, and the files are
    // reached by their wide names, which hold any letter.
    // False, with error() and reason(), when the destination is refused or the file cannot be
    // made. Reused for one file after another, the object allocates nothing once its names have
    // been as long (a link's target aside). newFileMode: the mode a file that does not exist yet
    // gets (a private settings file, say) in place of the umask's.
    bool create(std::string_view destination);
    bool create(std::string_view destination, mode_t newFileMode);

    // Writes every byte, through short writes and interruptions; after a failure, nothing more.
    bool write(const void* bytes, std::size_t count);

    // Closes the temporary file, checked: for a writer that opens it again by its name.
    bool close();

    // Closes the temporary file when still open and renames it over the destination; false, with
    // error(), when anything failed on the way, and the temporary file is then gone.
    bool commit();

    // Closes and removes the temporary file; the destination stays as it was.
    void discard();

    // errno of the first failure (for a destination refused for its kind: EISDIR, ENOENT for a
    // link to nothing, else EINVAL); 0 while all went well.
    int error() const { return failure; }
    // The first failure in words: "it is a FIFO, not a regular file" for a refused destination,
    // else the system's text for error().
    std::string reason() const;
    bool refused() const { return refusedKind != nullptr; } // the destination's kind, not the system, failed it
    const std::string& temporaryPath() const { return temporary; } // the path to open the file by
    const std::string& folder() const { return directory; } // the destination's folder, "." for a bare name

private:
    void nameFiles();
    bool prepare(std::string_view destination, mode_t newFileMode);
    bool createPrivateFolder();
    bool createFile();
    bool shareFinishedFile();
    void removePrivateFolder();
    bool fail(int code);

    mode_t newFileMode;             // 0666 less the umask, as for any new file
    mode_t fileMode = 0;            // the mode the file gets: the replaced file's, or newFileMode
    std::string destination;        // where the file goes: the file a link leads to, or the name as given
    std::string temporary;
    std::string directory;
    std::string privateFolder;      // while it exists; empty on Windows
    std::string innerName;          // the file's name inside the private folder
    const char* refusedKind = nullptr; // "a FIFO": the existing destination that was refused
    int descriptor = -1;
    int folderDescriptor = -1;      // the private folder, open
    int failure = 0;
#ifdef _WIN32
    std::wstring wideDestination;   // the names in Windows' own form, their room kept for the next file
    std::wstring wideTemporary;
#else
    uid_t owner = uid_t(-1);        // the replaced file's owner and group, -1 for a new file
    gid_t group = gid_t(-1);
#endif
    bool pending = false;           // the temporary file exists
};

// Why destination cannot be written whole: the kind of what is there when it exists and is not a
// regular file or a link to one, as reason() words it; empty when it can (whether its folder
// takes a new file only create() tells). For a refusal before any work is done.
std::string refusalFor(std::string_view destination);

// A write beyond the file size limit (the shell's ulimit -f) fails with EFBIG, as on a full disk,
// instead of ending the process by SIGXFSZ with its temporary files left behind. For the start of
// each program that writes files.
void failWritesBeyondSizeLimit();

} // namespace vellmar
