// A contouring script of any bytes, as the section renderer reads it.
#include "surfer/ScripterScript.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orvex::ParseScripterScript(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
