// Keeps every test program's caches out of the user's home: before any test
// runs, the cache folder variable names a fresh temporary folder (unless the
// test runner named one already), removed when the program ends. Programs the
// tests start inherit it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "reports/agent_cache.h"

namespace {

class CacheEnvironment : public testing::Environment {
public:
    CacheEnvironment() {
        const std::string variable(agentCacheVariable);
        if (std::getenv(variable.c_str()) != nullptr) return;
        std::string pattern = (std::filesystem::temp_directory_path() / "zembrat-test-cache-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            ::setenv(variable.c_str(), "", 1);  // no folder: no cache at all
            return;
        }
        folder_ = pattern;
        ::setenv(variable.c_str(), folder_.c_str(), 1);
    }
    ~CacheEnvironment() override {
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }

private:
    std::string folder_;
};

// Made at static initialisation, so that it is in place before main() and
// every test; GoogleTest owns and deletes it.
[[maybe_unused]] testing::Environment* const cacheEnvironment =
    testing::AddGlobalTestEnvironment(new CacheEnvironment);

}  // namespace
