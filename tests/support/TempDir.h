/*
 * Test helpers that make a uniquely named scratch folder and read, write and snapshot the files in
 * it. TempDir fills in a mkdtemp pattern under the temporary path and deletes the whole tree when
 * destroyed. Snapshot walks a tree recursively and uses ReadBytes for each file's contents.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvex::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orvex-test-XXXXXX").string();
        // mkdtemp rewrites the six X characters in the buffer in place, so a mutable string is
        // passed.
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload stops the destructor from throwing.
        std::filesystem::remove_all(path_, ec);
    }
    // Copying is deleted so two objects never remove the same folder.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Every file under a folder with its bytes, by path relative to the folder.
inline std::map<std::string, std::vector<uint8_t>> Snapshot(const std::filesystem::path& root) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        const std::string rel = std::filesystem::relative(e.path(), root).string();
        // Directories map to an empty vector, so an empty folder and an empty file look the same.
        files[rel] = e.is_regular_file() ? ReadBytes(e.path()) : std::vector<uint8_t>{};
    }
    return files;
}

} // namespace orvex::test
