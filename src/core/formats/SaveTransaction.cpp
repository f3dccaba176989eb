/*
 * Makes a project save all or nothing: the new point files and project file are written under
 * suffixed names beside their targets and then moved into place by renames. Names derives every
 * temporary path from the project file and data folder, so Begin, the staging calls, Commit, Abort
 * and recovery agree on the paths without sharing any stored state. Begin takes the folder lock
 * and runs recovery first. Recovery finishes a save whose ".new" project file exists and otherwise
 * deletes what a stopped save left behind. Commit renames ".part~" to ".new" and then runs the
 * same roll-forward that recovery uses, so an interrupted commit is finished by the next Begin or
 * Recover.
 */
#include "formats/SaveTransaction.h"

#include <algorithm>
#include <regex>

namespace fs = std::filesystem;

namespace orvex {

namespace {

// Appends to the whole name instead of swapping an extension: "dir/p.prj" with ".new" gives
// "dir/p.prj.new", not "dir/p.new".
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

    // Each name is its target's full path plus a suffix, so every temporary sits in the same
    // parent directory as the file or folder it will become.
    Names(const fs::path& projectFile, const fs::path& dataFolder)
        : committed(WithSuffix(projectFile, ".new")), partial(WithSuffix(projectFile, ".part~")),
          merging(WithSuffix(dataFolder, ".saving~")),
          replacing(WithSuffix(dataFolder, ".replacing~")),
          retired(WithSuffix(dataFolder, ".old~")) {}
};

// symlink_status makes a link count as present even when it dangles. Any error yields a status
// that exists() reports as absent.
bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// Moves each staged file to the same name in the data folder. The entries are listed first and
// only renamed afterwards, so the directory is not changed while it is being iterated. After a
// failed rename the rest stay in staging, and a repeated call lists and moves only those.
bool MoveStagedFiles(FileSystem& files, const fs::path& staging, const fs::path& dataFolder,
                     fs::path& failed) {
    if (!files.CreateFolders(dataFolder)) {
        failed = dataFolder;
        return false;
    }
    std::vector<fs::path> staged;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(staging, ec)) {
        staged.push_back(entry.path());
    }
    for (const fs::path& file : staged) {
        const fs::path target = dataFolder / file.filename();
        if (!files.Rename(file, target)) {
            failed = target;
            return false;
        }
    }
    // The staging folder is removed only after every rename has succeeded.
    files.RemoveAll(staging);
    return true;
}

// Swaps the staged folder in only when one exists. The old data folder is moved aside first, after
// any earlier ".old~" is cleared. If the run is interrupted between the two renames, a repeat
// finds no data folder and only renames the staged one.
bool ReplaceFolder(FileSystem& files, const Names& n, const fs::path& dataFolder,
                   fs::path& failed) {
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
    // Runs even when nothing was replaced, which clears a ".old~" left by an earlier interrupted
    // swap.
    files.RemoveAll(n.retired);
    return true;
}

// Finishes a save that has taken effect; every step can be repeated after an interruption.
bool RollForward(FileSystem& files, const fs::path& projectFile, const fs::path& dataFolder,
                 fs::path& failed) {
    // The ".new" project file is renamed last because its presence is what marks the save as taken
    // effect. Renaming it earlier would let an interruption look like an untaken save, and Discard
    // would then delete the staged point files.
    const Names n(projectFile, dataFolder);
    if (Exists(n.merging) && !MoveStagedFiles(files, n.merging, dataFolder, failed)) {
        return false;
    }
    if (!ReplaceFolder(files, n, dataFolder, failed)) {
        return false;
    }
    if (!files.Rename(n.committed, projectFile)) {
        failed = projectFile;
        return false;
    }
    return true;
}

// Removes only the staging paths. The project file, the data folder, ".new" and ".old~" are left
// as they are.
void Discard(FileSystem& files, const Names& n) {
    for (const fs::path& p : {n.partial, n.merging, n.replacing}) {
        if (Exists(p)) {
            files.RemoveAll(p);
        }
    }
}

// Finishes or discards a stopped save; where the project stands afterwards, and in `failed` the
// file that kept a save that took effect from being finished.
ProjectSources RecoverNoting(FileSystem& files, const fs::path& projectFile,
                             const fs::path& dataFolder, fs::path& failed) {
    const Names n(projectFile, dataFolder);
    // Without ".new" the save never took effect, so its staged leftovers are dropped and the old
    // files stand as they were.
    if (!Exists(n.committed)) {
        Discard(files, n);
        return {projectFile, dataFolder, {}};
    }
    if (RollForward(files, projectFile, dataFolder, failed)) {
        return {projectFile, dataFolder, {}};
    }
    // As far as it got: the new project file, and the new point files wherever they are now.
    ProjectSources standing{Exists(n.committed) ? n.committed : projectFile, dataFolder, {}};
    // For example, if merging stopped halfway, the data folder holds the files already moved and
    // ".saving~" still holds the rest, which PointFile then prefers.
    if (Exists(n.replacing)) {
        standing.dataFolder = n.replacing;
    } else if (Exists(n.merging)) {
        standing.stagedFolder = n.merging;
    }
    return standing;
}

// Point data files "%04d_%04d.dat" and gate caches "_L%04d.ht".
bool IsProjectDataName(const std::string& name) {
    // regex_match must cover the whole name: "0001_0002.dat" and "_L0003.ht" match, but
    // "0001_0002.dat.bak" does not.
    static const std::regex pattern(R"((-?[0-9]+_-?[0-9]+\.dat)|(_L-?[0-9]+\.ht))");
    return std::regex_match(name, pattern);
}

// Compares whole path components after canonicalising both paths. It is true only when the
// folder's components are a prefix of the path's and at least one component follows. "/a/b/p.prj"
// is inside "/a/b", while "/a/bc/p" and "/a/b" itself are not.
bool IsInside(const fs::path& path, const fs::path& folder) {
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(path, ec);
    const fs::path f = fs::weakly_canonical(folder, ec);
    auto [fi, pi] = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
    return fi == f.end() && pi != p.end();
}

} // namespace

SaveTransaction::SaveTransaction(FileSystem& files, fs::path projectFile, fs::path dataFolder,
                                 bool replaceFolder)
    : files_(files), projectFile_(std::move(projectFile)), dataFolder_(std::move(dataFolder)),
      replaceFolder_(replaceFolder) {}

// A staged copy wins where one exists, so files already moved and files still staged both resolve.
fs::path ProjectSources::PointFile(const std::string& fileName) const {
    if (!stagedFolder.empty()) {
        const fs::path staged = stagedFolder / fileName;
        if (Exists(staged)) {
            return staged;
        }
    }
    return dataFolder / fileName;
}

bool ProjectSources::HasPointFolder() const {
    std::error_code ec;
    return fs::is_directory(dataFolder, ec) ||
           (!stagedFolder.empty() && fs::is_directory(stagedFolder, ec));
}

ProjectSources SaveTransaction::Recover(FileSystem& files, const fs::path& projectFile,
                                        const fs::path& dataFolder) {
    fs::path failed;
    return RecoverNoting(files, projectFile, dataFolder, failed);
}

// The checks run in order. A project path that exists but is not a regular file comes first. Then
// a data folder that is absent is no obstacle, while one that is not a directory, or that contains
// the open project, is. Last, any entry that is not a regular file or has no data-file name is
// reported.
std::optional<fs::path> SaveTransaction::SaveAsObstacle(const fs::path& projectFile,
                                                        const fs::path& dataFolder,
                                                        const fs::path& openProjectFile) {
    std::error_code ec;
    const fs::file_status file = fs::symlink_status(projectFile, ec);
    if (fs::exists(file) && !fs::is_regular_file(file)) {
        return projectFile;
    }
    const fs::file_status folder = fs::symlink_status(dataFolder, ec);
    if (!fs::exists(folder)) {
        return std::nullopt;
    }
    if (!fs::is_directory(folder) ||
        (!openProjectFile.empty() && IsInside(openProjectFile, dataFolder))) {
        return dataFolder;
    }
    // increment(ec) stops the loop on a listing error instead of throwing, and the error is then
    // handled below.
    for (fs::directory_iterator it(dataFolder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!fs::is_regular_file(it->symlink_status(ec)) ||
            !IsProjectDataName(it->path().filename().string())) {
            return it->path();
        }
    }
    if (ec) {
        return dataFolder; // what cannot be listed cannot be known to be ours
    }
    return std::nullopt;
}

SaveTransaction::BeginResult SaveTransaction::Begin() {
    // The lock is kept in lock_ for the transaction's whole lifetime, across staging and Commit.
    lock_ = std::make_unique<ProjectLock>(projectFile_);
    if (!lock_->Acquired()) {
        failedPath_ = projectFile_;
        return BeginResult::Busy;
    }
    const ProjectSources now = RecoverNoting(files_, projectFile_, dataFolder_, failedPath_);
    // Recovery must leave the project in its plain places. Any other answer means an earlier save
    // is still half finished, and staging over it would mix two saves.
    if (now.projectFile != projectFile_ || !now.stagedFolder.empty() ||
        now.dataFolder != dataFolder_) {
        return BeginResult::Failed; // an earlier save that took effect cannot be finished
    }
    if (!files_.CreateFolders(Staging())) {
        failedPath_ = dataFolder_;
        return BeginResult::Failed;
    }
    return BeginResult::Started;
}

fs::path SaveTransaction::Staging() const {
    const Names n(projectFile_, dataFolder_);
    // Save As stages into ".replacing~" so that the whole folder is swapped. Save stages into
    // ".saving~" so that its files are merged into the folder.
    return replaceFolder_ ? n.replacing : n.merging;
}

bool SaveTransaction::StagePointFile(const std::string& fileName,
                                     const std::vector<uint8_t>& bytes) {
    if (!files_.WriteFile(Staging() / fileName, bytes)) {
        // Names the file's place in the data folder, not its staging path.
        failedPath_ = dataFolder_ / fileName;
        return false;
    }
    return true;
}

bool SaveTransaction::StageProjectFile(const std::function<bool(std::FILE*)>& write) {
    if (!files_.WriteFileWith(Names(projectFile_, dataFolder_).partial, write)) {
        failedPath_ = projectFile_;
        return false;
    }
    return true;
}

SaveTransaction::CommitResult SaveTransaction::Commit() {
    const Names n(projectFile_, dataFolder_);
    // This rename is the moment the save takes effect. If it fails, Abort clears the staging and
    // the old project stays as it was.
    if (!files_.Rename(n.partial, n.committed)) {
        failedPath_ = projectFile_;
        Abort();
        return CommitResult::Failed;
    }
    // A failure here leaves ".new" in place, so Recover finishes the save later.
    return RollForward(files_, projectFile_, dataFolder_, failedPath_)
               ? CommitResult::Done
               : CommitResult::TookEffectUnfinished;
}

void SaveTransaction::Abort() {
    Discard(files_, Names(projectFile_, dataFolder_));
}

} // namespace orvex
