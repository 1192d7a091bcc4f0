// Sends the platform's MessageBoxA through the prompt service in force, with its
// ANSI (GBK) texts converted to UTF-8. A program with a user interface routes the
// boxes as it starts; the routing holds until the object goes.
#pragma once

#include <platform/settings.h>

namespace platform::ui {

class MessageBoxRouting {
public:
    MessageBoxRouting();
    ~MessageBoxRouting();
    MessageBoxRouting(const MessageBoxRouting&) = delete;
    MessageBoxRouting& operator=(const MessageBoxRouting&) = delete;

private:
    platform::MessageBoxHandler previous_;
};

}  // namespace platform::ui
