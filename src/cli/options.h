#pragma once
// The one reader of command-line options, shared by every command: options as getopt_long reads
// them, so scripts can write them the way they write them for every other tool.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace tarvo::cli {

/// True for a word that asks for help wherever it stands: -h or --help.
bool isHelpWord(std::string_view arg);

/// An option a command takes: its long name ("size" for --size), an optional one-letter name
/// ('o' for -o, '\0' for none), and whether a value follows it.
struct OptionRule {
    std::string_view longName;
    char shortName = '\0';
    bool takesValue = false;
};

/// One option as it was given: the rule it matched, and its value ("" for a flag).
struct GivenOption {
    const OptionRule* rule = nullptr;
    std::string value;
    /// The option as the user wrote its name ("-o", "--size"), for messages.
    std::string written;
};

struct ReadOptions {
    /// -h or --help stood before any "--": the page is wanted, whatever else the line holds.
    bool help = false;
    /// In the order given; a later one of the same name overrides an earlier one for the caller
    /// that keeps the last (see last()).
    std::vector<GivenOption> options;
    std::vector<std::string> operands;

    /// The last value given for the long name, or nullptr.
    const GivenOption* last(std::string_view longName) const;
};

/// Reads `args` (the words after the command's name):
/// - `--name value` and `--name=value`; `-x value` and `-xvalue`;
/// - options and operands in any order; "--" ends the options, and "-" alone is an operand;
/// - -h and --help anywhere before "--" set `help`, and then nothing else is refused.
/// Fails with one Chinese sentence for an unknown option, a missing value, or a value given to a
/// flag.
Result<ReadOptions> readOptions(std::span<const std::string> args, std::span<const OptionRule> rules);

}  // namespace tarvo::cli
