// vellmar-maps: writes the default floor and sky images, or converts a picture into one.
// CLI11 reads the command line and writes the help from the same declarations; the paths in it
// are UTF-8, on Windows from its wide command line.
#include "files/standardOutput.h"
#include "files/wholeFile.h"
#include "maps/convert.h"
#include "maps/mapFile.h"
#include "maps/proceduralMaps.h"
#include "platform/programVersion.h"
#include "platform/utf8Text.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace vellmar::maps;
using vellmar::pathFromUtf8;
using vellmar::utf8Of;

namespace {

constexpr int usageStatus = 2;
constexpr std::size_t helpColumn = 24; // where the descriptions start

// An output that exists and cannot be replaced (a device, a FIFO, a directory) is refused before
// the work that would go into it.
void refuseUnwritable(const std::filesystem::path& output)
{
    if (const std::string refusal = vellmar::refusalFor(utf8Of(output)); !refusal.empty())
        throw MapError("cannot write " + utf8Of(output) + ": " + refusal);
}

void generate(const std::filesystem::path& directory)
{
    refuseUnwritable(directory / floorFileName);
    refuseUnwritable(directory / skyFileName);
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error)
        throw MapError("cannot create " + utf8Of(directory) + ": " + error.message());
    writeMap(makeFloor(), directory / floorFileName);
    writeMap(makeSky(), directory / skyFileName);
}

std::optional<double> parseAlpha(const std::string& text)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(value >= 0.0 && value <= 1.0))
        return std::nullopt;
    return value;
}

struct Request {
    std::string directory; // generate
    CLI::Option* floor = nullptr;
    CLI::Option* sky = nullptr;
    std::optional<double> alpha;
    std::string input;
    std::string output;
};

void declareCommands(CLI::App& app, Request& request)
{
    app.description("Writes the demo's default floor and sky images, or turns a picture (PNG, JPEG, GIF,\n"
                    "BMP, TGA) into one.");
    app.footer("Run 'vellmar-maps COMMAND --help' for the options of one command.");
    app.get_formatter()->column_width(helpColumn);
    app.set_help_flag("-h,--help", "show this text and succeed");
    // Every command's options in one text, from which the manual page is made.
    app.set_help_all_flag("--help-all", "show the options of every command and succeed");
    app.set_version_flag("--version", vellmar::versionLine("vellmar-maps"), "show the version and succeed");
    // Unknown words are named below in the tool's own words; subcommands inherit this.
    app.allow_extras();
    app.require_subcommand(0, 1);

    CLI::App* generate = app.add_subcommand("generate", "write the default floor (map1.dat) and sky (map2.dat) "
                                                        "into DIR");
    generate->add_option("DIR", request.directory, "the directory, created if missing")->required()->type_name("");

    CLI::App* convert = app.add_subcommand("convert", "turn the picture IN (PNG, JPEG, GIF, BMP or TGA) into the "
                                                      "map file OUT");
    request.floor = convert->add_flag("--floor")->description("as the floor, 1024 x 1024")->disable_flag_override();
    request.sky = convert->add_flag("--env")
                      ->description("as the sky, 256 x 256; without alpha in the picture the alpha\n"
                                    "rises from the sky's centre to its rim, so the water reflects\n"
                                    "weakly where it lies flat and strongly on steep slopes")
                      ->disable_flag_override();
    convert
        ->add_option_function<std::string>(
            "--alpha",
            [&request](const std::string& value) {
                request.alpha = parseAlpha(value);
                if (!request.alpha)
                    throw CLI::ValidationError("--alpha", "expected one number from 0 to 1, got '" + value + "'");
            },
            "a constant reflection strength from 0 to 1, over any alpha of the\npicture (--env only)")
        ->type_name("A");
    convert->add_option("IN", request.input, "the picture")->required()->type_name("");
    convert->add_option("OUT", request.output, "the map file, written whole or not at all")->required()->type_name("");
}

// --help-all: the tool's help, then the arguments and options of each command under headings of
// their own, before the footer: the shape help2man makes the manual page from.
std::string helpForEveryCommand(const CLI::App& app)
{
    std::string text = app.help();
    std::string footer = app.get_footer() + "\n";
    if (text.ends_with(footer))
        text.erase(text.size() - footer.size());
    else
        footer.clear();
    while (text.ends_with("\n\n"))
        text.pop_back();
    CLI::Formatter formatter;
    formatter.column_width(helpColumn);
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
        const auto own = [command](bool positional) {
            return command->get_options([command, positional](const CLI::Option* option) {
                return option != command->get_help_ptr() && option != command->get_help_all_ptr()
                    && option->nonpositional() != positional;
            });
        };
        const std::string& name = command->get_name();
        if (const auto arguments = own(true); !arguments.empty())
            text += formatter.make_group("Arguments of " + name, true, arguments);
        if (const auto options = own(false); !options.empty())
            text += formatter.make_group("Options of " + name, false, options);
    }
    return text + "\n" + footer;
}

// "vellmar-maps: PROBLEM" on standard error, in pieces: nothing to allocate when memory ran out.
void sayProblem(std::string_view problem, std::string_view after = {})
{
    vellmar::writeText(stderr, "vellmar-maps: ");
    vellmar::writeText(stderr, problem);
    vellmar::writeText(stderr, after);
    vellmar::writeText(stderr, "\n");
}

// Points to the help of the command the line was for, where it names one.
int usageError(const CLI::App& app, const std::string& problem)
{
    const char* help = app.got_subcommand("convert")    ? " (see vellmar-maps convert --help)"
                       : app.got_subcommand("generate") ? " (see vellmar-maps generate --help)"
                                                        : " (see vellmar-maps --help)";
    sayProblem(problem, help);
    return usageStatus;
}

// What the parser left over, in the tool's words; empty when nothing was.
std::string leftOver(const CLI::App& app)
{
    const std::vector<std::string> rest = app.remaining(true);
    if (rest.empty())
        return {};
    const std::string& first = rest.front();
    if (first.starts_with("-") && first != "-")
        return "unknown option '" + first.substr(0, first.find('=')) + "'";
    if (app.get_subcommands().empty())
        return "unknown command '" + first + "'";
    return "unexpected argument '" + first + "'";
}

int run(int argc, char** argv)
{
    vellmar::checkStandardOutputAtExit("vellmar-maps");
    vellmar::failWritesBeyondSizeLimit();
    CLI::App app{"", "vellmar-maps"};
    Request request;
    declareCommands(app, request);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout); // the chosen command's own help, if one was named
        return EXIT_SUCCESS;
    } catch (const CLI::CallForAllHelp&) {
        std::fputs(helpForEveryCommand(app).c_str(), stdout);
        return EXIT_SUCCESS;
    } catch (const CLI::CallForVersion& version) {
        std::fputs(version.what(), stdout);
        return EXIT_SUCCESS;
    } catch (const CLI::ParseError& failure) {
        return usageError(app, failure.what());
    }
    if (const std::string problem = leftOver(app); !problem.empty())
        return usageError(app, problem);
    if (app.get_subcommands().empty()) {
        std::fputs(app.help().c_str(), stderr);
        return usageStatus;
    }

    try {
        if (app.got_subcommand("generate")) {
            generate(pathFromUtf8(request.directory));
            return EXIT_SUCCESS;
        }
        const std::size_t kinds = request.floor->count() + request.sky->count();
        if (kinds == 0)
            return usageError(app, "convert needs --floor or --env");
        if (kinds > 1)
            return usageError(app, "give one of --floor and --env, once");
        // Checked here rather than by the parser, whose note would run into the option column of the help.
        if (request.alpha && request.sky->count() == 0)
            return usageError(app, "--alpha requires --env");
        const std::filesystem::path output = pathFromUtf8(request.output);
        refuseUnwritable(output);
        convertFile(pathFromUtf8(request.input), output,
                    request.floor->count() != 0 ? MapKind::floor : MapKind::sky, request.alpha);
        return EXIT_SUCCESS;
    } catch (const std::exception& error) { // MapError, or running out of memory
        sayProblem(error.what());
        return EXIT_FAILURE;
    }
}

} // namespace

#ifdef _WIN32
// The wide command line holds every letter of a path; the ANSI one, which main would be given,
// keeps only those of the system's code page and puts '?' for the others.
int wmain(int argc, wchar_t** argv)
{
    vellmar::Utf8Arguments arguments(argc, argv);
    return run(arguments.count(), arguments.values());
}
#else
int main(int argc, char** argv)
{
    return run(argc, argv);
}
#endif
