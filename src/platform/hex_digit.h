#pragma once
// One hex digit's value, as every text the program reads takes it: ASCII
// digits and letters of either case only.

namespace platform {

// 0 to 15, or -1 for a character that is no hex digit.
constexpr int hex_digit_value(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

}  // namespace platform
