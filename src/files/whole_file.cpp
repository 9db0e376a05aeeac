#include "files/whole_file.h"

#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

namespace tarvo {

namespace {

std::string uniqueSuffix() {
    std::random_device device;
    std::mt19937_64 engine((static_cast<std::uint64_t>(device()) << 32) ^ device());
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    auto v = engine();
    for (int i = 0; i < 12; ++i, v >>= 4) s += kHex[v & 15];
    return s;
}

}  // namespace

Result<void> writeWholeFile(const std::filesystem::path& path, std::string_view bytes) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = path.parent_path();
    if (!folder.empty()) {
        fs::create_directories(folder, ec);
        if (ec || !fs::is_directory(folder, ec)) return failure("无法创建文件夹");
    }
    if (fs::is_directory(path, ec)) return failure("这是一个文件夹");
    // Same folder, so the rename never crosses file systems.
    fs::path temp = path;
    temp += fs::path("." + uniqueSuffix() + ".tmp");
    bool written = false;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return failure("无法写入（没有权限？）");
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        written = !out.fail();
    }
    if (!written) {
        fs::remove(temp, ec);
        return failure("无法写入（磁盘已满或没有权限？）");
    }
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        return failure("无法保存");
    }
    return {};
}

}  // namespace tarvo
