/*
 * Spawns a program with its output sent to two files, waits for it to end, and reads the files
 * back into the RunResult.
 */
#include "tests/support/RunTool.h"

#include "tests/support/TestEnv.h"

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

RunResult RunTool(const std::string& path, const std::vector<std::string>& args) {
    // Standard output and error go to files of their own, so a chatty tool never blocks on a pipe.
    static std::atomic<int> runs{0};
    // The counter gives each call in the process its own folder, so a later run does not overwrite
    // the output of an earlier one.
    const std::string folder = TestHome() + "/tool-run-" + std::to_string(++runs);
    std::filesystem::create_directories(folder);
    const std::string outPath = folder + "/out", errPath = folder + "/err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The array borrows the characters of path and args, which live until the call returns. The
    // program sees its own path as argument 0, and a null pointer must end the list.
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    RunResult run;
    pid_t pid;
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = ReadTestFile(outPath);
    run.err = ReadTestFile(errPath);
    return run;
}
