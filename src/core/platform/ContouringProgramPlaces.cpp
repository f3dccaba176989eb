// The only place that knows how each system lays out the contouring program.
#include "platform/ContouringProgramPlaces.h"

#include "platform/BuildInfo.h"
#include "platform/Platform.h"

namespace fs = std::filesystem;

namespace orvex {

#ifdef _WIN32

std::vector<InstallPlace> ContouringProgramPlaces() {
    std::vector<InstallPlace> places;
    for (const char* root : {"C:\\Program Files (x86)", "C:\\Program Files",
                             "D:\\Program Files (x86)", "D:\\Program Files"}) {
        const fs::path folder = fs::path(root) / "Golden Software" / "Surfer 12";
        places.push_back({folder / "Surfer.chm", folder / "Surfer.exe"});
    }
    return places;
}

const char* ScripterFileName() {
    return "Scripter.exe";
}

ProgramChooser ContouringProgramChooser() {
    return {"可执行文件 (*.exe);;All Files (*)", "Surfer.exe"};
}

#else

// The stand-in laid out like a Surfer installation: next to the program's executables in the
// build tree, in the installed programs' libexec folder once installed.
std::vector<InstallPlace> ContouringProgramPlaces() {
    const fs::path programs = ExecutableFolder();
    std::vector<InstallPlace> places;
    for (const fs::path& folder :
         {programs / "surfer", (programs / kInstalledSurferFolder).lexically_normal()}) {
        places.push_back({folder / "Surfer", folder / "Surfer"});
    }
    return places;
}

const char* ScripterFileName() {
    return "Scripter";
}

ProgramChooser ContouringProgramChooser() {
    return {"Surfer (Surfer);;All Files (*)", "Surfer"};
}

#endif

} // namespace orvex
