// vellmar-maps: writes the default floor and sky images, or converts a picture into one.
#include "tools/maps/convert.h"
#include "tools/maps/mapFile.h"
#include "tools/maps/proceduralMaps.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace vellmar::maps;

namespace {

// Bad arguments exit with this status and failed work with EXIT_FAILURE, so a calling script can
// tell the two apart.
constexpr int usageStatus = 2;

constexpr const char* usageText =
    "usage: vellmar-maps generate DIR\n"
    "         writes the default floor (map1.dat) and sky (map2.dat) into DIR\n"
    "       vellmar-maps convert --floor IN OUT\n"
    "         a picture (PNG, JPEG, BMP, TGA) as the floor, 1024 x 1024\n"
    "       vellmar-maps convert --env IN OUT [--alpha A]\n"
    "         a picture as the sky, 256 x 256; without alpha in the picture the reflection is\n"
    "         weak at the centre and strong at the rim, --alpha A (0 to 1) makes it constant\n";

// Hands back the exit status so that main can return it directly; a null problem, used for a run
// without arguments, prints the usage text alone.
int usage(const char* problem)
{
    if (problem != nullptr)
        std::fprintf(stderr, "vellmar-maps: %s\n", problem);
    std::fputs(usageText, stderr);
    return usageStatus;
}

void generate(const std::filesystem::path& directory)
{
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error)
        throw MapError("cannot create " + directory.string() + ": " + error.message());
    // The files are written one after the other, so if the sky fails the new floor stays in place.
    writeMap(makeFloor(), directory / floorFileName);
    writeMap(makeSky(), directory / skyFileName);
}

std::optional<double> parseAlpha(const std::string& text)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it can't use, so "0.5x" leaves end on the x and is
    // refused. Empty text needs its own test, because there *end is the terminating zero and the
    // value 0. The negated range test also refuses NaN, which fails both comparisons.
    if (text.empty() || *end != '\0' || !(value >= 0.0 && value <= 1.0))
        return std::nullopt;
    return value;
}

// Once parseConvert has returned null, kind is set and files holds exactly two names; main
// dereferences and indexes on the strength of that.
struct ConvertRequest {
    std::optional<MapKind> kind;
    std::optional<double> alpha;
    std::vector<std::string> files; // input, output
};

// Fills the request, or says what is wrong with the arguments.
const char* parseConvert(const std::vector<std::string>& arguments, ConvertRequest& request)
{
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--floor" || argument == "--env") {
            if (request.kind)
                return "give one of --floor and --env, once";
            request.kind = argument == "--floor" ? MapKind::floor : MapKind::sky;
        } else if (argument == "--alpha") {
            if (request.alpha || i + 1 == arguments.size())
                return "--alpha takes one number from 0 to 1";
            // Taking the next argument here keeps it from the option test below, so "--alpha -1"
            // is refused for its range and not as an unknown option.
            request.alpha = parseAlpha(arguments[++i]);
            if (!request.alpha)
                return "--alpha takes one number from 0 to 1";
        } else if (argument.starts_with("-") && argument != "-") {
            return "unknown option";
        } else {
            request.files.push_back(argument);
        }
    }
    if (!request.kind)
        return "convert needs --floor or --env";
    if (request.files.size() != 2)
        return "convert needs an input and an output file";
    // Tested after the loop because the options may come in any order: "--alpha 0.5 --floor" has
    // to be caught too.
    if (request.alpha && *request.kind == MapKind::floor)
        return "--alpha applies to --env only";
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    // argc may be 0, and argv + 1 would then lie beyond argv + argc; min makes both ends argv and
    // the list empty.
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    if (arguments.empty())
        return usage(nullptr);
    const std::string& command = arguments[0];
    try {
        if (command == "generate") {
            if (arguments.size() != 2)
                return usage("generate needs exactly one directory");
            generate(arguments[1]);
            return EXIT_SUCCESS;
        }
        if (command == "convert") {
            ConvertRequest request;
            if (const char* problem = parseConvert({arguments.begin() + 1, arguments.end()}, request))
                return usage(problem);
            convertFile(request.files[0], request.files[1], *request.kind, request.alpha);
            return EXIT_SUCCESS;
        }
    } catch (const std::exception& error) { // MapError, or running out of memory

        std::fprintf(stderr, "vellmar-maps: %s\n", error.what());
        return EXIT_FAILURE;
    }
    // Reached only when neither command name matched, as both branches return.
    return usage("unknown command");
}
