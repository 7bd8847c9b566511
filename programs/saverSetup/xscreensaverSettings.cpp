// Lines, resources and the programs list's entries, as xscreensaver reads them: an entry ends at
// a "\n" (the two characters), its words may be preceded by "-" (disabled) and a visual ("GL:"),
// and a quoted string before the command is the name the settings list shows.
#include "programs/saverSetup/xscreensaverSettings.h"

#include <vector>

namespace vellmar {

namespace {

constexpr std::string_view programsName = "programs";
constexpr std::string_view savedProgram = "vellmar-saver";

std::vector<std::string> linesOf(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// A value goes on over the next line after a line that ends in a backslash ("...\\n\\" too).
bool continues(std::string_view line)
{
    return trimmed(line).ends_with('\\');
}

// The resource a line starts, if it starts one: "name:" at its beginning ("*name:" in
// app-defaults), not a comment.
bool startsResource(std::string_view line, std::string_view name)
{
    if (line.starts_with('*'))
        line.remove_prefix(1);
    return line.starts_with(name) && trimmed(line.substr(name.size())).starts_with(':');
}

// The lines [first, last] the resource takes: its name's line and every line after one that
// ends in a backslash.
struct Span {
    std::size_t first = 0;
    std::size_t last = 0;
};

std::optional<Span> findResource(const std::vector<std::string>& lines, std::string_view name)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!startsResource(lines[i], name))
            continue;
        Span span{i, i};
        while (span.last + 1 < lines.size() && continues(lines[span.last]))
            ++span.last;
        return span;
    }
    return std::nullopt;
}

// The entries of the list spanning these lines: their text, "\n" marks and continuations dropped.
std::vector<std::string> entriesOf(const std::vector<std::string>& lines, const Span& span)
{
    std::string value;
    for (std::size_t i = span.first; i <= span.last; ++i) {
        std::string_view line = lines[i];
        if (i == span.first)
            line.remove_prefix(line.find(':') + 1);
        line = trimmed(line);
        if (continues(line))
            line.remove_suffix(1);
        value += std::string(line) + " ";
    }
    std::vector<std::string> entries;
    std::string_view rest = value;
    while (!rest.empty()) {
        const std::size_t end = rest.find("\\n");
        const std::string_view entry = trimmed(rest.substr(0, end));
        if (!entry.empty())
            entries.emplace_back(entry);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
    }
    return entries;
}

// Whether an entry runs the saver: its command's first word, after the name, names the program.
bool runsSaver(std::string_view entry)
{
    std::string_view words = trimmed(entry);
    if (words.starts_with('-'))
        words = trimmed(words.substr(1));
    if (const std::size_t colon = words.find(':'); colon != std::string_view::npos && colon < words.find(' '))
        words = trimmed(words.substr(colon + 1));
    if (words.starts_with('"'))
        words = trimmed(words.substr(words.find('"', 1) + 1));
    std::string_view program = words.substr(0, words.find_first_of(" \t"));
    if (program.size() > 1 && program.front() == '\'' && program.back() == '\'')
        program = program.substr(1, program.size() - 2);
    if (const std::size_t slash = program.rfind('/'); slash != std::string_view::npos)
        program.remove_prefix(slash + 1);
    return program == savedProgram;
}

// The resource set to value: its line replaced, or a line added at the end.
void setResource(std::vector<std::string>& lines, std::string_view name, const std::string& value)
{
    const std::string line = std::string(name) + ":\t\t" + value;
    if (const std::optional<Span> span = findResource(lines, name)) {
        lines.erase(lines.begin() + long(span->first) + 1, lines.begin() + long(span->last) + 1);
        lines[span->first] = line;
    } else {
        lines.push_back(line);
    }
}

// A shell word for the path: xscreensaver runs the command through /bin/sh.
std::string shellWord(std::string_view path)
{
    if (path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._+-")
        == std::string_view::npos)
        return std::string(path);
    std::string quoted = "'";
    for (const char c : path)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

std::string saverEntry(std::string_view command)
{
    return "GL: \"Vellmar\" " + shellWord(command) + " --root";
}

std::optional<std::string> defaultPrograms(std::string_view appDefaults)
{
    const std::vector<std::string> lines = linesOf(appDefaults);
    const std::optional<Span> span = findResource(lines, programsName);
    if (!span)
        return std::nullopt;
    std::vector<std::string> list(lines.begin() + long(span->first) + 1, lines.begin() + long(span->last) + 1);
    return joined(list);
}

SettingsChange withSaver(std::string_view settings, std::string_view programsDefault, std::string_view command,
                         bool onlyOne)
{
    std::vector<std::string> lines = linesOf(settings);
    std::optional<Span> span = findResource(lines, programsName);
    if (!span) {
        lines.push_back("programs:\t\t\t\t\t\t\t\t      \\");
        const std::vector<std::string> list = linesOf(programsDefault);
        lines.insert(lines.end(), list.begin(), list.end());
        span = findResource(lines, programsName);
    }
    const std::string entryLine = "  " + saverEntry(command) + "  \\n";
    SettingsChange change;
    const std::vector<std::string> entries = entriesOf(lines, *span);
    change.index = int(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (runsSaver(entries[i]))
            change.index = int(i);
    change.added = change.index == int(entries.size());
    if (!change.added) {
        // The line that holds the old entry becomes the new one, its continuation kept.
        for (std::size_t i = span->first; i <= span->last; ++i) {
            std::string_view text = lines[i];
            if (i == span->first)
                text.remove_prefix(text.find(':') + 1);
            if (!runsSaver(text))
                continue;
            lines[i] = (i == span->first ? "programs:" : "") + entryLine + (continues(lines[i]) ? "\\" : "");
            break;
        }
    } else {
        // The list's last line goes on to the entry, which ends the list.
        std::string& last = lines[span->last];
        const std::string end(trimmed(last));
        if (end.empty() || end == "\\") {
            last = entryLine;
        } else {
            last = (end.ends_with("\\n") ? last : last + " \\n") + "\\";
            lines.insert(lines.begin() + long(span->last) + 1, entryLine);
        }
    }
    if (onlyOne) {
        setResource(lines, "mode", "one");
        setResource(lines, "selected", std::to_string(change.index));
    }
    change.text = joined(lines);
    return change;
}

} // namespace vellmar
