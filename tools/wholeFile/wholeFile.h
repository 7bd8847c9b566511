// A file written whole or not at all. Its bytes go into a hidden temporary file beside the
// destination, which gets the mode any new file gets under the process's umask; commit() renames
// it over the destination once every write and the close have succeeded, and anything else
// removes it, so the destination holds the old file or the new one, never a cut one.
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

    // Creates the temporary file for destination, ".NAME.XXXXXX" in its folder: hidden, so that a
    // reader of the folder never takes it for the file, unique, so that two writers to one name
    // cannot collide, and on the destination's file system, so that the rename is one step.
    // False, with error(), when it cannot be made. Reused for one file after another, the object
    // allocates nothing once its names have been as long.
    bool create(std::string_view destination);

    // Writes every byte, through short writes and interruptions; after a failure, nothing more.
    bool write(const void* bytes, std::size_t count);

    // Closes the temporary file, checked: for a writer that opens it again by its name.
    bool close();

    // Closes the temporary file when still open and renames it over the destination; false, with
    // error(), when anything failed on the way, and the temporary file is then gone.
    bool commit();

    // Closes and removes the temporary file; the destination stays as it was.
    void discard();

    int error() const { return failure; }                    // errno of the first failure; 0 while all went well
    const std::string& temporaryPath() const { return temporary; }
    const std::string& folder() const { return directory; } // the destination's folder, "." for a bare name

private:
    mode_t fileMode;                // 0666 less the umask, as for any new file
    std::string destination;
    std::string temporary;
    std::string directory;
    int descriptor = -1;
    int failure = 0;
    bool pending = false;           // the temporary file exists
};

} // namespace vellmar
