// text.cpp: conversions between the layer's texts and the Windows calls'.
#include "text.h"

namespace {

// Conversions go through the system twice: a first call without a buffer asks for the length, a
// second fills a string of exactly that size. Lengths are passed explicitly, so no terminator is
// counted. Empty input returns early because the system calls reject a zero length, and a failed
// conversion gives an empty string.
std::wstring to_wide(UINT code_page, const std::string& text) {
    if (text.empty()) return std::wstring();
    const int n = MultiByteToWideChar(code_page, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(code_page, 0, text.data(), int(text.size()), out.data(), n);
    return out;
}

}  // namespace

std::wstring wide(const std::string& text) { return to_wide(CP_UTF8, text); }

std::wstring wide_acp(const std::string& text) { return to_wide(CP_ACP, text); }

std::string utf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::string acp(const std::wstring& text, bool* exact) {
    if (exact) *exact = true;
    if (text.empty()) return std::string();
    BOOL defaulted = FALSE;
    // WC_NO_BEST_FIT_CHARS stops lookalike substitutions: a character the code page lacks becomes
    // the default one and sets `defaulted`, which turns `exact` false.
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), int(text.size()), nullptr, 0, nullptr,
                                      &defaulted);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), int(text.size()), out.data(), n, nullptr,
                            &defaulted);
    if (exact) *exact = !defaulted;
    return out;
}

std::wstring window_text(HWND hwnd) {
    const int n = GetWindowTextLengthW(hwnd);
    // The extra place is for the terminator; the later cut to `got` matters because the length
    // reported first may exceed the text.
    std::wstring text(size_t(n > 0 ? n : 0) + 1, L'\0');
    const int got = GetWindowTextW(hwnd, text.data(), int(text.size()));
    text.resize(size_t(got > 0 ? got : 0));
    return text;
}
