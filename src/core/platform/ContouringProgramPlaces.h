#pragma once

#include <filesystem>
#include <vector>

namespace orvex {

// Where this system keeps the contouring program: for each place, the file to look for and the
// program path it stands for.
struct InstallPlace {
    std::filesystem::path probe;
    std::filesystem::path program;
};
std::vector<InstallPlace> ContouringProgramPlaces();

// The file name of the program's Scripter.
const char* ScripterFileName();

// How a file chooser asks for the program: its filter and the name it proposes.
struct ProgramChooser {
    const char* filter;
    const char* name;
};
ProgramChooser ContouringProgramChooser();

} // namespace orvex
