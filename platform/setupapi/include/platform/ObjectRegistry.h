// The live objects that the platform's libraries hand out as opaque handles
// (device lists, preparsed data): a handle is valid exactly while its object is
// registered, and a caller that found it keeps it alive until it is done, even
// if another thread destroys the handle meanwhile.
#pragma once

#include <map>
#include <memory>
#include <mutex>

namespace platform {

template <typename T> class ObjectRegistry {
public:
    // Registers the object and gives the handle that names it.
    T* Add(std::shared_ptr<T> object)
    {
        T* handle = object.get();
        std::lock_guard lock(mutex_);
        objects_.emplace(handle, std::move(object));
        return handle;
    }

    // The object a handle names; null when the handle names no live object.
    std::shared_ptr<T> Find(const void* handle) const
    {
        std::lock_guard lock(mutex_);
        const auto found = objects_.find(handle);
        return found == objects_.end() ? nullptr : found->second;
    }

    // Unregisters the object; false when the handle named no live object.
    bool Remove(const void* handle)
    {
        std::shared_ptr<T> released;  // destroyed outside the lock
        std::lock_guard lock(mutex_);
        const auto found = objects_.find(handle);
        if (found == objects_.end())
            return false;
        released = std::move(found->second);
        objects_.erase(found);
        return true;
    }

private:
    mutable std::mutex mutex_;
    std::map<const void*, std::shared_ptr<T>> objects_;
};

}  // namespace platform
