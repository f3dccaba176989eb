// fuzz_seeds FOLDER: writes the seed inputs of every fuzz target, made by the survey simulator
// and by hand, into FOLDER/<target>/.
#include "formats/AppSettings.h"
#include "formats/PointFile.h"
#include "formats/ProjectFile.h"
#include "gates/TimeGates.h"
#include "platform/FileBytes.h"
#include "platform/Gbk.h"
#include "simulation/SurveySimulator.h"
#include "surfer/SurferScripts.h"
#include "survey/SurveyStore.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;
using namespace orvex;

namespace {

// Creates FOLDER/target when needed and writes the seed there; if the write fails, the whole run
// stops with status 1 and names the file, so no later seed is written.
void Seed(const fs::path& folder, const std::string& target, const std::string& name,
          const std::vector<uint8_t>& bytes) {
    fs::create_directories(folder / target);
    if (!WriteFileDurably(folder / target / name, bytes)) {
        std::fprintf(stderr, "cannot write the seed %s\n", (folder / target / name).c_str());
        std::exit(1);
    }
}

// Turns a failed save of a file that a seed is read back from (the settings or the gate cache)
// into exit status 1.
void Check(bool written) {
    if (!written) {
        std::fprintf(stderr, "cannot write a seed's source file\n");
        std::exit(1);
    }
}

// When ReadWholeFile gives no value (its limit here is 2^30 bytes), the result is an empty vector,
// and the seed made from it is written empty instead of stopping the run.
std::vector<uint8_t> Read(const fs::path& p) {
    return ReadWholeFile(p, int64_t{1} << 30).value_or(std::vector<uint8_t>{});
}

} // namespace

int main(int argc, char** argv) {
    // Wrong usage exits with 2, apart from the 1 of a failed write.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    const fs::path out = argv[1];
    // Intermediate files go to FOLDER/work, which is removed at the end so only the target folders
    // remain.
    const fs::path work = out / "work";
    fs::create_directories(work);

    // A small simulated survey keeps the seeds short: one line of three points.
    SimulationOptions o;
    o.lineCount = 1;
    o.pointsPerLine = 3;
    o.measurements = 2;
    o.recordLength = 40;
    o.zeroIndex = 5;
    o.currentCount = 12;
    o.currentOffset = 6;
    o.currentLength = 12;
    // Each survey is simulated twice, plain and scrambled, and gives seeds tagged "plain" and
    // "scrambled".
    for (bool scramble : {false, true}) {
        o.scramble = scramble;
        SurveyStore store;
        SimulateSurvey(o, store);
        const fs::path prj = work / (scramble ? "s.prj" : "p.prj");
        if (!WriteSimulatedProject(prj, store, o).empty()) {
            return 1;
        }
        // The point files lie in a folder beside the project named after its stem, e.g. work/p for
        // work/p.prj.
        const fs::path data = prj.parent_path() / prj.stem();
        const std::string tag = scramble ? "scrambled" : "plain";
        const std::vector<uint8_t> project = Read(prj);
        Seed(out, "fuzz_project_load", tag, [&] {
            std::vector<uint8_t> whole = project;
            for (int k = 1; k <= 3; ++k) {
                const std::vector<uint8_t> point = Read(data / PointFileName(1, k));
                whole.insert(whole.end(), {0xFF, 0xFE, 'P', 'T'});
                whole.insert(whole.end(), point.begin(), point.end());
            }
            return whole;
        }());
        // One point-file seed is the bytes of table1 followed by table2; the other is the records
        // of point 1.
        std::vector<uint8_t> point(o.tables.table1.begin(), o.tables.table1.end());
        point.insert(point.end(), o.tables.table2.begin(), o.tables.table2.end());
        const std::vector<uint8_t> records = Read(data / PointFileName(1, 1));
        Seed(out, "fuzz_point_file", tag + "-tables", point);
        Seed(out, "fuzz_point_file", tag, records);
    }
    Seed(out, "fuzz_project_load", "header-only", ProjectHeaderBytes({}, ScrambleTables{}));

    // Both saves overwrite the same file in work, so each is read right after its save; the first
    // carries a path with non-ASCII characters.
    Check(SaveSettings(work, AppSettings{}, "/opt/地质/Surfer/Surfer"));
    Seed(out, "fuzz_settings", "with-path", Read(work / kSettingsFileName));
    Check(SaveSettings(work, AppSettings{}, ""));
    Seed(out, "fuzz_settings", "plain", Read(work / kSettingsFileName));

    const GateSettings gates{1000, 10000, 4};
    Check(SaveGateCache(work / "_L0001.ht", gates, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}));
    Seed(out, "fuzz_gate_cache", "three-points", Read(work / "_L0001.ht"));

    // Each script is made as UTF-8 text and seeded as its GBK bytes.
    for (const bool fan : {false, true}) {
        const std::string text = fan ? AdvanceScript("/data/测线 1.dat", 165.0f, 15.0f)
                                     : RoofFloorScript("/data/测线 1.dat");
        const std::string gbk = Utf8ToGbk(text);
        Seed(out, "fuzz_scripter_script", fan ? "advance" : "roof-floor",
             std::vector<uint8_t>(gbk.begin(), gbk.end()));
    }
    for (const bool fan : {false, true}) {
        const std::string gbk = Utf8ToGbk(InvertedSectionScript(
            "/data/测线 1.dat", "/data/测线 1_doi.bln", {12.5, 1500},
            fan ? std::optional<FanAngles>(FanAngles{0, 180}) : std::nullopt));
        Seed(out, "fuzz_scripter_script", fan ? "inverted-fan" : "inverted",
             std::vector<uint8_t>(gbk.begin(), gbk.end()));
    }
    // Four points of three numbers separated by spaces, with CRLF line ends, within the 40 points
    // that the section fuzz target grids.
    const std::string section = "5.0000 -0.0000 10.0000\r\n5.0000 -12.5000 40.2500\r\n"
                                "10.0000 -3.0000 95.0000\r\n25.0000 -8.0000 61.0000\r\n";
    Seed(out, "fuzz_section_data", "roof-floor",
         std::vector<uint8_t>(section.begin(), section.end()));
    // A first line "3,0" followed by three comma-separated pairs.
    const std::string doi = "3,0\r\n5.0000,-120.5000\r\n10.0000,-131.2500\r\n15.0000,-98.0000\r\n";
    Seed(out, "fuzz_boundary_line", "doi", std::vector<uint8_t>(doi.begin(), doi.end()));

    fs::remove_all(work);
    return 0;
}
