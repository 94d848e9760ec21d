#pragma once

#include <string>
#include <vector>

// What a tool run left: its exit status (-1 when it did not start or did not exit) and what it
// wrote to standard output and error.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the program at path with the arguments, without a shell, and waits for it.
RunResult RunTool(const std::string& path, const std::vector<std::string>& args);
