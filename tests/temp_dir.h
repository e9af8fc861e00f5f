// A private folder for one test's files, removed with everything in it
// when the test ends (unless kept for a look after a failure).
#ifndef AMS_TESTS_TEMP_DIR_H
#define AMS_TESTS_TEMP_DIR_H

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace ams_test {

class TempDir {
public:
    explicit TempDir(const std::string &prefix)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~TempDir()
    {
        if (!path_.empty() && !keep_) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    bool ok() const { return !path_.empty(); }
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    // Writes `text` to `name` inside the folder; returns its path.
    std::string write(const std::string &name, const std::string &text) const
    {
        const std::string p = file(name);
        std::ofstream(p) << text;
        return p;
    }
    void keep() { keep_ = true; }

private:
    std::string path_;
    bool keep_ = false;
};

// The whole content of a file, byte for byte; empty when it cannot be read.
inline std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace ams_test

#endif
