// An owned file descriptor, closed when it goes.
#pragma once

#include <platform/UniqueHandle.h>

namespace keysim {

class UniqueFd : public platform::UniqueHandle<platform::FileDescriptorTraits> {
public:
    using UniqueHandle::UniqueHandle;

    int Get() const { return get(); }
    bool Valid() const { return valid(); }
    void Reset() { reset(); }
};

}  // namespace keysim
