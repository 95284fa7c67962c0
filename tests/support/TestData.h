// The files written by other programs (PROVENANCE.md lists them) lie beside
// the checkout, where CMake finds them for every test binary and names their
// folder in BRENVIK_TESTDATA ("" where there is none).
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace plat {

// Folder of the files written by other programs; empty where it is missing.
inline std::string TestDataFolder() { return BRENVIK_TESTDATA; }

// CI has the files, so there a test that needs them fails without them.
inline bool TestDataRequired()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string_view(ci) == "true";
}

} // namespace plat

// Skips the test where the file (a path below the folder, or "" for the
// folder itself) is missing; fails it in CI.
#define SKIP_WITHOUT_TEST_DATA(relative)                                                                   \
    do {                                                                                                   \
        const std::string needed_ = plat::TestDataFolder() + "/" + std::string(relative);                 \
        if (plat::TestDataFolder().empty() || !std::filesystem::exists(needed_)) {                        \
            if (plat::TestDataRequired())                                                                  \
                FAIL() << "missing test data: " << needed_;                                                \
            GTEST_SKIP() << "no test data: " << needed_;                                                   \
        }                                                                                                  \
    } while (0)
