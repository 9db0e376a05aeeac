#include "platform/posix/speech_posix.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <memory>

#include "platform/posix/native.h"
#include "platform/posix/program.h"

namespace tarvo::platform::posix {

namespace espeak {

namespace {

/// Sends standard error to /dev/null while it lives: the audio back-ends print their
/// complaints about a missing sound card straight to fd 2, over the screen.
class StderrSilenced {
public:
    StderrSilenced() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        if (saved_ < 0) return;
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0 || dup2(null, STDERR_FILENO) < 0) {
            if (null >= 0) close(null);
            close(saved_);
            saved_ = -1;
            return;
        }
        close(null);
    }
    ~StderrSilenced() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    StderrSilenced(const StderrSilenced&) = delete;
    StderrSilenced& operator=(const StderrSilenced&) = delete;

private:
    int saved_ = -1;
};

/// espeak_ng_Initialize starts a worker thread of the library's whatever the output mode, and
/// aborts the whole program (an assert) when the thread cannot be made, as under a tight limit on
/// address space. With synchronous output that thread only ever waits, so while it is made the
/// process's default thread stack is a small one, and a thread like it is tried first.
class LibraryThreadRoom {
public:
    LibraryThreadRoom() {
#ifdef __GLIBC__
        if (pthread_getattr_default_np(&saved_) != 0) return;
        pthread_attr_t small;
        if (pthread_attr_init(&small) != 0) {
            pthread_attr_destroy(&saved_);
            return;
        }
        if (pthread_attr_setstacksize(&small, kStack) == 0 && pthread_setattr_default_np(&small) == 0) changed_ = true;
        pthread_attr_destroy(&small);
        if (!changed_) pthread_attr_destroy(&saved_);
#endif
    }
    ~LibraryThreadRoom() {
#ifdef __GLIBC__
        if (!changed_) return;
        pthread_setattr_default_np(&saved_);
        pthread_attr_destroy(&saved_);
#endif
    }
    LibraryThreadRoom(const LibraryThreadRoom&) = delete;
    LibraryThreadRoom& operator=(const LibraryThreadRoom&) = delete;

    /// Whether a thread with the default attributes, as the library makes its own, can be made now.
    static bool threadCanStart() {
        pthread_t thread;
        if (pthread_create(&thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr) != 0) return false;
        pthread_join(thread, nullptr);
        return true;
    }

private:
    static constexpr std::size_t kStack = 256 * 1024;
#ifdef __GLIBC__
    pthread_attr_t saved_{};
    bool changed_ = false;
#endif
};

// Where the synthesis callback puts samples; null while playing on the device.
std::vector<short>* sink = nullptr;

int collect(short* wav, int count, espeak_EVENT*) {
    if (sink && wav && count > 0) sink->insert(sink->end(), wav, wav + count);
    return 0;  // go on synthesising
}

enum class Output { None, Device, Memory };

/// The library, loaded on first use: it drags in the whole audio stack, which would
/// otherwise be loaded (and cost start-up time) on every run, spoken or not.
struct Library {
    bool loaded = false;
    bool lackedMemory = false;  // the loader ran out of memory or address space
    decltype(&::espeak_Initialize) Initialize = nullptr;
    decltype(&::espeak_SetSynthCallback) SetSynthCallback = nullptr;
    decltype(&::espeak_SetVoiceByName) SetVoiceByName = nullptr;
    decltype(&::espeak_Terminate) Terminate = nullptr;
    decltype(&::espeak_ng_InitializeOutput) InitializeOutput = nullptr;
    decltype(&::espeak_Synth) Synth = nullptr;
    decltype(&::espeak_Synchronize) Synchronize = nullptr;
    decltype(&::espeak_TextToPhonemes) TextToPhonemes = nullptr;

    Library() {
        auto lib = SharedLibrary::open("libespeak-ng.so.1");
        if (!lib) {
            lackedMemory = loaderLackedMemory(lib.error());
            return;
        }
        loaded = load(*lib, Initialize, "espeak_Initialize") && load(*lib, SetSynthCallback, "espeak_SetSynthCallback") &&
                 load(*lib, SetVoiceByName, "espeak_SetVoiceByName") && load(*lib, Terminate, "espeak_Terminate") &&
                 load(*lib, InitializeOutput, "espeak_ng_InitializeOutput") && load(*lib, Synth, "espeak_Synth") &&
                 load(*lib, Synchronize, "espeak_Synchronize") && load(*lib, TextToPhonemes, "espeak_TextToPhonemes");
        // Never unloaded: the engine may still run its exit-time clean-up. Without all of its
        // functions it is closed again as the handle goes.
        if (loaded) lib->stayLoaded();
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    template <typename F>
    static bool load(const SharedLibrary& lib, F& f, const char* name) {
        auto found = lib.function<F>(name);
        if (found) f = *found;
        return found.ok();
    }
};

class Engine {
public:
    Engine() { start(); }
    ~Engine() {
        if (!initialised_) return;
        StderrSilenced quiet;
        lib_->Terminate();
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// Ready to speak; an engine that lacked memory to start is started again first.
    Result<void> ready() {
        if (!ready_ && retry_) start();
        if (!ready_) return failure(error_);
        return {};
    }
    int sampleRate() const { return sampleRate_; }

    Result<void> useOutput(Output wanted) {
        if (output_ == wanted) return {};
        const auto mode = wanted == Output::Device
                              ? static_cast<espeak_ng_OUTPUT_MODE>(ENOUTPUT_MODE_SYNCHRONOUS | ENOUTPUT_MODE_SPEAK_AUDIO)
                              : ENOUTPUT_MODE_SYNCHRONOUS;
        if (lib_->InitializeOutput(mode, 0, nullptr) != ENS_OK) {
            output_ = Output::None;
            return failure("语音输出无法设置");
        }
        output_ = wanted;
        return {};
    }

    /// Synthesises into the current output; `into` receives the samples in memory mode.
    Result<void> synth(std::string_view text, std::vector<short>* into) {
        const std::string terminated(text);
        sink = into;
        const espeak_ERROR queued = lib_->Synth(terminated.c_str(), terminated.size() + 1, 0, POS_CHARACTER, 0,
                                                 espeakCHARS_UTF8, nullptr, nullptr);
        const espeak_ERROR finished = queued == EE_OK ? lib_->Synchronize() : queued;
        sink = nullptr;
        if (queued != EE_OK || finished != EE_OK) return failure("语音合成失败");
        return {};
    }

    /// A synthesis that fails on the device leaves the rest of its text queued inside
    /// the engine, which would come out before the next text; synthesise it away.
    void discardLeftovers() {
        if (!useOutput(Output::Memory)) return;
        std::vector<short> ignored;
        [[maybe_unused]] const auto discarded = synth(" ", &ignored);
    }

    const char* textToPhonemes(const void** next) { return lib_->TextToPhonemes(next, espeakCHARS_UTF8, 0); }

private:
    /// Up to the library's initialisation, which may be done only once a process: what failed
    /// before it for lack of memory is tried again at the next use.
    void start() {
        retry_ = false;
        StderrSilenced quiet;
        if (!lib_ || !lib_->loaded) lib_ = std::make_unique<Library>();
        if (!lib_->loaded) {
            retry_ = lib_->lackedMemory;
            error_ = lib_->lackedMemory ? "内存不足，无法加载语音引擎 libespeak-ng" : "找不到语音引擎 libespeak-ng";
            return;
        }
        // Synchronous: espeak_Synth returns when the text is done, on this thread.
        // DONT_EXIT: missing voice data must be an error here, not the end of the program.
        {
            const LibraryThreadRoom room;
            if (!LibraryThreadRoom::threadCanStart()) {
                retry_ = true;
                error_ = "内存不足，语音引擎无法启动";
                return;
            }
            sampleRate_ = lib_->Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        }
        if (sampleRate_ <= 0) {
            error_ = "语音引擎无法初始化";
            return;
        }
        initialised_ = true;
        output_ = Output::Memory;
        lib_->SetSynthCallback(collect);
        const std::string voice(kVoice);
        if (lib_->SetVoiceByName(voice.c_str()) != EE_OK) {
            error_ = "找不到普通话语音 " + voice;
            return;
        }
        ready_ = true;
    }

    std::unique_ptr<Library> lib_;
    bool retry_ = false;
    bool initialised_ = false;
    bool ready_ = false;
    int sampleRate_ = 0;
    Output output_ = Output::None;
    std::string error_;
};

Engine& engine() {
    static Engine e;
    return e;
}

}  // namespace

Result<void> speakAloud(std::string_view text) {
    auto& e = engine();
    if (auto ready = e.ready(); !ready) return ready;
    StderrSilenced quiet;
    if (auto output = e.useOutput(Output::Device); !output) return output;
    if (e.synth(text, nullptr)) return {};
    e.discardLeftovers();
    return failure("没有可用的音频设备");
}

Result<Samples> synthesize(std::string_view text) {
    auto& e = engine();
    if (auto ready = e.ready(); !ready) return failure(ready.error());
    StderrSilenced quiet;
    if (auto output = e.useOutput(Output::Memory); !output) return failure(output.error());
    Samples made;
    if (auto done = e.synth(text, &made.samples); !done) return failure(done.error());
    made.sampleRate = e.sampleRate();
    return made;
}

Result<std::string> phonemes(std::string_view text) {
    auto& e = engine();
    if (auto ready = e.ready(); !ready) return failure(ready.error());
    StderrSilenced quiet;
    const std::string terminated(text);
    const void* next = terminated.c_str();
    std::string transcription;
    // Each call handles one clause and moves `next` on; it becomes null at the end.
    while (next) {
        const char* clause = e.textToPhonemes(&next);
        if (!clause) break;
        transcription.append(clause);
    }
    return transcription;
}

}  // namespace espeak

Result<void> PosixSpeech::speak(std::string_view text) { return espeak::speakAloud(text); }

}  // namespace tarvo::platform::posix
