// A whole project from one input: the project file, then point data files, cut where the
// input holds the separator "\xFF\xFEPT", named after the points the project file lists.
#include "FuzzSupport.h"
#include "document/ProjectDocument.h"
#include "formats/ProjectFile.h"
#include "signal/SignalProcessing.h"
#include "survey/PointCurve.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvex;
    static const char kSeparator[] = "\xFF\xFEPT";
    std::vector<std::pair<const uint8_t*, size_t>> parts;
    size_t start = 0;
    for (size_t i = 0; i + 4 <= size; ++i) {
        if (std::memcmp(data + i, kSeparator, 4) == 0) {
            parts.emplace_back(data + start, i - start);
            start = i + 4;
            i += 3;
        }
    }
    parts.emplace_back(data + start, size - start);

    const auto folder = fuzz::Scratch();
    std::filesystem::remove_all(folder / "p");
    std::filesystem::create_directories(folder / "p");
    fuzz::WriteFile(folder / "p.prj", parts[0].first, parts[0].second);
    // The point files, in the order of the entries of the project file's first line.
    for (size_t k = 1; k < parts.size() && k <= 64; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "0001_%04zu.dat", k);
        fuzz::WriteFile(folder / "p" / name, parts[k].first, parts[k].second);
    }
    fuzz::SilentUi ui;
    ProjectDocument doc(ui);
    // Whatever the bytes, the load ends; what it read is used below.
    static_cast<void>(doc.OpenProjectFile(folder / "p.prj"));
    for (const auto& line : doc.store.lines) {
        for (const auto& point : line->points) {
            ComputePointCurve(*point);
        }
    }
    return 0;
}
