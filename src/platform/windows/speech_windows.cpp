#include <objbase.h>
#include <sapi.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "platform/windows/native.h"

namespace tarvo::platform::windows {

namespace {

// The SAPI classes and interfaces used, spelled here so no GUID library is needed.
constexpr GUID kClsidSpVoice = {0x96749377, 0x3391, 0x11d2, {0x9e, 0xe3, 0x00, 0xc0, 0x4f, 0x79, 0x73, 0x96}};
constexpr GUID kIidSpVoice = {0x6c44df74, 0x72b9, 0x4992, {0xa1, 0xec, 0xef, 0x99, 0x6e, 0x04, 0x22, 0xd4}};
constexpr GUID kClsidSpObjectTokenCategory = {
    0xa910187f, 0x0c7a, 0x45ac, {0x92, 0xcc, 0x59, 0xed, 0xaf, 0xb7, 0x7b, 0x53}};
constexpr GUID kIidSpObjectTokenCategory = {
    0x2d3d3845, 0x39af, 0x4850, {0xbb, 0xf9, 0x40, 0xb4, 0x97, 0x80, 0x01, 0x1d}};

constexpr unsigned long kLangChineseSimplified = 0x804;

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

/// One COM interface pointer, released when it goes.
template <class T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() {
        if (p_) p_->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    T** out() { return &p_; }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

/// A string SAPI allocated with CoTaskMemAlloc.
class CoString {
public:
    CoString() = default;
    ~CoString() { CoTaskMemFree(s_); }
    CoString(const CoString&) = delete;
    CoString& operator=(const CoString&) = delete;
    wchar_t** out() { return &s_; }
    std::wstring value() const { return s_ ? std::wstring(s_) : std::wstring(); }

private:
    wchar_t* s_ = nullptr;
};

/// Whether a Language attribute ("804", "409;9", ...) names the given language id.
bool listsLanguage(const std::wstring& attribute, unsigned long lcid) {
    std::wstringstream items(attribute);
    std::wstring item;
    while (std::getline(items, item, L';')) {
        const size_t first = item.find_first_not_of(L" \t");
        if (first == std::wstring::npos) continue;
        item = item.substr(first, item.find_last_not_of(L" \t") - first + 1);
        const bool hex = item.size() <= 8 && std::all_of(item.begin(), item.end(), [](wchar_t c) {
            return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
        });
        if (hex && std::stoul(item, nullptr, 16) == lcid) return true;
    }
    return false;
}

/// The installed voice tokens with their Language attributes (empty where a token has none).
/// Nothing is listed when SAPI or its voice category is missing.
void installedVoices(ComRef<IEnumSpObjectTokens>& tokens, std::vector<std::wstring>& languages) {
    ComRef<ISpObjectTokenCategory> category;
    if (FAILED(CoCreateInstance(kClsidSpObjectTokenCategory, nullptr, CLSCTX_ALL, kIidSpObjectTokenCategory,
                                reinterpret_cast<void**>(category.out()))))
        return;
    if (FAILED(category->SetId(SPCAT_VOICES, FALSE))) return;
    if (FAILED(category->EnumTokens(nullptr, nullptr, tokens.out())) || !tokens) return;
    ULONG count = 0;
    if (FAILED(tokens->GetCount(&count))) return;
    for (ULONG i = 0; i < count; ++i) {
        std::wstring language;
        ComRef<ISpObjectToken> token;
        ComRef<ISpDataKey> attributes;
        CoString value;
        if (SUCCEEDED(tokens->Item(i, token.out())) && token &&
            SUCCEEDED(token->OpenKey(L"Attributes", attributes.out())) && attributes &&
            SUCCEEDED(attributes->GetStringValue(L"Language", value.out())))
            language = value.value();
        languages.push_back(std::move(language));
    }
}

}  // namespace

std::optional<std::size_t> chooseMandarinVoice(const std::vector<std::wstring>& languages) {
    for (std::size_t i = 0; i < languages.size(); ++i)
        if (listsLanguage(languages[i], kLangChineseSimplified)) return i;
    return std::nullopt;
}

long sapiSpeak(const wchar_t* text) {
    ComApartment com;
    if (!com.usable()) return com.result();
    ComRef<ISpVoice> voice;
    HRESULT hr = CoCreateInstance(kClsidSpVoice, nullptr, CLSCTX_ALL, kIidSpVoice, reinterpret_cast<void**>(voice.out()));
    if (FAILED(hr)) return hr;
    // The default voice of a Windows set up in another language cannot read Chinese:
    // take a Mandarin voice when one is installed. If none is, or it cannot be set,
    // the default voice speaks.
    ComRef<IEnumSpObjectTokens> tokens;
    std::vector<std::wstring> languages;
    installedVoices(tokens, languages);
    if (const auto chosen = chooseMandarinVoice(languages)) {
        ComRef<ISpObjectToken> token;
        if (SUCCEEDED(tokens->Item(static_cast<ULONG>(*chosen), token.out())) && token) voice->SetVoice(token.get());
    }
    // Synchronous (no SPF_ASYNC): returns once the text has been spoken.
    // Plain text: angle brackets in it are read, not taken as SAPI markup.
    hr = voice->Speak(text, SPF_DEFAULT | SPF_IS_NOT_XML, nullptr);
    return hr;
}

Result<void> SapiSpeech::speak(std::string_view text) {
    const std::wstring wide = widen(text);
    const auto hr = static_cast<HRESULT>(speak_(wide.c_str()));
    if (SUCCEEDED(hr)) return {};
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
    return failure(std::string("语音朗读失败（错误代码 ") + code + "）");
}

}  // namespace tarvo::platform::windows
