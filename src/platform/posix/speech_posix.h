#pragma once
// The process's one espeak-ng engine, used by the speech operation and by its tests.
// espeak-ng can be initialised only once per process (a second initialisation hangs
// or crashes), so the engine is set up on first use and kept until the process ends.
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::platform::posix::espeak {

/// Debian's "cmn" voice reads most Chinese characters as English words; this one reads Mandarin.
inline constexpr std::string_view kVoice = "cmn-latn-pinyin";

/// Speaks UTF-8 text on the audio device and returns when it is done; false with
/// *error set when the engine or the device fails. Never waits for a missing device.
bool speakAloud(std::string_view text, std::string* error);

/// Synthesises UTF-8 text into 16-bit mono samples instead of the audio device.
bool synthesize(std::string_view text, std::vector<short>* samples, int* sampleRate, std::string* error);

/// The engine's phoneme transcription of the text, clause after clause; a switch to
/// another language shows as its name in brackets, such as "(en)".
bool phonemes(std::string_view text, std::string* transcription, std::string* error);

}  // namespace tarvo::platform::posix::espeak
