/*
 * Gives its owner a private running key server: it makes a fresh temporary directory, puts the
 * server's files and trace there, starts the server, then points an environment variable at the
 * directory. Destruction undoes all three.
 */
#include <keysim/server/ScopedSimulator.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace keysim {

ScopedSimulator::ScopedSimulator(int keys) : ScopedSimulator(MakeKeysConfig("", keys)) {}

ScopedSimulator::ScopedSimulator(ServerConfig config)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "lumo-keysim-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary simulator folder");
    directory_ = pattern;
    tracePath_ = directory_ + "/trace.jsonl";
    config.directory = directory_;
    config.tracePath = tracePath_;
    try {
        server_ = std::make_unique<KeyServer>(std::move(config));
        server_->Start();
    } catch (...) {
        server_.reset();
        std::error_code ec;
        std::filesystem::remove_all(directory_, ec);
        throw;
    }
    if (const char* previous = std::getenv("LUMO_KEYSIM_DIR"))
        previousDir_ = previous;
    ::setenv("LUMO_KEYSIM_DIR", directory_.c_str(), 1);
}

ScopedSimulator::~ScopedSimulator()
{
    // The server is stopped before its directory is deleted.
    server_.reset();
    if (previousDir_)
        ::setenv("LUMO_KEYSIM_DIR", previousDir_->c_str(), 1);
    else
        ::unsetenv("LUMO_KEYSIM_DIR");
    std::error_code ec;
    std::filesystem::remove_all(directory_, ec);
}

}  // namespace keysim
