#pragma once

#include <filesystem>
#include <string>

namespace orvex {

// Where the open project lives: the project file's path, and everything derived from it. A Save
// As moves the whole of it at once, so that the data folder, gate caches, the temporary script
// and the default export names always follow the project file.
class ProjectLocation {
public:
    ProjectLocation() = default;
    explicit ProjectLocation(std::filesystem::path projectFile)
        : projectFile_(std::move(projectFile)) {}

    bool IsSet() const { return !projectFile_.empty(); }
    const std::filesystem::path& ProjectFile() const { return projectFile_; }
    std::filesystem::path Folder() const { return projectFile_.parent_path(); }
    // The folder with the separator at its end, as file choosers start from it.
    std::string FolderWithSeparator() const;
    // The file name with its extension, and without it: the project's name.
    std::string FileName() const { return projectFile_.filename().string(); }
    std::string Name() const;
    // "<folder>/<name>": the point data files and the gate caches.
    std::filesystem::path DataFolder() const { return Folder() / Name(); }

private:
    std::filesystem::path projectFile_;
};

} // namespace orvex
