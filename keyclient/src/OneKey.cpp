/*
 * Tells none, one or several attached keys apart by first asking for a second key, then for the
 * first. keyPath ends holding the path last found.
 */
#include <keyclient/OneKey.h>

namespace keyclient {

AttachedKeys FindTheOneKey(Lumo& lumo, KeyPathBuffer& keyPath)
{
    if (lumo.FindPort(1, keyPath) == kOk)
        return AttachedKeys::Several;
    if (lumo.FindPort(0, keyPath) != kOk)
        return AttachedKeys::None;
    return AttachedKeys::One;
}

}  // namespace keyclient
