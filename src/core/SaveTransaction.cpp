#include "SaveTransaction.h"

#include "FileBytes.h"
#include "Platform.h"

namespace fs = std::filesystem;

namespace orvex {

namespace {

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
    return fs::exists(fs::symlink_status(p, ec));
}

bool MoveStagedFiles(const fs::path& staging, const fs::path& dataFolder, fs::path& failed) {
    std::error_code ec;
    fs::create_directories(dataFolder, ec);
    std::vector<fs::path> staged;
    for (const auto& entry : fs::directory_iterator(staging, ec)) {
        staged.push_back(entry.path());
    }
    for (const fs::path& file : staged) {
        const fs::path target = dataFolder / file.filename();
        fs::rename(file, target, ec);
        if (ec) {
            failed = target;
            return false;
        }
    }
    SyncFolder(dataFolder);
    fs::remove(staging, ec);
    return true;
}

bool ReplaceFolder(const Names& n, const fs::path& dataFolder, fs::path& failed) {
    std::error_code ec;
    if (Exists(n.replacing)) {
        if (Exists(dataFolder)) {
            fs::remove_all(n.retired, ec);
            fs::rename(dataFolder, n.retired, ec);
            if (ec) {
                failed = dataFolder;
                return false;
            }
        }
        fs::rename(n.replacing, dataFolder, ec);
        if (ec) {
            failed = dataFolder;
            return false;
        }
    }
    fs::remove_all(n.retired, ec);
    return true;
}

// Finishes a save that has taken effect; every step can be repeated after an interruption.
bool RollForward(const fs::path& projectFile, const fs::path& dataFolder, fs::path& failed) {
    const Names n(projectFile, dataFolder);
    if (Exists(n.merging) && !MoveStagedFiles(n.merging, dataFolder, failed)) {
        return false;
    }
    if (!ReplaceFolder(n, dataFolder, failed)) {
        return false;
    }
    std::error_code ec;
    fs::rename(n.committed, projectFile, ec);
    if (ec) {
        failed = projectFile;
        return false;
    }
    SyncFolder(projectFile.parent_path());
    return true;
}

void Discard(const Names& n) {
    std::error_code ec;
    for (const fs::path& p : {n.partial, n.merging, n.replacing}) {
        fs::remove_all(p, ec);
    }
}

} // namespace

SaveTransaction::SaveTransaction(fs::path projectFile, fs::path dataFolder, bool replaceFolder)
    : projectFile_(std::move(projectFile)), dataFolder_(std::move(dataFolder)),
      replaceFolder_(replaceFolder) {}

void SaveTransaction::Recover(const fs::path& projectFile, const fs::path& dataFolder) {
    const Names n(projectFile, dataFolder);
    fs::path failed;
    if (Exists(n.committed)) {
        RollForward(projectFile, dataFolder, failed);
    } else {
        Discard(n);
    }
}

bool SaveTransaction::Begin() {
    Recover(projectFile_, dataFolder_);
    const Names n(projectFile_, dataFolder_);
    const fs::path staging = replaceFolder_ ? n.replacing : n.merging;
    std::error_code ec;
    fs::create_directories(staging, ec);
    if (ec) {
        failedPath_ = dataFolder_;
        return false;
    }
    return true;
}

fs::path SaveTransaction::StagedPath(const std::string& fileName) const {
    const Names n(projectFile_, dataFolder_);
    return (replaceFolder_ ? n.replacing : n.merging) / fileName;
}

bool SaveTransaction::StageProjectFile(const std::vector<uint8_t>& bytes) {
    const Names n(projectFile_, dataFolder_);
    if (!WriteFileDurably(n.partial, bytes)) {
        failedPath_ = projectFile_;
        return false;
    }
    return true;
}

bool SaveTransaction::Commit() {
    const Names n(projectFile_, dataFolder_);
    SyncFolder(replaceFolder_ ? n.replacing : n.merging);
    std::error_code ec;
    fs::rename(n.partial, n.committed, ec);
    if (ec) {
        failedPath_ = projectFile_;
        Abort();
        return false;
    }
    SyncFolder(projectFile_.parent_path());
    return RollForward(projectFile_, dataFolder_, failedPath_);
}

void SaveTransaction::Abort() { Discard(Names(projectFile_, dataFolder_)); }

} // namespace orvex
