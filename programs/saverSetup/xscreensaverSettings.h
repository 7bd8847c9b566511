// A user's xscreensaver settings (~/.xscreensaver) with the Vellmar saver in its list: the
// file's text edited as xscreensaver writes it, "name: value" resources whose long values go on
// over lines that end in a backslash. Text in, text out: no files here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellmar {

// The entry of the programs list for the saver run by command ("vellmar-saver", or its path):
// a GL program, listed as "Vellmar", drawing on the window xscreensaver gives it.
std::string saverEntry(std::string_view command);

// The value of the programs resource in xscreensaver's defaults (its app-defaults file, where
// the resource is "*programs"), as the lines that follow its name; nothing when it has none.
std::optional<std::string> defaultPrograms(std::string_view appDefaults);

struct SettingsChange {
    std::string text;  // the settings with the entry
    int index = 0;     // the entry's place in the list, from 0, as "selected" counts
    bool added = false; // false: an entry for the saver was there and is replaced by this one
};

// settings (empty for a user who has none yet) with the saver's entry: an entry that runs
// the same program is replaced where it stands, else the entry goes at the end of the list, so
// that the places "selected" names stay. Without a programs list, the defaults' list is taken
// first, so the other screensavers stay listed. With onlyOne, xscreensaver's mode becomes
// "Only One Screen Saver" with the saver selected.
SettingsChange withSaver(std::string_view settings, std::string_view programsDefault, std::string_view command,
                         bool onlyOne);

} // namespace vellmar
