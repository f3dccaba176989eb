// Scripter, as the program's section exports start it: "Scripter -x <script>". It stands in
// for Surfer's Scripter where there is no Surfer, and draws the section images itself.
#include "ScriptRun.h"

#include <cstring>
#include <iostream>

#if defined(__SANITIZE_ADDRESS__)
#define ORVEX_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVEX_SANITIZED 1
#endif
#endif

#ifdef ORVEX_SANITIZED
// Memory that Qt's platform plugin and the font libraries keep until the process ends; this
// program is started by others, who should not need our suppressions file to run it.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt5Gui\nleak:libQt5Core\nleak:libQt5Widgets\nleak:libfontconfig\n"
           "leak:libdbus\nleak:libX11\nleak:libxcb\nleak:libglib\n";
}
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "-x") != 0) {
        std::cerr << "usage: Scripter -x SCRIPT\n"
                     "  grids the data file the section script names and draws its image\n";
        return 2;
    }
    return orvex::RunSectionScript(argv[2], std::cerr);
}
