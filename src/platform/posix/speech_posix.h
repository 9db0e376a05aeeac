#pragma once
// The process's one espeak-ng engine, used by the speech operation and by its tests.
// espeak-ng can be initialised only once per process (a second initialisation hangs
// or crashes), so the engine is set up on first use and kept until the process ends.
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace tarvo::platform::posix::espeak {

/// Debian's "cmn" voice reads most Chinese characters as English words; this one reads Mandarin.
inline constexpr std::string_view kVoice = "cmn-latn-pinyin";

/// Speaks UTF-8 text on the audio device and returns when it is done; fails with the reason
/// when the engine or the device fails. Never waits for a missing device.
Result<void> speakAloud(std::string_view text);

/// Synthesised speech: 16-bit mono samples at the engine's rate.
struct Samples {
    std::vector<short> samples;
    int sampleRate = 0;
};

/// Synthesises UTF-8 text into samples instead of the audio device.
Result<Samples> synthesize(std::string_view text);

/// The engine's phoneme transcription of the text, clause after clause; a switch to
/// another language shows as its name in brackets, such as "(en)".
Result<std::string> phonemes(std::string_view text);

}  // namespace tarvo::platform::posix::espeak
