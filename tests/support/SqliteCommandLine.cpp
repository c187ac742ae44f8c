/*
 * Runs the sqlite3 tool with the database path and the SQL as separate arguments and returns all
 * it prints. Its standard output goes into a pipe, and its standard input comes from /dev/null.
 */
#include "support/SqliteCommandLine.h"

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>



std::string RunSqlite3(const std::string& databasePath, const std::string& sql)
{
    // posix_spawn rather than QProcess, whose child set-up upsets ThreadSanitizer in the parent.
    int pipe[2];
    // O_CLOEXEC closes both pipe ends in the child at exec. The dup2 copy on descriptor 1 does not
    // carry the flag, so the child keeps its output. A failure here returns an empty string.
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return std::string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::string program = "sqlite3";
    // The argument array needs non-const char pointers, so these copies hold the text and must
    // live until the spawn returns.
    std::string path = databasePath;
    std::string text = sql;
    char* arguments[] = {program.data(), path.data(), text.data(), nullptr};
    pid_t child = 0;
    int spawned = posix_spawnp(&child, "sqlite3", &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    std::string output;
    if (spawned == 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(pipe[0], buffer, sizeof buffer)) > 0)
            output.append(buffer, static_cast<size_t>(n));
        int status = 0;
        // Reaps the child. The exit status is ignored, so a failing tool yields only what it
        // printed.
        waitpid(child, &status, 0);
    }
    ::close(pipe[0]);
    return output;
}
