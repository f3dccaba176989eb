// Stands in for Surfer's Scripter: appends the folder it runs in and every argument it was given,
// one per line and exactly as received, to the file named by FAKE_SCRIPTER_LOG. With
// FAKE_SCRIPTER_FAIL set it fails as a renderer does: that text on standard error, status 1.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    const char* log = std::getenv("FAKE_SCRIPTER_LOG");
    if (!log) {
        return 0;
    }
    std::FILE* out = std::fopen(log, "ab");
    if (!out) {
        return 0;
    }
    std::vector<char> folder(4096);
    if (!getcwd(folder.data(), folder.size())) {
        folder.assign(1, '\0');
    }
    std::fprintf(out, "%s\n", folder.data());
    for (int i = 1; i < argc; ++i) {
        std::fprintf(out, "%s\n", argv[i]);
    }
    std::fclose(out);
    if (const char* reason = std::getenv("FAKE_SCRIPTER_FAIL")) {
        std::fprintf(stderr, "%s\n", reason);
        return 1;
    }
    return 0;
}
