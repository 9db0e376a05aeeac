// The real POSIX speech and progress bar behind the time tools.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "fakes.h"
#include "platform/posix/native.h"
#include "platform/posix/speech_posix.h"

namespace tarvo {
namespace {

namespace espeak = platform::posix::espeak;

constexpr const char* kSentence = "距离下班还有:1小时29分59秒";

// F_OK asks only whether the path exists, so a machine with /dev/snd but no usable card still
// counts as having a device.
bool hasAudioDevice() { return access("/dev/snd", F_OK) == 0; }

TEST(Speech, SynthesisesSecondsOfMandarinAudio) {
    const auto made = espeak::synthesize(kSentence);
    ASSERT_TRUE(made.ok()) << made.error();
    const std::vector<short>& samples = made->samples;
    EXPECT_EQ(made->sampleRate, 22050);
    // Fifteen syllables take seconds, not a blip.
    EXPECT_GT(samples.size(), 2u * 22050) << samples.size();
    const auto loudest = std::max_element(samples.begin(), samples.end(),
                                          [](short a, short b) { return std::abs(a) < std::abs(b); });
    // The size check above does not stop the test, so an empty result must be caught here before
    // loudest is dereferenced. The 1000 below is about 3% of a 16-bit sample's range and rules out
    // silence.
    ASSERT_NE(loudest, samples.end());
    EXPECT_GT(std::abs(*loudest), 1000);
}

TEST(Speech, ReadsTheSentenceInMandarinWithoutSwitchingToEnglish) {
    for (const char* text : {kSentence, "距离下班还有:23小时59分59秒", "距离下班还有:0小时0分0秒"}) {
        const auto read = espeak::phonemes(text);
        ASSERT_TRUE(read.ok()) << read.error();
        const std::string& transcription = *read;
        EXPECT_FALSE(transcription.empty());
        // eSpeak marks a change of voice language inside its phoneme text, so "(en)" would mean
        // that part of the sentence was read with English rules.
        EXPECT_EQ(transcription.find("(en)"), std::string::npos) << transcription;
    }
}

TEST(Speech, WithoutAnAudioDeviceFailsAtOnceAndQuietly) {
    if (hasAudioDevice()) GTEST_SKIP() << "this machine can play sound";
    platform::posix::PosixSpeech speech;
    ::testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    const bool first = speech.speak(kSentence).ok();
    const bool second = speech.speak(kSentence).ok();  // the engine is kept and fails the same way
    const auto took = std::chrono::steady_clock::now() - start;
    // Ends the capture begun above, after both attempts, so complaints from either one are
    // included.
    const std::string complaints = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_EQ(complaints, "");
    EXPECT_LT(took, std::chrono::seconds(20));  // a guard against hanging, not a speed check

    // A failed playback leaves nothing behind for the next synthesis.
    const auto after = espeak::synthesize(kSentence);
    ASSERT_TRUE(after.ok()) << after.error();
    const auto alone = espeak::synthesize(kSentence);
    ASSERT_TRUE(alone.ok()) << alone.error();
    // Audio left queued by the two failed attempts would make the first synthesis longer than the
    // second. The margin is 2205 samples, a tenth of a second at 22050 a second, far less than a
    // leftover sentence would add.
    EXPECT_LT(after->samples.size(), alone->samples.size() + 22050 / 10);
}

class ProgressBarDrawing : public ::testing::Test {
protected:
    // Declared before bar, which is built from it: members are constructed in this order and
    // destroyed in reverse, so the console outlives the bar.
    testing::FakeConsole console;
    platform::ConsoleProgressBar bar{console};

    void run(int steps) {
        bar.begin(120);
        // The cap keeps the number of steps within the total given to begin().
        for (int i = 0; i < std::min(steps, 120); ++i) bar.advance();
        bar.close();
    }
};

TEST_F(ProgressBarDrawing, OffATerminalDrawsOneFinalLine) {
    // The same bar object is run three times, so begin() has to start again from zero: a count
    // carried over would end the second run above 21. The 0 case shows that a bar with no step
    // still leaves its line.
    for (int years : {0, 21, 120}) {
        console.output.clear();
        run(years);
        const std::string& out = console.output;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_EQ(out.find('\r'), std::string::npos) << out;
        const std::string ending = "| " + std::to_string(years) + "/120\n";
        // Must stop the test when the text is too short: the subtraction below would wrap around
        // and substr would throw.
        ASSERT_GE(out.size(), ending.size());
        EXPECT_EQ(out.substr(out.size() - ending.size()), ending) << out;
    }
}

TEST_F(ProgressBarDrawing, OnATerminalRedrawsInPlaceAndEndsOnItsFinalState) {
    console.terminal = true;
    run(21);
    const std::string& out = console.output;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\r'), 22);  // the empty bar and 21 steps
    // Cuts out the last redraw, so the ending is checked on the final state and not on an earlier
    // one.
    const std::string last = out.substr(out.rfind('\r'));
    const std::string ending = "| 21/120\n";
    ASSERT_GE(last.size(), ending.size());
    EXPECT_EQ(last.substr(last.size() - ending.size()), ending) << last;
}

}  // namespace
}  // namespace tarvo
