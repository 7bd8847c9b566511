// Xft.dpi read as Xft reads it, and the height it gives the readout.
#include "platform/screenDensity.h"

#include <charconv>
#include <cmath>

namespace vellmar {

namespace {

constexpr double millimetresPerInch = 25.4;
constexpr double leastDotsPerInch = 24.0;  // below this a figure is taken for a mistake
constexpr double mostDotsPerInch = 960.0;
constexpr double unscaledUpTo = 1.2;       // scales below this keep the base height

bool plausible(double dots)
{
    return std::isfinite(dots) && dots >= leastDotsPerInch && dots <= mostDotsPerInch;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The value of "Xft.dpi:" (or "*dpi:", which matches it too) in the resource lines; the last
// line that names it counts, as when xrdb merges; 0 when none does.
double resourceDotsPerInch(std::string_view resources)
{
    double found = 0.0;
    while (!resources.empty()) {
        const std::size_t end = resources.find('\n');
        std::string_view line = resources.substr(0, end);
        resources.remove_prefix(end == std::string_view::npos ? resources.size() : end + 1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view name = trimmed(line.substr(0, colon));
        if (name != "Xft.dpi" && name != "*dpi" && name != "Xft*dpi")
            continue;
        const std::string_view value = trimmed(line.substr(colon + 1));
        double dots = 0.0;
        const auto [stop, status] = std::from_chars(value.data(), value.data() + value.size(), dots);
        if (status == std::errc() && stop == value.data() + value.size() && plausible(dots))
            found = dots;
    }
    return found;
}

} // namespace

double dotsPerInch(std::string_view resources, int widthPixels, int widthMillimetres)
{
    if (const double dots = resourceDotsPerInch(resources); dots > 0.0)
        return dots;
    if (widthPixels > 0 && widthMillimetres > 0) {
        const double dots = widthPixels * millimetresPerInch / widthMillimetres;
        if (plausible(dots))
            return dots;
    }
    return referenceDotsPerInch;
}

int scaledTextHeight(int baseHeight, double dotsPerInch)
{
    const double scale = dotsPerInch / referenceDotsPerInch;
    if (!(scale >= unscaledUpTo))
        return baseHeight;
    return int(std::lround(baseHeight * scale));
}

} // namespace vellmar
