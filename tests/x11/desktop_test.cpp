// The demo and the saver as a Linux desktop sees them: under a window manager the demo's window
// carries the class its menu entry names and the icon drawn for the entry, and the frame-rate
// readout grows with the screen's density, as the desktop sets it for fonts (Xft.dpi).
#include "harness/demoProcess.h"
#include "harness/demoSession.h"
#include "harness/mapFiles.h"
#include "harness/screenshot.h"
#include "harness/testWindows.h"
#include "harness/thresholds.h"
#include "harness/timeouts.h"
#include "harness/xServer.h"

#include "support/renderedFiles.h"
#include "support/scratchDirectory.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace vellmar::x11;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const std::string demoProgram = VELLMAR_PROGRAM;
const std::string saverProgram = VELLMAR_SAVER;
const fs::path entryTemplate = VELLMAR_DESKTOP_ENTRY_TEMPLATE;
const fs::path builtIcons = VELLMAR_BUILT_ICONS; // hicolor/NxN/apps/vellmar.png under it
const fs::path buildMaps = VELLMAR_BUILD_DATA_DIR;

constexpr int drawnIconSizes[] = {16, 22, 24, 32};
constexpr int readoutRegion = 200; // the top-left square the readout lies in, at any density

// StartupWMClass in the menu entry, as data/ writes it.
std::string entryWindowClass()
{
    std::ifstream entry(entryTemplate);
    for (std::string line; std::getline(entry, line);)
        if (line.starts_with("StartupWMClass="))
            return line.substr(std::string("StartupWMClass=").size());
    return {};
}

// The window's WM_CLASS: its instance name and its class.
std::optional<std::pair<std::string, std::string>> windowClass(const XServer& server, WindowId window)
{
    XClassHint hint{};
    if (XGetClassHint(server.connection(), window, &hint) == 0)
        return std::nullopt;
    std::pair<std::string, std::string> names{hint.res_name != nullptr ? hint.res_name : "",
                                              hint.res_class != nullptr ? hint.res_class : ""};
    XFree(hint.res_name);
    XFree(hint.res_class);
    return names;
}

// The window's _NET_WM_ICON, its 32-bit values.
std::vector<unsigned long> windowIcon(const XServer& server, WindowId window)
{
    Display* display = server.connection();
    const Atom property = XInternAtom(display, "_NET_WM_ICON", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display, window, property, 0, 1 << 20, False, XA_CARDINAL, &type, &format, &count, &left,
                           &data) == Success && format == 32 && data != nullptr) {
        // Each value in the low 32 bits; Xlib may extend the sign into the rest.
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i)
            values.push_back(longs[i] & 0xffffffffu);
    }
    if (data != nullptr)
        XFree(data);
    return values;
}

// The icon of one size among _NET_WM_ICON's, as 0xAARRGGBB; empty when the window has none.
std::vector<unsigned long> iconOfSize(const std::vector<unsigned long>& icon, int size)
{
    for (std::size_t at = 0; at + 2 <= icon.size();) {
        const std::size_t width = icon[at];
        const std::size_t height = icon[at + 1];
        const std::size_t end = at + 2 + width * height;
        if (width == 0 || end > icon.size())
            break;
        if (width == std::size_t(size) && height == std::size_t(size))
            return {icon.begin() + long(at + 2), icon.begin() + long(end)};
        at = end;
    }
    return {};
}

// The build's icon of a size, as _NET_WM_ICON holds pixels; the icon is opaque.
std::vector<unsigned long> builtIcon(int size)
{
    const std::string square = std::to_string(size) + "x" + std::to_string(size);
    const auto png = vellmar::support::readPng(builtIcons / square / "apps" / "vellmar.png");
    std::vector<unsigned long> pixels;
    for (std::size_t i = 0; i + 3 <= png.rgb.size(); i += 3)
        pixels.push_back(0xff000000ul | static_cast<unsigned long>(png.rgb[i]) << 16
                         | static_cast<unsigned long>(png.rgb[i + 1]) << 8 | png.rgb[i + 2]);
    return pixels;
}

// A window manager owns the screen once it names itself on the root (_NET_SUPPORTING_WM_CHECK).
bool windowManagerRuns(const XServer& server)
{
    Display* display = server.connection();
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    const bool named = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &left, &data) == Success && count == 1;
    if (data != nullptr)
        XFree(data);
    return named;
}

// The desktop's font density, as xrdb -merge leaves it on the root: what Xft and the programs read.
void setFontDensity(const XServer& server, int dotsPerInch)
{
    Display* display = server.connection();
    const std::string resources = "Xft.dpi:\t" + std::to_string(dotsPerInch) + "\n";
    XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()), int(resources.size()));
    XSync(display, False);
}

// The height of the readout's text: rows of the top-left region with a pixel of its colour.
int readoutHeight(const Picture& picture)
{
    int first = -1;
    int last = -1;
    for (int y = 0; y < std::min(picture.height, readoutRegion); ++y) {
        for (int x = 0; x < std::min(picture.width, readoutRegion); ++x) {
            const Colour& c = picture.at(x, y);
            if (c.red == readoutColour.red && c.green == readoutColour.green && c.blue == readoutColour.blue) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// The readout's height once it shows: the tallest over a few renewals of its figures, since its
// digits change; they are renewed about twice a second, and later on a loaded machine.
constexpr int readoutSamples = 20;
constexpr auto readoutSampleInterval = 100ms;

int shownReadoutHeight(const std::function<Picture()>& grab)
{
    int height = 0;
    eventually([&] { return (height = readoutHeight(grab())) > 0; }, changeTimeout);
    for (int sample = 0; sample < readoutSamples; ++sample) {
        std::this_thread::sleep_for(readoutSampleInterval);
        height = std::max(height, readoutHeight(grab()));
    }
    return height;
}

class DesktopTest : public testing::Test {
protected:
    void SetUp() override
    {
        directory = scratch.path();
        ASSERT_TRUE(writeMapFiles(directory));
    }

    vellmar::support::TemporaryDirectory scratch{"vellmar-desktop"};
    fs::path directory;
};

// Openbox, Debian's small window manager, reparents and decorates the window as a desktop's
// does; the properties taskbars read are on the demo's own window.
TEST_F(DesktopTest, UnderAWindowManagerTheWindowCarriesTheEntrysClassAndIcon)
{
    DemoSession session;
    ASSERT_TRUE(session.startServer(1024, 768)) << session.failure();
    DemoProcess manager;
    ASSERT_TRUE(manager.start({programOnPath("openbox"), {"--sm-disable"}, {"DISPLAY=" + session.server().displayName()},
                               directory.string()}))
        << manager.failure();
    ASSERT_TRUE(eventually([&] { return windowManagerRuns(session.server()); }, startTimeout))
        << "openbox never took the screen: " << manager.errorOutput();

    ASSERT_TRUE(session.startDemo({demoProgram, "window"}, demoProgram, {}, directory.string(), startTimeout))
        << session.failure();
    std::optional<std::pair<std::string, std::string>> names;
    ASSERT_TRUE(eventually([&] { return (names = windowClass(session.server(), session.window())).has_value(); },
                           changeTimeout))
        << "no WM_CLASS on the window";
    const std::string entryClass = entryWindowClass();
    EXPECT_EQ(entryClass, "vellmar");
    EXPECT_EQ(names->first, entryClass);
    EXPECT_EQ(names->second, entryClass);

    const std::vector<unsigned long> icon = windowIcon(session.server(), session.window());
    ASSERT_FALSE(icon.empty()) << "no _NET_WM_ICON on the window";
    for (const int size : drawnIconSizes) {
        SCOPED_TRACE(size);
        const std::vector<unsigned long> built = builtIcon(size);
        ASSERT_EQ(built.size(), std::size_t(size * size)) << "the build's icon of this size";
        EXPECT_TRUE(iconOfSize(icon, size) == built) << "the window's icon is not the entry's";
    }
    ASSERT_TRUE(session.waitUntilDrawn(startTimeout)) << session.failure();
    const auto end = session.quitWithEscape(exitTimeout);
    ASSERT_TRUE(end) << session.failure();
    EXPECT_TRUE(end->exited && end->status == 0) << describe(*end);
    manager.kill();
}

// The same readout at 96 and at 192 dots per inch: twice as tall on the denser screen, give or
// take the strokes' ends; 9 x 15 glyphs at 96, whose text is at least 9 rows tall.
void expectReadoutScales(const std::function<int(int)>& heightAt)
{
    const int ordinary = heightAt(96);
    const int dense = heightAt(192);
    std::printf("readout height: %d px at 96 dpi, %d px at 192 dpi\n", ordinary, dense);
    EXPECT_GE(ordinary, 9);
    EXPECT_LE(ordinary, 15);
    EXPECT_GE(dense, ordinary * 17 / 10) << "at 192 dpi the glyphs should be about twice as tall";
    EXPECT_LE(dense, ordinary * 23 / 10);
}

TEST_F(DesktopTest, DemoReadoutGrowsWithTheScreensDensity)
{
    expectReadoutScales([&](int dotsPerInch) {
        DemoSession session;
        EXPECT_TRUE(session.startServer(640, 480)) << session.failure();
        setFontDensity(session.server(), dotsPerInch);
        // Wide enough for the whole line at twice the size; GLUT takes -geometry for itself.
        EXPECT_TRUE(session.startDemo({demoProgram, "-geometry", "640x240+0+0", "window"}, demoProgram,
                                      {"VELLMAR_RATE=0.001"}, directory.string(), startTimeout))
            << session.failure();
        const auto first = session.waitUntilDrawn(startTimeout);
        if (!first) {
            ADD_FAILURE() << session.failure();
            return 0;
        }
        EXPECT_TRUE(session.pointAt(first->width / 2, first->height / 2)) << session.failure();
        EXPECT_TRUE(session.input().key("f"));
        const int height = shownReadoutHeight([&] { return session.grab(); });
        EXPECT_TRUE(session.quitWithEscape(exitTimeout)) << session.failure();
        return height;
    });
}

TEST_F(DesktopTest, SaverReadoutGrowsWithTheScreensDensity)
{
    // The saver's glyphs come from the X server's fonts, at the size the density asks for.
    expectReadoutScales([&](int dotsPerInch) {
        XServer server;
        EXPECT_TRUE(server.start(640, 480)) << server.failure();
        setFontDensity(server, dotsPerInch);
        const WindowId window = createTestWindow(server, 640, 480, Colour{255, 0, 255});
        DemoProcess saver;
        char id[32];
        std::snprintf(id, sizeof id, "0x%lx", window);
        EXPECT_TRUE(saver.start({saverProgram, {"-window-id", id, "-fps", "-rate", "0.001"},
                                 {"DISPLAY=" + server.displayName(), "XSCREENSAVER_WINDOW"}, {}}))
            << saver.failure();
        const int height = shownReadoutHeight([&] { return grabWindow(server, window); });
        EXPECT_TRUE(saver.running()) << saver.errorOutput();
        saver.kill();
        return height;
    });
}

} // namespace
