// Registry values: the rate as the text the dialog showed (so it reads back exactly), the cap,
// the readout and the filled screen as numbers.
#include "programs/winsaver/settingsStore.h"

#include "frame/frameClock.h"

#include <windows.h>

#include <string>

namespace vellmar {

namespace {

// Moves the screensaver's settings between the program and values under settingsKey in the current
// user's registry. Loading starts from the defaults and replaces each one whose stored value reads
// and passes its check, so one bad value costs only its own setting. The rate travels as text,
// written by formatStepsPerSecond and taken back through parseStepsPerSecond. Both directions
// share the names below: a renamed one no longer finds what was saved before.
constexpr const wchar_t* rateValue = L"StepsPerSecond";
constexpr const wchar_t* capValue = L"MaxFramesPerSecond";
constexpr const wchar_t* readoutValue = L"ShowFrameRate";
constexpr const wchar_t* fillValue = L"FillScreen";
// Includes the terminator: 63 characters still fit, and a longer text fails the read, which leaves
// the default rate.
constexpr DWORD rateTextCapacity = 64; // characters

bool readNumber(HKEY key, const wchar_t* name, DWORD& number)
{
    DWORD size = sizeof number;
    return RegGetValueW(key, nullptr, name, RRF_RT_REG_DWORD, nullptr, &number, &size) == ERROR_SUCCESS;
}

bool readRate(HKEY key, double& stepsPerSecond)
{
    wchar_t text[rateTextCapacity] = {};
    DWORD size = sizeof text;
    if (RegGetValueW(key, nullptr, rateValue, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
        return false;
    std::string narrow;
    // A plain cast could turn a foreign letter into a digit (0x0131 would become 0x31, '1'); '?'
    // stands in for it instead.
    for (const wchar_t* c = text; *c != L'\0'; ++c)
        narrow.push_back(*c < 128 ? char(*c) : '?');
    std::string error;
    return parseStepsPerSecond(narrow, stepsPerSecond, error);
}

} // namespace

WinSaverSettings loadSettings()
{
    WinSaverSettings settings = defaultWinSaverSettings();
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, settingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return settings;
    double rate = 0.0;
    if (readRate(key, rate))
        settings.stepsPerSecond = rate;
    DWORD number = 0;
    // Compared while still unsigned: 0xFFFFFFFF is refused here, where as an int it would be -1
    // and pass.
    if (readNumber(key, capValue, number) && number <= DWORD(maxFramesPerSecondLimit))
        settings.maxFramesPerSecond = int(number);
    if (readNumber(key, readoutValue, number))
        settings.showFrameRate = number != 0;
    if (readNumber(key, fillValue, number))
        settings.fillScreen = number != 0;
    RegCloseKey(key);
    return settings;
}

bool saveSettings(const WinSaverSettings& settings)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, settingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return false;
    const std::string rate = formatStepsPerSecond(settings.stepsPerSecond);
    const std::wstring wideRate(rate.begin(), rate.end());
    const DWORD cap = DWORD(settings.maxFramesPerSecond);
    const DWORD readout = settings.showFrameRate ? 1 : 0;
    const DWORD fill = settings.fillScreen ? 1 : 0;
    // The first write that fails ends the chain and makes the result false. The text's size is in
    // bytes with its terminator: two characters take (2 + 1) * 2 = 6.
    const bool saved =
        RegSetValueExW(key, rateValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(wideRate.c_str()),
                       DWORD((wideRate.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS
        && RegSetValueExW(key, capValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&cap), sizeof cap) == ERROR_SUCCESS
        && RegSetValueExW(key, readoutValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&readout), sizeof readout)
            == ERROR_SUCCESS
        && RegSetValueExW(key, fillValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&fill), sizeof fill)
            == ERROR_SUCCESS;
    RegCloseKey(key);
    return saved;
}

} // namespace vellmar
