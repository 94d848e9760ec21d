#pragma once

#include <filesystem>
#include <string>

// The temporary folder a test program runs in. XDG_CONFIG_HOME, XDG_DATA_HOME,
// XDG_RUNTIME_DIR and XDG_DESKTOP_DIR point below it; it is removed when the program ends.
const std::string& TestHome();

// A fresh, empty folder below TestHome() for one test.
std::string MakeTestFolder(const std::string& name);

// Writes a whole file, creating its folders. Returns false when it cannot.
bool WriteTestFile(const std::string& path, const std::string& bytes);

// Reads a whole file; empty when it cannot.
std::string ReadTestFile(const std::string& path);

// The working directory for one test, restored afterwards.
class InFolder {
public:
    explicit InFolder(const std::string& folder) : mOld(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(mOld); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::filesystem::path mOld;
};
