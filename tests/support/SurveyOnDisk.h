/*
 * Builds a project on disk for a test and reads one back as text. SurveyOnDisk writes the header
 * and body to proj.prj and, for each point, a data file of generated records in proj/, so a load
 * has real files to read. Describe prints a store's lines, points and samples, and LoadAndDescribe
 * opens a file through ProjectDocument with a FakeUi and describes the result.
 */
#pragma once

#include "FakeUi.h"
#include "ProjectBytes.h"
#include "TempDir.h"
#include "document/ProjectDocument.h"
#include "formats/PointFile.h"

#include <sstream>

namespace orvex::test {

// A project written byte by byte into a temporary folder: "<dir>/proj.prj" and "<dir>/proj/".
class SurveyOnDisk {
public:
    explicit SurveyOnDisk(const std::vector<LineEntry>& lines, Bytes header = ProjectHeader())
        : lines_(lines) {
        // The data folder, along with any parents it needs, must exist before the files are
        // written into it.
        std::filesystem::create_directories(dataFolder());
        WriteBytes(projectFile(), AppendBody(header, lines).data);
        // The scale rises by 0.5 over every record of every point, so no two records hold the same
        // samples: 1.0, 1.5, 2.0 and so on.
        float scale = 1.0f;
        for (const auto& l : lines) {
            for (const auto& p : l.points) {
                Bytes records;
                for (int r = 0; r < p.records; ++r) {
                    Append(records, MakeRecord(scale));
                    scale += 0.5f;
                }
                WriteBytes(dataFolder() / PointFileName(l.line, p.point), records.data);
            }
        }
    }

    std::filesystem::path projectFile() const { return dir / "proj.prj"; }
    std::filesystem::path dataFolder() const { return dir / "proj"; }

    TempDir dir;

private:
    std::vector<LineEntry> lines_;
};

// Everything a load gives, as text: lines, points with their parameters, every sample.
inline std::string Describe(const SurveyStore& store) {
    std::ostringstream out;
    // Nine significant digits are enough to tell any two distinct floats apart.
    out.precision(9);
    for (const auto& l : store.lines) {
        out << "line " << l->lineNumber << "\n";
        for (const auto& p : l->points) {
            out << " point " << p->pointNumber << " " << p->sampleInterval << " " << p->zeroIndex
                << " " << p->currentOffset << " " << p->currentLength << " " << p->recordLength
                << "\n";
            for (const auto& m : p->measurements) {
                out << "  m" << m->index << " " << m->currentAmplitude;
                for (const auto* a : {&m->current1, &m->current2, &m->voltage1, &m->voltage2}) {
                    for (float v : *a) {
                        out << " " << v;
                    }
                }
                out << "\n";
            }
        }
    }
    return out.str();
}

inline std::string LoadAndDescribe(const std::filesystem::path& projectFile) {
    FakeUi ui;
    ProjectDocument doc(ui);
    // A project that cannot be read describes as the empty store.
    static_cast<void>(doc.OpenProjectFile(projectFile));
    return Describe(doc.store);
}

} // namespace orvex::test
