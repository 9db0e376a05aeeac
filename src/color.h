#pragma once
#include <string_view>

namespace tarvo {

/// Writes one line wrapped in ANSI SGR colour sequences. The program's only styling.
class Color {
public:
    static constexpr std::string_view GREEN = "\x1b[92m";
    static constexpr std::string_view YELLOW = "\x1b[93m";
    static constexpr std::string_view RED = "\x1b[91m";
    static constexpr std::string_view BlUE = "\x1b[94m";
    static constexpr std::string_view END = "\x1b[0m";

    static void green(std::string_view text);
    static void yellow(std::string_view text);
    static void red(std::string_view text);
    static void cyan(std::string_view text);
};

/// The one shared colour printer.
extern Color printX;

}  // namespace tarvo
