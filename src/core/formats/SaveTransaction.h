#pragma once

#include "platform/FileSystem.h"
#include "platform/Platform.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvex {

// Where a load finds a project: its project file and the folder of each point data file. A save
// that took effect but could not be finished is read where it stands: the new project file and
// the staged point files, which take precedence over those of the data folder.
struct ProjectSources {
    std::filesystem::path projectFile;
    std::filesystem::path dataFolder;
    std::filesystem::path stagedFolder; // empty when nothing is staged
    std::filesystem::path PointFile(const std::string& fileName) const;
    bool HasPointFolder() const;
};

// One save, and one load with its recovery, at a time for the projects of a folder, among all
// the program's processes.
class ProjectLock {
public:
    static constexpr std::chrono::milliseconds kWait{3000};
    explicit ProjectLock(const std::filesystem::path& projectFile)
        : lock_(projectFile.parent_path(), kWait) {}
    bool Acquired() const { return lock_.Acquired(); }

private:
    FolderLock lock_;
};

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

    // Finishes a save that took effect, or discards one that did not; the caller holds the
    // project's lock. The result tells where the project stands now.
    static ProjectSources Recover(FileSystem& files, const std::filesystem::path& projectFile,
                                  const std::filesystem::path& dataFolder);

    // Why Save As must not replace what has the target's names: the project file's place holds
    // something other than a file, or the data folder's place holds anything but a folder of
    // point data files and gate caches, or holds the open project. The path to name, or none.
    static std::optional<std::filesystem::path>
    SaveAsObstacle(const std::filesystem::path& projectFile,
                   const std::filesystem::path& dataFolder,
                   const std::filesystem::path& openProjectFile);

    enum class BeginResult { Started, Busy, Failed };
    // Takes the project's lock, finishes or clears what an earlier stopped save left and
    // creates the staging folder.
    BeginResult Begin();
    // Each staging step names the file in FailedPath() when it fails.
    bool StagePointFile(const std::string& fileName, const std::vector<uint8_t>& bytes);
    bool StageProjectFile(const std::function<bool(std::FILE*)>& write);

    enum class CommitResult { Done, TookEffectUnfinished, Failed };
    // Failed: the save did not take effect and nothing of it is left. TookEffectUnfinished: it
    // took effect, but FailedPath() could not be moved into place; every load reads the new
    // project where it stands until a later load or save finishes it.
    CommitResult Commit();
    void Abort();

    const std::filesystem::path& FailedPath() const { return failedPath_; }

private:
    std::filesystem::path Staging() const;

    FileSystem& files_;
    std::filesystem::path projectFile_;
    std::filesystem::path dataFolder_;
    bool replaceFolder_;
    std::filesystem::path failedPath_;
    std::unique_ptr<ProjectLock> lock_;
};

} // namespace orvex
