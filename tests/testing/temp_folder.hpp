/*
 * Gives a test a scratch directory that lives as long as its TempFolder object, and helpers that
 * read and write whole files in binary mode, so line endings stay as written. Fixture paths are
 * built under NIMBREL_FIXTURES, which the build has to define.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <stdlib.h>

namespace nimbrel::testing {

// A fresh folder for one test, removed with everything in it afterwards.
class TempFolder {
public:
    TempFolder()
    {
#ifdef _WIN32
        // No mkdtemp: a random name, taken only if nobody has it yet.
        std::random_device source;
        for (;;) {
            m_path = std::filesystem::temp_directory_path() / ("nimbrel-test-" + std::to_string(source()));
            // False means the name is already taken, so the loop draws another; other failures
            // throw.
            if (std::filesystem::create_directory(m_path)) break;
        }
#else
        std::string pattern = (std::filesystem::temp_directory_path() / "nimbrel-test-XXXXXX").string();
        // mkdtemp fills in the six X's inside the buffer itself, hence the writable string.
        m_path = ::mkdtemp(pattern.data());
#endif
    }
    ~TempFolder()
    {
        // With an error code, a failed removal cannot throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline std::string read_file(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::filesystem::path fixture(const std::string& name)
{
    return std::filesystem::path(NIMBREL_FIXTURES) / name;
}

}  // namespace nimbrel::testing
