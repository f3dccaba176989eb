// Scripter, as the program's section exports start it: "Scripter -x <script>". It stands in
// for Surfer's Scripter where there is no Surfer, and draws the section images itself.
#include "QtLeakSuppressions.h"
#include "ScriptRun.h"

#include <cstring>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "-x") != 0) {
        std::cerr << "usage: Scripter -x SCRIPT\n"
                     "  grids the data file the section script names and draws its image\n";
        return 2;
    }
    return orvex::RunSectionScript(argv[2], std::cerr);
}
