// text.h: the layer's UTF-8 texts as the wide texts of the Windows calls, and
// back; and the narrow paths of the core, which are in the ANSI code page.
#pragma once

#include <windows.h>

#include <string>

std::wstring wide(const std::string& utf8);
std::string utf8(const std::wstring& text);
// A narrow text of the ANSI code page (a path as the core's file calls take
// it, a name as a plan holds it) as a wide one, and back. `exact` (when
// given) says whether every character had its own byte.
std::wstring wide_acp(const std::string& text);
std::string acp(const std::wstring& text, bool* exact = nullptr);

// A window's text.
std::wstring window_text(HWND hwnd);
