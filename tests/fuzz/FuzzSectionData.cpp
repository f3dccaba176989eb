// A section data file of any bytes, read and, when it holds a few points, gridded on a small
// grid: no crash, and no value in the grid that is not a number.
#include "formats/SectionData.h"
#include "gridding/KrigingGrid.h"

#include <cmath>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvex;
    const SectionDataRead read =
        ParseSectionData(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read.error.empty() || read.points.size() > 40) {
        return 0;
    }
    KrigingOptions options;
    options.longSideNodes = 12;
    options.allDataLimit = 20;
    options.neighbours = 8;
    const GridResult result = KrigingGrid(read.points, options);
    if (result.grid) {
        for (double z : result.grid->z) {
            if (!std::isfinite(z)) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
