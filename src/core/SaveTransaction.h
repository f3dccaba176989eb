#pragma once

#include "FileSystem.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orvex {

// Saves a project all or nothing. The new point data files are written into a staging folder
// beside the data folder and the new project file beside the old one; renaming the new
// project file to "<project>.new" is the moment the save takes effect. After it the staged
// files replace the old ones and "<project>.new" becomes the project file. A save stopped
// before that moment leaves the old project untouched; one stopped after it is finished by
// Recover, which every load and save runs first.
class SaveTransaction {
public:
    // replaceFolder: the data folder is replaced as a whole (Save As), instead of having the
    // staged files written over its own (Save), which keeps other files in it.
    SaveTransaction(FileSystem& files, std::filesystem::path projectFile,
                    std::filesystem::path dataFolder, bool replaceFolder);

    static void Recover(FileSystem& files, const std::filesystem::path& projectFile,
                        const std::filesystem::path& dataFolder);

    // Clears what an earlier stopped save left and creates the staging folder.
    bool Begin();
    // Each staging step names the file in FailedPath() when it fails.
    bool StagePointFile(const std::string& fileName, const std::vector<uint8_t>& bytes);
    bool StageProjectFile(const std::vector<uint8_t>& bytes);
    // False when a file could not be moved into place; FailedPath() then names it.
    bool Commit();
    void Abort();

    const std::filesystem::path& FailedPath() const { return failedPath_; }

private:
    std::filesystem::path Staging() const;

    FileSystem& files_;
    std::filesystem::path projectFile_;
    std::filesystem::path dataFolder_;
    bool replaceFolder_;
    std::filesystem::path failedPath_;
};

} // namespace orvex
