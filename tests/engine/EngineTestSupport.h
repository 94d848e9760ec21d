#pragma once

// Shared by the engine's tests: a working directory for one test, restored afterwards.

#include <filesystem>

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
