// A KeyPath buffer holding a text, for the client's tests.
#pragma once

#include <keyclient/Lumo.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace keyclient::test {

struct Path {
    explicit Path(std::string_view text = {})
    {
        if (!text.empty())
            std::memcpy(buffer, text.data(), std::min(text.size(), sizeof buffer - 1));
    }
    KeyPathBuffer buffer{};
    operator const KeyPathBuffer&() const { return buffer; }
    operator KeyPathBuffer&() { return buffer; }
};

}  // namespace keyclient::test
