// The settings file of any bytes.
#include "FuzzSupport.h"
#include "formats/AppSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvex;
    fuzz::WriteFile(fuzz::Scratch() / kSettingsFileName, data, size);
    const AppSettings settings = LoadSettings(fuzz::Scratch());
    const std::string path = ReadSurferPath(fuzz::Scratch());
    // What is read can be written back and read again unchanged.
    if (!SaveSettings(fuzz::Scratch(), settings, path) ||
        LoadSettings(fuzz::Scratch()).gateCount != settings.gateCount) {
        __builtin_trap();
    }
    return 0;
}
