// test_support.h: helpers shared by the core tests.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

// Runs a test inside a fresh empty directory (the run log and Batch.txt go to
// the current directory), and goes back afterwards.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        std::string name = std::string("kv-") +
                           ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '_';
        // Test programs of several build trees may run at once on one machine:
        // each process keeps to folders of its own.
        static const std::string process_tag = std::to_string(std::random_device{}());
        dir_ = std::filesystem::temp_directory_path() / (name + "-" + process_tag);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;

private:
    std::filesystem::path old_;
};

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A text file the program wrote, with line feeds for line ends: a Windows
// build writes text files with CR LF, which stands for the line feed.
inline std::string read_text(const std::filesystem::path& p) {
    std::string text = read_file(p);
#ifdef _WIN32
    std::string lf;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lf += text[i];
    text = lf;
#endif
    return text;
}

// What opening a folder as a file for writing fails with.
#ifdef _WIN32
constexpr int FOLDER_OPEN_ERRNO = EACCES;
#else
constexpr int FOLDER_OPEN_ERRNO = EISDIR;
#endif

inline void write_file(const std::filesystem::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}
