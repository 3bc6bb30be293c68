// A fresh empty working directory for one test, so score.dat and Media/
// never leak between tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace test {

namespace fs = std::filesystem;

// Removed afterwards, with any permissions a test took away restored first.
class ScratchFolder {
public:
    ScratchFolder() {
        std::error_code error;
        previous_ = fs::current_path(error);
        if (error) std::abort();
        // create_directory reports whether the name was new, so a clash
        // only costs another try.
        static unsigned counter = 0;
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        for (int attempt = 0;; ++attempt) {
            if (attempt == 100) std::abort();
            path_ = (fs::path(::testing::TempDir()) /
                     ("vantrelle_" + std::to_string(stamp) + "_" + std::to_string(++counter)))
                        .string();
            if (fs::create_directory(path_, error)) break;
        }
        fs::current_path(path_, error);
        if (error) std::abort();
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::current_path(previous_, ignored);
        if (ignored) std::abort();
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
    fs::path previous_;
};

}  // namespace test
