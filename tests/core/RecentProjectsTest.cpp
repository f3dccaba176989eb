/*
 * Checks WithRecentProject against a table of cases: each gives a stored list and a newly opened
 * path, and the expected list puts that path first, keeps each entry once, drops empty entries and
 * holds at most eight.
 */
#include "document/RecentProjects.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orvex {
namespace {

using List = std::vector<std::string>;

TEST(RecentProjects, LatestFirstEachOnceAtMostEight) {
    struct Case {
        const char* name;
        List before;
        std::string path;
        // The whole list expected back; with an empty path nothing is added, yet the empty entries
        // of the stored list are still dropped.
        List after;
    } cases[] = {
        {"first", {}, "/a.prj", {"/a.prj"}},
        {"new on top", {"/a.prj", "/b.prj"}, "/c.prj", {"/c.prj", "/a.prj", "/b.prj"}},
        {"listed moves up",
         {"/a.prj", "/b.prj", "/c.prj"},
         "/c.prj",
         {"/c.prj", "/a.prj", "/b.prj"}},
        {"already on top", {"/a.prj", "/b.prj"}, "/a.prj", {"/a.prj", "/b.prj"}},
        {"the oldest falls off",
         {"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8"},
         "/9",
         {"/9", "/1", "/2", "/3", "/4", "/5", "/6", "/7"}},
        {"a longer stored list is cut",
         {"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8", "/9", "/10"},
         "/5",
         {"/5", "/1", "/2", "/3", "/4", "/6", "/7", "/8"}},
        {"twice in the stored list", {"/a", "/b", "/a", ""}, "/b", {"/b", "/a"}},
        {"nothing to add", {"/a", "", "/b"}, "", {"/a", "/b"}},
    };
    for (const Case& c : cases) {
        // Names the failing case in the output, since every case runs inside this one test.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WithRecentProject(c.before, c.path), c.after);
    }
}

} // namespace
} // namespace orvex
