// A point data file of any bytes, plain or scrambled with tables taken from the input.
#include "FuzzSupport.h"
#include "formats/PointFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvex;
    ScrambleTables tables;
    if (size >= 16) {
        std::copy(data, data + 8, tables.table1.begin());
        std::copy(data + 8, data + 16, tables.table2.begin());
    }
    const auto file = fuzz::Scratch() / "0001_0001.dat";
    fuzz::WriteFile(file, data, size);
    const int32_t records = size > 0 ? data[0] % 8 : 1;
    ReadPointFile(file, records, tables, std::nullopt, [](int32_t, PointRecord&& r) {
        // The arrays must hold what the counts promise.
        if (r.voltage1.size() != r.voltage2.size() || r.current1.size() != r.current2.size()) {
            __builtin_trap();
        }
    });
    return 0;
}
