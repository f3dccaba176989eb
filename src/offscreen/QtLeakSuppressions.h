// Included once by the main source of each program that starts Qt for drawing: memory that Qt's
// platform plugin and the font libraries keep until the process ends is no leak of ours, and
// whoever runs these programs in a sanitized build should not need our suppressions file.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define ORVEX_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVEX_SANITIZED 1
#endif
#endif

#ifdef ORVEX_SANITIZED
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt5Gui\nleak:libQt5Core\nleak:libQt5Widgets\nleak:libfontconfig\n"
           "leak:libdbus\nleak:libX11\nleak:libxcb\nleak:libglib\n";
}
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif
