// A fresh empty working directory for one test, so score.dat and Media/
// never leak between tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace test {

namespace fs = std::filesystem;

// Removed afterwards, with any permissions a test took away restored first.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = std::string(::testing::TempDir()) + "vantrelle_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
        if (getcwd(previous_, sizeof previous_) == nullptr) std::abort();
        if (chdir(path_.c_str()) != 0) std::abort();
    }
    ~ScratchFolder() {
        if (chdir(previous_) != 0) std::abort();
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (const auto& e : fs::recursive_directory_iterator(path_, ignored)) {
            if (e.is_directory(ignored) && !e.is_symlink(ignored)) {
                fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
            }
        }
        fs::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    char previous_[4096];
};

}  // namespace test
