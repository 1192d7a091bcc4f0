// What the debug-line tests read: a child's standard error as lines, and lumo-devices (built
// beside the test) as the child, its standard output thrown away.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The step for platform::testing::StderrOfChild that becomes lumo-devices with one option
// (none when null); a child that cannot find or start it writes nothing.
inline std::function<void()> LumoDevicesWith(const char* option)
{
    return [option] {
        char self[PATH_MAX] = {};
        if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
            return;
        const std::string test = self;
        const std::string tool = test.substr(0, test.find_last_of('/')) + "/lumo-devices";
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDOUT_FILENO);
        ::execl(tool.c_str(), tool.c_str(), option, static_cast<char*>(nullptr));
    };
}
