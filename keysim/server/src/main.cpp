// lumo-keysim: serves simulated Lumo keys until SIGTERM or SIGINT.
#include <keysim/server/KeyServer.h>
#include <keysim/server/Options.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include <pthread.h>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    keysim::Options options;
    try {
        options = keysim::ParseOptions(arguments);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumo-keysim: %s\n", e.what());
        return 2;
    }
    if (options.help) {
        std::fputs(keysim::HelpText().c_str(), stdout);
        return 0;
    }
    // LUMO_PACKAGE_VERSION, the package's version, comes from the build (cmake/LumoPackage.cmake).
    if (options.version) {
        std::puts("lumo-keysim " LUMO_PACKAGE_VERSION);
        return 0;
    }

    // The signals are taken by sigwait below; every thread the server starts inherits the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    try {
        keysim::KeyServer server(options.config);
        server.Start();
        std::printf("ready\n");
        std::fflush(stdout);
        for (;;) {
            int signal = 0;
            if (sigwait(&signals, &signal) != 0)
                continue;
            if (signal == SIGUSR1) {
                try {
                    server.SaveState();
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "lumo-keysim: %s\n", e.what());
                }
                continue;
            }
            break;
        }
        server.Stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumo-keysim: %s\n", e.what());
        return 1;
    }
    return 0;
}
