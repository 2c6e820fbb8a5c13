/*
 * Runs the server executable as a child process and learns its ephemeral port from the log the
 * child writes. The constructor forks, then polls that log until the listening line appears, so a
 * constructed object has a usable port. Signal, Wait and the destructor share _pid, which Wait
 * sets back to -1 once waitpid has reaped the child, so that no later call signals or waits for a
 * number the system may have reused.
 */
#include "support/ServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace Kestrix::Server::Testing {

ServerProcess::ServerProcess(std::vector<std::string> arguments, std::string logPath)
    : _logPath(std::move(logPath)) {
    arguments.insert(arguments.begin(), KESTRIX_SERVER_EXECUTABLE);
    arguments.push_back("--listen");
    arguments.push_back("127.0.0.1:0");
    _pid = fork();
    if (_pid < 0) throw std::runtime_error("fork failed");
    if (_pid == 0) {
        int log = open(_logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        std::vector<char*> argv;
        // The pointers refer to the strings in `arguments`, which must not change before execv;
        // the null pointer after them marks the end of the list.
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit leaves out the exit handlers and stream buffers the
        // child inherited from the test process.
        _exit(127);
    }
    const std::regex listening(R"(listening on https?://127\.0\.0\.1:(\d+)/)");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        std::smatch match;
        std::string log = Log();
        if (std::regex_search(log, match, listening)) {
            _port = static_cast<uint16_t>(std::stoi(match[1]));
            return;
        }
        int status = 0;
        if (waitpid(_pid, &status, WNOHANG) == _pid) {
            _pid = -1;
            throw std::runtime_error("kestrix-server exited: " + log);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("kestrix-server did not start listening: " + Log());
}

ServerProcess::~ServerProcess() {
    if (_pid > 0) {
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
    }
}

void ServerProcess::Signal(int signal) {
    if (_pid > 0) kill(_pid, signal);
}

int ServerProcess::Wait(std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (_pid > 0 && std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(_pid, &status, WNOHANG) == _pid) {
            _pid = -1;
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            // Death by a signal is told apart as in a shell: SIGKILL, number 9, gives 137.
            return 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

std::string ServerProcess::Log() const {
    std::ifstream file(_logPath);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace Kestrix::Server::Testing
