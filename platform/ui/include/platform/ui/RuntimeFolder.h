// The runtime folder Qt asks for ($XDG_RUNTIME_DIR), given to a program started
// outside a desktop session (a console, a service, Xvfb), so Qt has a folder of the
// user's own and says nothing about its absence.
#pragma once

#include <string>

namespace platform::ui {

// /tmp/lumo-runtime-<uid>.
std::string DefaultRuntimeFolder();

// When $XDG_RUNTIME_DIR is unset or empty: creates `folder` with mode 0700 when it is
// missing, and when it is a folder itself (not a link), this user's own, of mode 0700,
// sets $XDG_RUNTIME_DIR to it. The key simulator's folder stays the one the platform
// found without it: $LUMO_KEYSIM_DIR is set to that folder unless it was set already.
// Returns why `folder` cannot be used (nothing is changed then), or empty.
std::string ProvideRuntimeFolder(const std::string& folder);

// ProvideRuntimeFolder(DefaultRuntimeFolder()) at a program's start, before Qt's
// application is made; a folder that cannot be used is said on standard error.
void ProvideRuntimeFolder();

}  // namespace platform::ui
