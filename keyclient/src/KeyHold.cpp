#include <keyclient/KeyHold.h>

#include <protocol/LumoProtocol.h>

namespace keyclient {

KeyHold::KeyHold() : hold_(platform::HoldSemaphore(protocol::kSemaphoreName)) {}

// The hold releases and closes the semaphore.
KeyHold::~KeyHold() = default;

}  // namespace keyclient
