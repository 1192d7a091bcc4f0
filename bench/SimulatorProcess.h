// A lumo-keysim child process serving keys in a fresh folder for as long as
// the object lives; LUMO_KEYSIM_DIR points the platform layer at it. A traced
// one writes its trace into that folder, where the exchanges are counted.
#pragma once

#include <platform/kernel.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Construction makes the folder, points LUMO_KEYSIM_DIR at it (overwriting any earlier value),
// starts the child and waits for its ready line; the destructor stops the child and removes the
// folder.
class SimulatorProcess {
public:
    enum class Trace { Off, On };

    explicit SimulatorProcess(const std::vector<std::string>& options, Trace trace = Trace::Off)
    {
        // mkdtemp replaces the X's in place with a unique name.
        char folder[] = "/tmp/lumo-bench.XXXXXX";
        if (!mkdtemp(folder))
            throw std::runtime_error("no temporary folder");
        folder_ = folder;
        setenv("LUMO_KEYSIM_DIR", folder_.c_str(), 1);
        if (trace == Trace::On)
            tracePath_ = folder_ + "/trace.jsonl";

        int out[2];
        if (pipe(out) != 0)
            throw std::runtime_error("no pipe");
        pid_ = fork();
        // In the child, stdout becomes the pipe's write end; its arguments are the program, --dir,
        // the optional --trace and then the caller's options.
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<std::string> words{Program(), "--dir", folder_};
            if (!tracePath_.empty()) {
                words.emplace_back("--trace");
                words.push_back(tracePath_);
            }
            words.insert(words.end(), options.begin(), options.end());
            std::vector<char*> argv;
            for (std::string& w : words)
                argv.push_back(w.data());
            argv.push_back(nullptr);
            // execv returns only on failure; _exit skips the forked copy's destructors and exit
            // handlers.
            execv(argv[0], argv.data());
            _exit(127);
        }
        // The parent closes its write end so that fgets sees end of file if the child exits
        // without writing a line.
        close(out[1]);
        FILE* reader = fdopen(out[0], "r");
        char line[64] = {};
        // Only the exact line "ready\n" counts as started.
        const bool ready = reader && std::fgets(line, sizeof line, reader) && std::string(line) == "ready\n";
        if (reader)
            std::fclose(reader);
        if (!ready) {
            // A throwing constructor runs no destructor, so the child and the folder are cleaned
            // up here.
            Stop();
            throw std::runtime_error("lumo-keysim did not start");
        }
    }
    ~SimulatorProcess() { Stop(); }
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    const std::string& Folder() const { return folder_; }
    // Empty unless traced.
    const std::string& TracePath() const { return tracePath_; }

private:
    static std::string Program()
    {
        char self[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, self, sizeof self);
        return (std::filesystem::path(self).parent_path() / "lumo-keysim").string();
    }

    void Stop()
    {
        if (pid_ > 0) {
            // Reaping with waitpid leaves no zombie, and setting pid_ to -1 makes a later Stop
            // skip the kill.
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::string folder_;
    std::string tracePath_;
    pid_t pid_ = -1;
};
