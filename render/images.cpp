// The two image files: gzip streams with a header that is skipped and blue-green-red(-alpha)
// pixels, read from a folder into the surface's slots in red-green-blue(-alpha) order; and the one
// 4 x 4 reduction of the floor image for boards that cannot hold it whole.
#include "water/waterSurface.h"

#include "files/fileKind.h"
#include "platform/utf8Text.h"

#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <direct.h>
#include <io.h>
#endif

#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace vellmar {

namespace {

constexpr int shrinkFactor = 4;
// A reduced pixel is the mean of a shrinkFactor x shrinkFactor block, taken by a shift that
// truncates as the division would, so the block must hold a power of two of samples.
constexpr int shrinkSamples = shrinkFactor * shrinkFactor;
constexpr int shrinkShift = std::countr_zero(unsigned(shrinkSamples));
static_assert(shrinkSamples == 1 << shrinkShift, "a block's mean is a shift");

#ifdef _WIN32
// Bytes of a path in UTF-8: a UTF-16 unit takes at most three, so any path Windows' own limit
// lets through fits.
constexpr std::size_t pathCapacity = 3 * PATH_MAX;
#else
constexpr std::size_t pathCapacity = PATH_MAX;
#endif

// zlib's words for what went wrong with the stream, without the name it puts in front of them:
// each program names the file in its own way.
void keepZlibReason(gzFile file, const char* zlibName, ImageRead& read)
{
    const char* message = gzerror(file, &read.zlibError);
    if (read.zlibError == Z_OK)
        return;
    const std::size_t nameLength = std::strlen(zlibName);
    if (std::strncmp(message, zlibName, nameLength) == 0 && std::strncmp(message + nameLength, ": ", 2) == 0)
        message += nameLength + 2;
    std::snprintf(read.zlibReason, sizeof read.zlibReason, "%s", message);
}

// The pixels are the end of a good file's content, and zlib checks the stream's length and CRC
// only once it is asked for more: one byte past the pixels makes it read the trailer, so a
// stream damaged inside (which may still inflate to its full length) is named too. A file that
// goes on past the pixels is left there after that byte, as its remainder is never read: a
// stream that inflates to gigabytes costs no more than a good one.
void checkStreamEnd(gzFile file, const char* zlibName, ImageRead& read)
{
    std::uint8_t beyond = 0;
    read.endResult = gzread(file, &beyond, 1);
    keepZlibReason(file, zlibName, read);
}

// The kind of an entry that is neither a file nor a directory, in fileKind.h's words; null for
// those two. A directory opens without harm and fails at its first read, which the demo names.
const char* notAFileKind(unsigned mode)
{
    namespace fs = std::filesystem;
    if (S_ISREG(mode) || S_ISDIR(mode))
        return nullptr;
    fs::file_type type = fs::file_type::unknown;
    if (S_ISFIFO(mode))
        type = fs::file_type::fifo;
    else if (S_ISCHR(mode))
        type = fs::file_type::character;
    else if (S_ISBLK(mode))
        type = fs::file_type::block;
#ifdef S_ISSOCK // Windows has no sockets among its files
    else if (S_ISSOCK(mode))
        type = fs::file_type::socket;
#endif
    return kindName(type);
}

// A map's stream, opened only once the path is known to name a file or a directory: a named pipe
// would block the open until a writer came, and a device would deliver bytes without end. Opened
// without waiting, so that an entry swapped for a pipe after the check cannot block it either.
// zlibName receives the name zlib puts in front of its messages.
#ifdef _WIN32
// Windows takes a path in any letters only in its wide form: path is UTF-8. There are no named
// pipes or devices among Windows' files.
gzFile openMap(const char* path, ImageRead& read, char* zlibName, std::size_t nameSize)
{
    wchar_t widePath[pathCapacity];
    struct _stat64 entry {};
    if (!wideInto(path, widePath, pathCapacity) || _wstat64(widePath, &entry) != 0) {
        read.openError = errno;
        return nullptr;
    }
    read.notAFile = notAFileKind(entry.st_mode);
    if (read.notAFile != nullptr)
        return nullptr;
    const int descriptor = _wopen(widePath, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (descriptor < 0) {
        read.openError = errno;
        return nullptr;
    }
    gzFile file = gzdopen(descriptor, "rb");
    if (file == nullptr) {
        read.openError = ENOMEM; // zlib's one failure here
        _close(descriptor);
        return nullptr;
    }
    std::snprintf(zlibName, nameSize, "<fd:%d>", descriptor);
    return file;
}
#else
gzFile openMap(const char* path, ImageRead& read, char* zlibName, std::size_t nameSize)
{
    struct stat entry {};
    if (stat(path, &entry) != 0) {
        read.openError = errno;
        return nullptr;
    }
    read.notAFile = notAFileKind(entry.st_mode);
    if (read.notAFile != nullptr)
        return nullptr;
    const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        read.openError = errno;
        return nullptr;
    }
    // Reads then wait for the disk as they always do.
    struct stat opened {};
    const int flags = fcntl(descriptor, F_GETFL);
    if (fstat(descriptor, &opened) != 0 || flags == -1 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == -1)
        read.openError = errno;
    else
        read.notAFile = notAFileKind(opened.st_mode);
    gzFile file = read.openError == 0 && read.notAFile == nullptr ? gzdopen(descriptor, "rb") : nullptr;
    if (file == nullptr) {
        if (read.openError == 0 && read.notAFile == nullptr)
            read.openError = ENOMEM; // zlib's one failure here
        close(descriptor);
        return nullptr;
    }
    std::snprintf(zlibName, nameSize, "<fd:%d>", descriptor);
    return file;
}
#endif

std::uint32_t littleEndian(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16
        | std::uint32_t(bytes[3]) << 24;
}

// Our own header names the map's size; any other header is taken as it comes.
void readHeaderSize(const std::uint8_t* header, int length, ImageRead& read)
{
    if (length < int(sizeof ownMapMagic + sizeof read.namedSize)
        || std::memcmp(header, ownMapMagic, sizeof ownMapMagic) != 0)
        return;
    read.ownHeader = true;
    for (std::size_t i = 0; i < std::size(read.namedSize); ++i)
        read.namedSize[i] = littleEndian(header + sizeof ownMapMagic + 4 * i);
}

bool namedSizeFits(const ImageRead& read)
{
    if (!read.ownHeader)
        return true;
    for (std::size_t i = 0; i < std::size(read.namedSize); ++i)
        if (read.namedSize[i] != std::uint32_t(read.slotSize[i]))
            return false;
    return true;
}

// The working folder's path in UTF-8; false with errno set when it cannot be had.
bool workingFolderPath(char* text, std::size_t size)
{
#ifdef _WIN32
    // Windows names it in any letters only in its wide form.
    wchar_t wide[PATH_MAX];
    return _wgetcwd(wide, PATH_MAX) != nullptr && utf8Into(wide, text, size);
#else
    return getcwd(text, size) != nullptr;
#endif
}

// The folder as the user should look for it: a relative one from the working folder.
void describeFolder(const char* folder, char* text, std::size_t size)
{
    if (folder[0] == '/') {
        std::snprintf(text, size, "%s", folder);
        return;
    }
    char here[pathCapacity];
    if (!workingFolderPath(here, sizeof here))
        std::snprintf(text, size, "the working folder (%s)", std::strerror(errno));
    else if (std::strcmp(folder, workingFolder) == 0)
        std::snprintf(text, size, "%s", here);
    else
        std::snprintf(text, size, "%s/%s", here, folder);
}

// A missing map looks like a broken program (black water) unless the user learns which file was
// looked for where: a demo started from the wrong folder is the usual cause.
// The line names a folder, whose letters a console shows through writeText.
void reportNotOpened(const char* folder, const char* fileName, const ImageRead& read)
{
    char where[pathCapacity + 64];
    describeFolder(folder, where, sizeof where);
    char line[sizeof where + 256];
    if (read.notAFile != nullptr)
        std::snprintf(line, sizeof line, "%s: cannot open it in %s: it is %s\n", fileName, where, read.notAFile);
    else
        std::snprintf(line, sizeof line, "%s: cannot open it in %s: %s\n", fileName, where, std::strerror(read.openError));
    writeText(stdout, line);
}

// A broken file still gives a picture, black where pixels are missing, so the user would see
// black or noise and never learn why: one line names the file and the fault.
void reportDamage(const char* fileName, const ImageRead& read)
{
    if (read.delivered == -1) {
        std::printf("%s: %s\n", fileName, read.zlibReason);
    } else if (unsigned(read.delivered) < read.wanted) {
        if (read.zlibError != Z_OK)
            std::printf("%s: %s after %d of %u pixel bytes\n", fileName, read.zlibReason, read.delivered, read.wanted);
        else
            std::printf("%s: only %d of %u pixel bytes\n", fileName, read.delivered, read.wanted);
    } else if (read.endResult == -1) {
        std::printf("%s: %s\n", fileName, read.zlibReason);
    }
}

} // namespace

bool ImageRead::whole() const
{
    return openError == 0 && notAFile == nullptr && !plain && namedSizeFits(*this) && delivered >= 0
        && unsigned(delivered) == wanted && endResult == 0 && zlibError == Z_OK;
}

std::string imageProblem(const ImageRead& read)
{
    if (read.notAFile != nullptr)
        return std::string("is ") + read.notAFile;
    if (read.openError != 0)
        return std::string("cannot be opened: ") + std::strerror(read.openError);
    if (read.plain)
        return "is not a gzip stream";
    if (!namedSizeFits(read))
        return "holds a " + std::to_string(read.namedSize[0]) + " x " + std::to_string(read.namedSize[1]) + " map of "
            + std::to_string(read.namedSize[2]) + " bytes a pixel, not " + std::to_string(read.slotSize[0]) + " x "
            + std::to_string(read.slotSize[1]) + " of " + std::to_string(read.slotSize[2]);
    if (read.delivered >= 0 && unsigned(read.delivered) < read.wanted) {
        const std::string counts =
            std::to_string(read.delivered) + " of " + std::to_string(read.wanted) + " pixel bytes";
        if (read.zlibError == Z_OK)
            return "holds only " + counts;
        return std::string("cannot be read: ") + read.zlibReason + " after " + counts;
    }
    if (read.zlibError != Z_OK)
        return std::string("cannot be read: ") + read.zlibReason;
    if (read.endResult > 0)
        return "holds more than its " + std::to_string(read.wanted) + " pixel bytes";
    return {};
}

void WaterSurface::loadImages(const char* folder)
{
    loadImage(reflectionSlot, folder, reflectionFileName);
    loadImage(refractionSlot, folder, refractionFileName);
}

void WaterSurface::loadImage(int slot, const char* folder, const char* fileName)
{
    const ImageRead read = readImage(slot, folder, fileName);
    if (read.openError != 0 || read.notAFile != nullptr) {
        std::printf("error opening tex file\n");
        reportNotOpened(folder, fileName, read);
        return;
    }
    if (read.delivered == -1)
        std::printf("read error\n");
    reportDamage(fileName, read);
}

bool WaterSurface::readImages(const char* folder, std::string& problems)
{
    problems.clear();
    for (const auto& [slot, fileName] : {std::pair{reflectionSlot, reflectionFileName},
                                        std::pair{refractionSlot, refractionFileName}}) {
        const ImageRead read = readImage(slot, folder, fileName);
        if (!read.whole())
            problems += (problems.empty() ? "" : "; ") + std::string(fileName) + " " + imageProblem(read);
    }
    return problems.empty();
}

ImageRead WaterSurface::readImage(int slot, const char* folder, const char* fileName)
{
    const int bytes = imageBytesPerPixel(slot);
    const unsigned pixelCount = unsigned(imageWidth[slot]) * unsigned(imageHeight[slot]);
    std::uint8_t* const pixels = imagePixels[slot];
    ImageRead read;
    read.wanted = pixelCount * unsigned(bytes);
    read.slotSize[0] = imageWidth[slot];
    read.slotSize[1] = imageHeight[slot];
    read.slotSize[2] = bytes;

    char path[pathCapacity];
    if (std::snprintf(path, sizeof path, "%s/%s", folder, fileName) >= int(sizeof path)) {
        read.openError = ENAMETOOLONG;
        return read;
    }
    char zlibName[32]; // "<fd:N>"
    gzFile file = openMap(path, read, zlibName, sizeof zlibName);
    if (file == nullptr)
        return read;
    // The header lands at the start of the buffer and the pixels overwrite it.
    std::uint8_t header[mapHeaderBase + reflectionBytesPerPixel];
    const int headerRead = gzread(file, header, unsigned(mapHeaderBase + bytes));
    if (headerRead > 0)
        std::memcpy(pixels, header, std::size_t(headerRead));
    // zlib knows by now whether the file starts as a gzip stream; an empty one is merely short.
    read.plain = headerRead > 0 && gzdirect(file) != 0;
    readHeaderSize(header, headerRead, read);
    read.delivered = gzread(file, pixels, read.wanted);
    if (read.delivered >= 0 && unsigned(read.delivered) == read.wanted)
        checkStreamEnd(file, zlibName, read);
    else
        keepZlibReason(file, zlibName, read);
    for (unsigned p = 0; p < pixelCount; ++p) {
        std::uint8_t* const pixel = pixels + std::size_t(p) * unsigned(bytes);
        const std::uint8_t blue = pixel[0];
        pixel[0] = pixel[2];
        pixel[2] = blue;
    }
    gzclose(file);
    return read;
}

void WaterSurface::shrinkImage(int slot)
{
    std::uint8_t* const pixels = imagePixels[slot];
    if (pixels == nullptr)
        return;
    constexpr int bytes = refractionBytesPerPixel; // only the floor is ever reduced
    const int side = imageWidth[slot];
    const int reducedSide = side / shrinkFactor;
    const std::size_t reducedSize = std::size_t(reducedSide) * std::size_t(reducedSide) * bytes;
    // Needed once, at start-up; without it the full image is kept and the GL refuses the upload.
    const std::unique_ptr<std::uint8_t[]> reduced(new (std::nothrow) std::uint8_t[reducedSize]);
    if (!reduced)
        return;

    std::uint8_t* out = reduced.get();
    for (int a = 0; a < reducedSide; ++a) {
        for (int b = 0; b < reducedSide; ++b) {
            std::uint32_t sum[bytes] = {};
            for (int row = a * shrinkFactor; row < (a + 1) * shrinkFactor; ++row) {
                const std::uint8_t* in = pixels + (std::size_t(row) * side + std::size_t(b) * shrinkFactor) * bytes;
                for (int i = 0; i < shrinkFactor * bytes; ++i)
                    sum[i % bytes] += in[i];
            }
            for (int k = 0; k < bytes; ++k)
                *out++ = std::uint8_t(sum[k] >> shrinkShift);
        }
    }
    std::memcpy(pixels, reduced.get(), reducedSize);
}

} // namespace vellmar
