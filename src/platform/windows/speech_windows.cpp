#include <objbase.h>
#include <sapi.h>
#include <windows.h>

#include "platform/windows/native.h"
#include "platform/windows/wide.h"

namespace tarvo::platform::windows {

namespace {

// SpVoice and ISpVoice, spelled here so no GUID library is needed.
constexpr GUID kClsidSpVoice = {0x96749377, 0x3391, 0x11d2, {0x9e, 0xe3, 0x00, 0xc0, 0x4f, 0x79, 0x73, 0x96}};
constexpr GUID kIidSpVoice = {0x6c44df74, 0x72b9, 0x4992, {0xa1, 0xec, 0xef, 0x99, 0x6e, 0x04, 0x22, 0xd4}};

/// COM for the current thread, undone only if this call did it.
class ComApartment {
public:
    ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComApartment() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    /// Usable also when COM was already set up differently on this thread.
    bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }
    HRESULT result() const { return result_; }

private:
    HRESULT result_;
};

class Voice {
public:
    Voice() = default;
    ~Voice() {
        if (voice_) voice_->Release();
    }
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;
    ISpVoice** out() { return &voice_; }
    ISpVoice* operator->() const { return voice_; }

private:
    ISpVoice* voice_ = nullptr;
};

}  // namespace

long sapiSpeak(const wchar_t* text) {
    ComApartment com;
    if (!com.usable()) return com.result();
    Voice voice;
    HRESULT hr = CoCreateInstance(kClsidSpVoice, nullptr, CLSCTX_ALL, kIidSpVoice, reinterpret_cast<void**>(voice.out()));
    if (FAILED(hr)) return hr;
    // Synchronous (no SPF_ASYNC): returns once the text has been spoken.
    // Plain text: angle brackets in it are read, not taken as SAPI markup.
    hr = voice->Speak(text, SPF_DEFAULT | SPF_IS_NOT_XML, nullptr);
    return hr;
}

bool SapiSpeech::speak(std::string_view text) {
    const std::wstring wide = widen(text);
    return SUCCEEDED(static_cast<HRESULT>(speak_(wide.c_str())));
}

}  // namespace tarvo::platform::windows
