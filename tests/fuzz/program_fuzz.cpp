// The whole program driven in-process with fake platform operations: every line of the
// input is an answer to whatever prompt comes next.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fakes.h"
#include "tarvo.h"

namespace {

using namespace tarvo::testing;

// The shortcut screens keep their database in the working directory: use a private one.
const bool inScratchDirectory = [] {
    const auto dir = std::filesystem::temp_directory_path() / ("tarvo-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    return true;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FakeSet f;
    f.speech.works = size % 2 == 0;
    f.tcp.listening = size % 3 == 0;
    std::string line;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            f.console.input.push_back(line);
            line.clear();
        } else {
            line.push_back(static_cast<char>(data[i]));
        }
    }
    if (!line.empty()) f.console.input.push_back(line);
    // Always end by quitting or by the end of input; both must return success.
    f.install();
    if (tarvo::run_program() != 0) std::abort();
    // A colour is always reset before its line ends, so none runs on into the next line; a
    // stored name holding an escape sequence must not open one either.
    const std::string& out = f.console.output;
    bool coloured = false;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\n') {
            if (coloured) std::abort();
        } else if (out.compare(i, 2, "\x1b[") == 0) {
            const size_t end = out.find_first_not_of("0123456789;", i + 2);
            if (end != std::string::npos && out[end] == 'm') {
                const std::string params = out.substr(i + 2, end - i - 2);
                coloured = !(params.empty() || params == "0");
            }
        }
    }
    if (coloured) std::abort();
    return 0;
}
