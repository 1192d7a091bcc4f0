#include "HandleTable.h"

namespace platform::detail {

namespace {
// Handle values start well above the null page and step by 4, so they never meet
// null or INVALID_HANDLE_VALUE and look like no small integer a caller might pass.
constexpr uintptr_t kHandleBase = 0x10000;
constexpr uintptr_t kHandleStep = 4;

uintptr_t KeyOf(HANDLE handle) { return reinterpret_cast<uintptr_t>(handle); }
}  // namespace

HandleTable& HandleTable::Instance()
{
    // Never destroyed: handles still open at exit stay valid for destructors that run late.
    static HandleTable* const table = new HandleTable;
    return *table;
}

HANDLE HandleTable::Insert(std::shared_ptr<KernelObject> object)
{
    std::lock_guard lock(mutex_);
    uintptr_t key = kHandleBase + next_++ * kHandleStep;
    objects_.emplace(key, std::move(object));
    return reinterpret_cast<HANDLE>(key);
}

std::shared_ptr<KernelObject> HandleTable::Find(HANDLE handle, unsigned kinds) const
{
    {
        std::lock_guard lock(mutex_);
        auto found = objects_.find(KeyOf(handle));
        if (found != objects_.end() && (KindMask(found->second->Kind()) & kinds) != 0)
            return found->second;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

std::shared_ptr<KernelObject> HandleTable::Remove(HANDLE handle, unsigned kinds)
{
    {
        std::lock_guard lock(mutex_);
        auto found = objects_.find(KeyOf(handle));
        if (found != objects_.end() && (KindMask(found->second->Kind()) & kinds) != 0) {
            std::shared_ptr<KernelObject> object = std::move(found->second);
            objects_.erase(found);
            return object;  // released by the caller, outside the lock
        }
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

}  // namespace platform::detail
