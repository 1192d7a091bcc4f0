// A fresh folder for one test, removed with everything in it afterwards: the
// shared one of the tests, under the name the update program's tests use.
#pragma once

#include <keysim/testing/TempFolder.h>

// What this header gave before it forwarded, for the code that still counts on it.
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace updater::test {

using keysim::testing::TempFolder;

}  // namespace updater::test
