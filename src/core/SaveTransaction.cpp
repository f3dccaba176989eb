/*
 * Carries out the all-or-nothing save through renames between paths derived from the project file
 * and the data folder. A save calls Begin, stages every point file and then the project file, and
 * ends with Commit or Abort. Commit's rename of the staged project file to its committed name is
 * the point after which RollForward finishes the save. Recover rolls forward or discards depending
 * on whether that committed file exists. Each roll-forward step skips what an earlier run already
 * did, so an interrupted run can simply be repeated.
 */
#include "SaveTransaction.h"

namespace fs = std::filesystem;

namespace orvex {

namespace {

// The suffix is appended to the whole name, so "survey.prj" becomes "survey.prj.new" rather than
// getting a new extension.
fs::path WithSuffix(const fs::path& p, const char* suffix) {
    fs::path out = p;
    out += suffix;
    return out;
}

struct Names {
    fs::path committed; // the new project file, once the save has taken effect
    fs::path partial;   // the new project file while it is written
    fs::path merging;   // staged point files that go into the data folder
    fs::path replacing; // staged data folder that replaces the old one
    fs::path retired;   // the old data folder while it is replaced

    Names(const fs::path& projectFile, const fs::path& dataFolder)
        : committed(WithSuffix(projectFile, ".new")), partial(WithSuffix(projectFile, ".part~")),
          merging(WithSuffix(dataFolder, ".saving~")),
          replacing(WithSuffix(dataFolder, ".replacing~")),
          retired(WithSuffix(dataFolder, ".old~")) {}
};

bool Exists(const fs::path& p) {
    std::error_code ec;
    // symlink_status counts a dangling link as present, and an error reads as absent.
    return fs::exists(fs::symlink_status(p, ec));
}

bool MoveStagedFiles(FileSystem& files, const fs::path& staging, const fs::path& dataFolder,
                     fs::path& failed) {
    if (!files.CreateFolders(dataFolder)) {
        failed = dataFolder;
        return false;
    }
    // The names are collected before any rename, so moving files out of the staging folder cannot
    // disturb the iteration; a failed listing leaves the list empty.
    std::vector<fs::path> staged;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(staging, ec)) {
        staged.push_back(entry.path());
    }
    for (const fs::path& file : staged) {
        const fs::path target = dataFolder / file.filename();
        // Each rename takes the file out of staging, so a repeated run moves only what remains.
        if (!files.Rename(file, target)) {
            failed = target;
            return false;
        }
    }
    files.RemoveAll(staging);
    return true;
}

bool ReplaceFolder(FileSystem& files, const Names& n, const fs::path& dataFolder,
                   fs::path& failed) {
    // Replacement happens only while a staged folder exists. The old folder is retired first,
    // after clearing any earlier retired one, and the staged folder is then renamed into place. If
    // a run stops between the two renames, the data folder is gone, so the rerun skips retiring
    // it.
    if (Exists(n.replacing)) {
        if (Exists(dataFolder) &&
            !(files.RemoveAll(n.retired) && files.Rename(dataFolder, n.retired))) {
            failed = dataFolder;
            return false;
        }
        if (!files.Rename(n.replacing, dataFolder)) {
            failed = dataFolder;
            return false;
        }
    }
    // The retired folder is removed last, whether or not a replacement took place in this run.
    files.RemoveAll(n.retired);
    return true;
}

// Finishes a save that has taken effect; every step can be repeated after an interruption.
bool RollForward(FileSystem& files, const fs::path& projectFile, const fs::path& dataFolder,
                 fs::path& failed) {
    const Names n(projectFile, dataFolder);
    if (Exists(n.merging) && !MoveStagedFiles(files, n.merging, dataFolder, failed)) {
        return false;
    }
    if (!ReplaceFolder(files, n, dataFolder, failed)) {
        return false;
    }
    // The committed file is renamed last, so as long as it exists a later Recover repeats the
    // steps above.
    if (!files.Rename(n.committed, projectFile)) {
        failed = projectFile;
        return false;
    }
    return true;
}

void Discard(FileSystem& files, const Names& n) {
    // Only staging paths are removed; the committed file and the retired folder are not touched.
    for (const fs::path& p : {n.partial, n.merging, n.replacing}) {
        if (Exists(p)) {
            files.RemoveAll(p);
        }
    }
}

} // namespace

SaveTransaction::SaveTransaction(FileSystem& files, fs::path projectFile, fs::path dataFolder,
                                 bool replaceFolder)
    : files_(files), projectFile_(std::move(projectFile)), dataFolder_(std::move(dataFolder)),
      replaceFolder_(replaceFolder) {}

void SaveTransaction::Recover(FileSystem& files, const fs::path& projectFile,
                              const fs::path& dataFolder) {
    const Names n(projectFile, dataFolder);
    fs::path failed;
    // Failures are ignored here; the next Recover tries again as long as the committed file
    // remains.
    if (Exists(n.committed)) {
        RollForward(files, projectFile, dataFolder, failed);
    } else {
        Discard(files, n);
    }
}

bool SaveTransaction::Begin() {
    Recover(files_, projectFile_, dataFolder_);
    // Staging is the merging folder for Save and the replacing folder for Save As.
    if (!files_.CreateFolders(Staging())) {
        failedPath_ = dataFolder_;
        return false;
    }
    return true;
}

fs::path SaveTransaction::Staging() const {
    const Names n(projectFile_, dataFolder_);
    return replaceFolder_ ? n.replacing : n.merging;
}

bool SaveTransaction::StagePointFile(const std::string& fileName,
                                     const std::vector<uint8_t>& bytes) {
    if (!files_.WriteFile(Staging() / fileName, bytes)) {
        // The failure names the file's place in the data folder rather than its staging path.
        failedPath_ = dataFolder_ / fileName;
        return false;
    }
    return true;
}

bool SaveTransaction::StageProjectFile(const std::vector<uint8_t>& bytes) {
    if (!files_.WriteFile(Names(projectFile_, dataFolder_).partial, bytes)) {
        failedPath_ = projectFile_;
        return false;
    }
    return true;
}

bool SaveTransaction::Commit() {
    const Names n(projectFile_, dataFolder_);
    // This rename is the moment the save takes effect. If it fails, the staging is discarded and
    // the old project stays as it was.
    if (!files_.Rename(n.partial, n.committed)) {
        failedPath_ = projectFile_;
        Abort();
        return false;
    }
    // A later failure does not abort, because the save has already taken effect and Recover
    // finishes it.
    return RollForward(files_, projectFile_, dataFolder_, failedPath_);
}

void SaveTransaction::Abort() {
    Discard(files_, Names(projectFile_, dataFolder_));
}

} // namespace orvex
