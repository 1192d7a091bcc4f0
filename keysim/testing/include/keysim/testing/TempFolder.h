// A fresh temporary folder for one test, removed with everything in it when the
// object goes: the one the platform's tests use.
#pragma once

#include <TempFolder.h>

namespace keysim::testing {

using ::TempFolder;

}  // namespace keysim::testing
