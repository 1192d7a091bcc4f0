/*
 * Appends the numeric code to a message only when the code is negative.
 */
#include <platform/ui/ResultText.h>

namespace platform::ui {

std::string ResultText(int32_t code, const std::string& text)
{
    if (code < 0)
        return text + ",错误码是：" + std::to_string(code);
    return text;
}

}  // namespace platform::ui
