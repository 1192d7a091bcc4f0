// This process's id, asked of the kernel once and again only after a fork (every
// exchange with the simulator names it, and getpid is a system call each time).
#pragma once

#include <sys/types.h>

namespace platform::devices {

pid_t ThisProcess();

}  // namespace platform::devices
