/*
 * Counts the attached keys as none, one or several: a key at index 1 means several, otherwise
 * index 0 decides.
 */
#include <inspect/StartCheck.h>

namespace inspect {

AttachedKeys FindTheOneKey(keyclient::Lumo& lumo, keyclient::KeyPathBuffer& keyPath)
{
    if (lumo.FindPort(1, keyPath) == keyclient::kOk)
        return AttachedKeys::Several;
    if (lumo.FindPort(0, keyPath) != keyclient::kOk)
        return AttachedKeys::None;
    return AttachedKeys::One;
}

}  // namespace inspect
