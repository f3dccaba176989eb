/*
 * Derives two strings from the project file's path: its folder ending in one separator, and its
 * file name without the last extension.
 */
#include "document/ProjectLocation.h"

namespace orvex {

std::string ProjectLocation::FolderWithSeparator() const {
    std::string text = Folder().string();
    if (text.empty() || text.back() != std::filesystem::path::preferred_separator) {
        text += std::filesystem::path::preferred_separator;
    }
    return text;
}

std::string ProjectLocation::Name() const {
    const std::string file = FileName();
    // Only the last dot splits, so "a.b.prj" gives "a.b"; a name with no dot is kept whole.
    const auto dot = file.rfind('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

} // namespace orvex
