// Fuzz target: the reader of the settings file beside a section must survive any bytes, and
// whatever it accepts must write and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "model/section_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const keltora::SettingsReadResult r = keltora::parseSectionSettings(bytes, "f.kel.json");
    if (r.error) return 0;
    const std::string once = keltora::formatSectionSettings(r.settings);
    const keltora::SettingsReadResult again = keltora::parseSectionSettings(once, "f.kel.json");
    if (again.error || keltora::formatSectionSettings(again.settings) != once) std::abort();
    return 0;
}
