// A gate cache file of any bytes, read for settings and a point count taken from the input, and
// for a line of given point numbers.
#include "FuzzSupport.h"
#include "gates/TimeGates.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvex;
    GateSettings settings;
    int32_t points = 3;
    if (size >= 16) {
        std::memcpy(&settings.start, data, 4);
        std::memcpy(&settings.end, data + 4, 4);
        std::memcpy(&settings.count, data + 8, 4);
        std::memcpy(&points, data + 12, 4);
    }
    const auto file = fuzz::Scratch() / "_L0001.ht";
    fuzz::WriteFile(file, data, size);
    const auto values = LoadGateCache(file, settings, points);
    if (values && static_cast<int32_t>(values->size()) != points) {
        __builtin_trap();
    }
    // And for a line of points numbered 1, 2, 3, 7: by the numbers the file may end with.
    const std::vector<int32_t> numbers = {1, 2, 3, 7};
    const auto byPoint = LoadGateCacheForPoints(file, settings, numbers);
    if (byPoint && byPoint->size() != numbers.size()) {
        __builtin_trap();
    }
    return 0;
}
