// Any bytes as a WebP picture.
#include "picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return tarvo::fuzz::readAnyBytes(tarvo::picture::PictureFormat::Webp, data, size);
}
