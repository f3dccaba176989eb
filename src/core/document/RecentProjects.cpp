/*
 * Builds the recent list by putting the new path first, then copying the old entries in order
 * while skipping empties and repeats, until kRecentProjectCount is reached.
 */
#include "document/RecentProjects.h"

#include <algorithm>

namespace orvex {

std::vector<std::string> WithRecentProject(std::vector<std::string> list, const std::string& path) {
    std::vector<std::string> result;
    if (!path.empty()) {
        result.push_back(path);
    }
    for (std::string& p : list) {
        // The find also drops an older copy of `path`, so reopening the third entry moves it to
        // the front.
        if (result.size() < kRecentProjectCount && !p.empty() &&
            std::find(result.begin(), result.end(), p) == result.end()) {
            result.push_back(std::move(p));
        }
    }
    return result;
}

} // namespace orvex
