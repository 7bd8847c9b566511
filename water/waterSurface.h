// The one record that holds the whole water: two integer height fields and their smoothed copy,
// the mesh arrays, the two images and the flags that choose the mesh detail and the drawing path.
// Its operations are filed by subsystem: simulation in water/, mesh in mesh/, images and GL in render/.
#pragma once

#include "board/drawingPath.h"

#include <cstdint>
#include <string>

namespace vellmar {

inline constexpr int fieldSize = 52;      // height-field cells per side, border ring included
inline constexpr int meshArraySize = 100; // vertex-array entries per side

inline constexpr int reflectionSlot = 0;  // environment image, map2.dat, RGBA
inline constexpr int refractionSlot = 1;  // floor image, map1.dat, RGB
inline constexpr int reflectionSide = 256;  // pixels per side of the square environment image
inline constexpr int refractionSide = 1024; // pixels per side of the square floor image
inline constexpr int reflectionBytesPerPixel = 4;
inline constexpr int refractionBytesPerPixel = 3;
inline constexpr const char* reflectionFileName = "map2.dat";
inline constexpr const char* refractionFileName = "map1.dat";
// The demo's maps folder: the working folder it was started in.
inline constexpr const char* workingFolder = ".";

constexpr int imageBytesPerPixel(int slot)
{
    return slot == reflectionSlot ? reflectionBytesPerPixel : refractionBytesPerPixel;
}

using HeightField = std::int32_t[fieldSize][fieldSize];

// Construction without reading the image files and without GL: the water, the mesh and empty
// image buffers, for code that needs no picture or reads the images itself before prepareGraphics.
struct WithoutGraphics {};

// The header vellmar-maps writes (maps/mapFile.h) starts with this magic, its terminating
// zero included, and then names the width, height and bytes per pixel as 32-bit little-endian
// words. Maps made elsewhere may carry any other header, which is skipped unread.
inline constexpr char ownMapMagic[] = "VELLMAR-MAP";
inline constexpr int mapHeaderBase = 42; // a header is 42 + bytes-per-pixel long

// What reading one image file came to. The demo reports trouble in its console lines and draws
// on; a program that must not draw a broken map asks whole().
struct ImageRead {
    int openError = 0;              // errno when the file could not be opened; 0 when it was
    const char* notAFile = nullptr; // what the path names instead ("a named pipe"), never opened;
                                    // null for a file or a directory, which is opened
    bool plain = false;             // no gzip stream: zlib passed the bytes through as they stand
    bool ownHeader = false;         // the header is vellmar-maps' own, and names the size below
    std::uint32_t namedSize[3] = {}; // width, height and bytes per pixel that our own header names
    int slotSize[3] = {};           // the slot's width, height and bytes per pixel
    int delivered = 0;              // pixel bytes gzread gave, or -1 when it failed
    unsigned wanted = 0;            // pixel bytes the slot holds
    int endResult = 0;              // gzread of one byte past the pixels, once they all came: 1 when
                                    // the file holds more, -1 on a bad trailer, 0 at its sound end
    int zlibError = 0;              // gzerror's code after the last read (Z_OK is 0)
    char zlibReason[128] = {};      // gzerror's words for it, without the path

    // A map of the slot and nothing else: a sound gzip stream of a header, which if it is our
    // own names the slot's size, and exactly the slot's pixel bytes.
    bool whole() const;
};

// The trouble in words for a program that names the file itself ("cannot be opened: Permission
// denied", "holds only 0 of 3145728 pixel bytes", "is not a gzip stream"); empty when whole().
std::string imageProblem(const ImageRead& read);

struct WaterSurface {
    // Needs a current GL context: loads the images from mapsFolder, decides the drawing path for
    // passes and creates texture objects 1 and 2.
    WaterSurface(std::int32_t meshLevel, const char* mapsFolder, PassRequest passes);
    WaterSurface(std::int32_t meshLevel, WithoutGraphics);
    ~WaterSurface();
    WaterSurface(const WaterSurface&) = delete;
    WaterSurface& operator=(const WaterSurface&) = delete;

    std::uint8_t multitexture = 0;        // draw in one pass with two texture units
    std::uint8_t multitextureBlocked = 0; // Matrox G200/G400: the one-pass path is never used
    std::uint8_t denseMesh = 0;           // 99 x 99 vertices; clear: 50 x 50
    std::uint8_t sparseDraw = 0;          // draw every second row and column of the dense mesh
    std::int32_t imageWidth[2] = {};      // pixels, per slot; fixed at construction
    std::int32_t imageHeight[2] = {};
    std::int32_t texturesReady = 0;       // texture objects 1 and 2 exist
    std::uint8_t* imagePixels[2] = {};    // owned, zero-filled: slot 0 RGBA 256 x 256, slot 1 RGB 1024 x 1024

    HeightField heightA = {};
    HeightField heightB = {};
    std::int16_t smoothHeight[fieldSize][fieldSize] = {}; // its border ring stays 0
    HeightField* olderHeight = nullptr;   // the state the next step overwrites and pokes subtract from
    HeightField* newerHeight = nullptr;   // the latest state
    std::int32_t phase = 0;               // even, 0 to 1022

    float position[meshArraySize][meshArraySize][3] = {}; // x, y world; z height
    float delta[meshArraySize][meshArraySize][3] = {};    // slopes to the next row (x) and column (y)
    float normalSum[meshArraySize][meshArraySize][3] = {};
    float normal[meshArraySize][meshArraySize][3] = {};
    float baseUV[meshArraySize][meshArraySize][2] = {};
    float refractUV[meshArraySize][meshArraySize][2] = {};
    float envUV[meshArraySize][meshArraySize][2] = {};

    void clearHeights();

    // Simulation (water/simulation.cpp).
    void step();
    void poke(float rowPos, float columnPos, std::int32_t depth);
    void pokeOrbit(float offset, float rowRate, float columnRate, std::int32_t depth);

    // Mesh (mesh/mesh.cpp).
    void initMesh();
    void updateMesh();

    // Images and GL state (render/images.cpp, render/graphicsSetup.cpp, render/drawSurface.cpp).
    // A folder is named as the system names it, in UTF-8 on Windows (platform/utf8Text.h).
    // loadImages and loadImage are the demo's: trouble is a console line, and the start goes on.
    void loadImages(const char* folder);
    void loadImage(int slot, const char* folder, const char* fileName);
    // The same reading with nothing printed, for programs that refuse a map that is not whole().
    // Either way a path that names no file or directory is never opened, and nothing past the
    // first byte beyond the pixels is read.
    ImageRead readImage(int slot, const char* folder, const char* fileName);
    // Both files; false with each bad one named and why ("map1.dat cannot be opened: ...").
    bool readImages(const char* folder, std::string& problems);
    void shrinkImage(int slot);
    // With the images in their slots: the flags, GL state and textures. The multitexture flag is
    // the drawing path's decision (board/drawingPath.h) for the current context and passes.
    void prepareGraphics(PassRequest passes);
    void setupGraphics(PassRequest passes);
    // The drawing path's flags for the current context, as setupGraphics sets them; the
    // benchmarks switch a surface between the paths with it.
    void choosePasses(PassRequest passes);
    void createTextures(std::int32_t maxTextureSize); // the upload, for a given texture size limit
    // The image files in folder were replaced: read and upload them as setupGraphics does.
    void reloadImages(const char* folder);
    void drawSurface() const;
    void deleteTextures();

private:
    void constructWater(std::int32_t meshLevel);
};

// The position poke takes, as rowPos or columnPos alike, to land on an interior cell (1 to 50):
// the middle of that cell's stretch, clear of the truncation's edges.
float pokePositionFor(int cell);

// Allocates and constructs the one surface; when memory runs out, says so on standard error
// and ends the process with a failure status.
WaterSurface* createSurface(std::int32_t meshLevel, const char* mapsFolder, PassRequest passes);
WaterSurface* createSurface(std::int32_t meshLevel, WithoutGraphics);

} // namespace vellmar
