// Where the update's progress texts go: the dialog's status line, or a test's record.
#pragma once

#include <string>

namespace update {

class StatusSink {
public:
    virtual ~StatusSink() = default;
    // text is UTF-8.
    virtual void SetStatusText(const std::string& text) = 0;
};

}  // namespace update
