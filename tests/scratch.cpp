/*
 * Makes and removes a randomly named temporary folder, and switches the process-wide working
 * directory for as long as an object lives.
 */
#include "scratch.h"

#include <random>
#include <string>
#include <system_error>

namespace tarvo::testing {

ScratchDir::ScratchDir() {
    std::random_device device;
    path_ = std::filesystem::temp_directory_path() / ("tarvo-test-" + std::to_string(device()) + std::to_string(device()));
    std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
    // Passing an error_code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

WorkingDir::WorkingDir(const std::filesystem::path& dir) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
}

WorkingDir::~WorkingDir() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
}

}  // namespace tarvo::testing
