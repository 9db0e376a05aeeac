/*
 * Sorts a command's words into options, operands and a help flag in one pass from left to right,
 * checking each option against the caller's rule table. A refusal is held back until the pass
 * ends, because a help word further on cancels it. Each option read keeps a pointer into the rule
 * table, so the table must outlive the result.
 */
#include "cli/options.h"

namespace tarvo::cli {

// Searches from the end, so with `--size 3 --size 5` the 5 is found first. The pointer leads into
// `options` and is good until that vector changes or goes away.
const GivenOption* ReadOptions::last(std::string_view longName) const {
    for (auto it = options.rbegin(); it != options.rend(); ++it)
        if (it->rule->longName == longName) return &*it;
    return nullptr;
}

bool isHelpWord(std::string_view arg) { return arg == "-h" || arg == "--help"; }

namespace {

const OptionRule* findLong(std::span<const OptionRule> rules, std::string_view name) {
    for (const auto& s : rules)
        if (s.longName == name) return &s;
    return nullptr;
}

const OptionRule* findShort(std::span<const OptionRule> rules, char name) {
    for (const auto& s : rules)
        if (s.shortName != '\0' && s.shortName == name) return &s;
    return nullptr;
}

}  // namespace

Result<ReadOptions> readOptions(std::span<const std::string> args, std::span<const OptionRule> rules) {
    ReadOptions read;
    // Help wins over every refusal, as it does for the tools scripts are written against; but a
    // value that happens to read "-h" (qr -o -h) is a value, so help is looked for as we go.
    std::string refusal;
    // Keeps the first reason and drops later ones, so the message names the leftmost mistake.
    auto refuse = [&](std::string why) {
        if (refusal.empty()) refusal = std::move(why);
    };
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The size test makes operands of "" and "-". A word like "-5" is looked up as an option
        // unless "--" came before it.
        if (!options || arg.size() < 2 || arg[0] != '-') {
            read.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options = false;
            continue;
        }
        if (isHelpWord(arg)) {
            read.help = true;
            continue;
        }
        GivenOption given;
        std::string_view attached;
        bool hasAttached = false;
        if (arg[1] == '-') {
            const std::string_view body = std::string_view(arg).substr(2);
            const auto eq = body.find('=');
            // With no '=' found, `eq` is npos and substr takes the whole body. "--size=" still
            // counts as having a value, an empty one.
            const std::string_view name = body.substr(0, eq);
            given.written = "--" + std::string(name);
            given.rule = findLong(rules, name);
            if (eq != std::string_view::npos) {
                attached = body.substr(eq + 1);
                hasAttached = true;
            }
        } else {
            given.written = arg.substr(0, 2);
            given.rule = findShort(rules, arg[1]);
            if (arg.size() > 2) {
                // Short options are not split at '=', so "-o=a" gives the value "=a".
                attached = std::string_view(arg).substr(2);
                hasAttached = true;
            }
        }
        if (!given.rule) {
            refuse("无法识别的选项“" + (arg[1] == '-' ? given.written : arg) + "”");
            continue;
        }
        if (given.rule->takesValue) {
            if (hasAttached) {
                given.value = std::string(attached);
            } else if (i + 1 < args.size()) {
                // Takes the next word whatever it looks like, "--" and "-h" included, and moves
                // `i` past it so the loop doesn't read it again.
                given.value = args[++i];
            } else {
                refuse("选项“" + given.written + "”缺少值");
                continue;
            }
        } else if (hasAttached) {
            // Flags can't be bundled: "-ab" with a flag 'a' is refused as a whole word.
            refuse(arg[1] == '-' ? "选项“" + given.written + "”不带值" : "无法识别的选项“" + arg + "”");
            continue;
        }
        read.options.push_back(std::move(given));
    }
    if (!read.help && !refusal.empty()) return failure(std::move(refusal));
    return read;
}

}  // namespace tarvo::cli
