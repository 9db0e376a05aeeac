#pragma once
// Temporary folders for tests that need real files.
#include <filesystem>

namespace tarvo::testing {

/// A fresh empty folder under the system temporary folder, removed when destroyed.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

/// Changes the working directory for a scope.
class WorkingDir {
public:
    explicit WorkingDir(const std::filesystem::path& dir);
    ~WorkingDir();
    WorkingDir(const WorkingDir&) = delete;
    WorkingDir& operator=(const WorkingDir&) = delete;

private:
    std::filesystem::path previous_;
};

/// An empty working directory of its own for one test: made and entered, then left and removed.
class ScratchWorkingDir {
public:
    ScratchWorkingDir() : cwd_(dir_.path()) {}
    const std::filesystem::path& path() const { return dir_.path(); }

private:
    ScratchDir dir_;
    WorkingDir cwd_;
};

}  // namespace tarvo::testing
