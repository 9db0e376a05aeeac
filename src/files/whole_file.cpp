#include "files/whole_file.h"

#include <system_error>

#include "platform/output_file.h"

namespace tarvo::files {

Result<void> writeWholeFile(const std::filesystem::path& path, std::string_view bytes, bool makeFolder) {
    namespace fs = std::filesystem;
    using platform::OutputKind;
    platform::OutputTarget target = platform::examineOutput(path);
    switch (target.kind) {
        case OutputKind::New:
        case OutputKind::Regular:
        case OutputKind::WriteThrough:
        case OutputKind::StandardOutput: break;
        case OutputKind::NoFolder: {
            if (!makeFolder) return failure("文件夹不存在");
            std::error_code ec;
            fs::create_directories(path.parent_path(), ec);
            if (ec || !fs::is_directory(path.parent_path(), ec)) return failure("无法创建文件夹");
            target = platform::examineOutput(path);
            if (target.kind != OutputKind::New) return failure("无法创建文件夹");
            break;
        }
        case OutputKind::Folder: return failure("这是一个文件夹");
        // Replacing it would drop the protection its owner gave it.
        case OutputKind::ReadOnly: return failure("这是一个只读文件");
        case OutputKind::LinkLoop: return failure("符号链接形成循环");
        case OutputKind::Console: return failure("这是终端；请重定向到文件或管道");
        case OutputKind::Unusable: return failure("无法访问");
    }
    const auto failed = platform::writeOutput(target, bytes);
    if (!failed) return {};
    switch (*failed) {
        case platform::WriteStep::Temporary: return failure("无法写入（没有权限？）");
        case platform::WriteStep::Write: return failure("无法写入（磁盘已满或没有权限？）");
        case platform::WriteStep::Replace: return failure("无法保存");
        case platform::WriteStep::Open: break;
    }
    return failure("无法打开");
}

}  // namespace tarvo::files
