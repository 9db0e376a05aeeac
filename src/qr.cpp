#include "qr.h"

#include <string>
#include <utility>

#include "dialog.h"
#include "qrmaker/qr_generator.h"
#include "unicode.h"

namespace tarvo::qr {

namespace {
qrmaker::QrGenerator* handed = nullptr;

qrmaker::QrGenerator& generator() {
    if (handed) return *handed;
    static qrmaker::ColourQrGenerator colour;
    return colour;
}
}  // namespace

void useGenerator(qrmaker::QrGenerator* generator) { handed = generator; }

void run() {
    say("提示：文字或者网页  https://www.example.com/tarvo");
    Answer words = ask("请设定要转换成二维码的内容：");
    say("提示：qrimg/1.png 或者任意目录的png格式图片");
    Answer picture = ask("请输入要生成二维码的图片：");
    if (words.tooLong || picture.tooLong) {
        // Never a code of text, or from a file, cut short of what was typed.
        say("生成失败：" + std::string(kAnswerTooLong));
        pause(kQrCodePause);
        return;
    }
    qrmaker::QrSettings settings;
    settings.words = std::move(words.text);
    settings.picture = std::move(picture.text);
    settings.version = 1;
    settings.level = qrcode::EcLevel::H;
    settings.saveName = qrcode::kQrSaveName;
    settings.makeFolder = true;

    if (const auto made = generator().generate(settings))
        say("生成完毕 请在qrimg目录查看");
    else
        // The reason quotes the typed path, which may hold ESC or broken UTF-8: the line is made
        // safe as the shortcut lists show stored names.
        say(unicode::shownSafely("生成失败：" + made.error()));
    pause(kQrCodePause);
}

}  // namespace tarvo::qr
