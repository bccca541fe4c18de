#pragma once
// A folder of the running test's own under the temp folder, named after the process and the
// test so that parallel runs never share one; emptied first, not created.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace TestHelpers {

inline std::filesystem::path FreshTestFolder(const std::string& prefix) {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    return dir;
}

// A fresh folder made with mkdtemp from `pattern` ("/tmp/parry-x-XXXXXX"), removed with all it
// holds when the object goes. Path() is empty when it could not be made.
class TempFolder {
public:
    explicit TempFolder(std::string pattern) {
        if (mkdtemp(pattern.data())) _path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!_path.empty()) std::filesystem::remove_all(_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    [[nodiscard]] const std::filesystem::path& Path() const { return _path; }

private:
    std::filesystem::path _path;
};

}  // namespace TestHelpers
