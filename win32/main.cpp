// main.cpp: the entry of Kestrovanda for Windows. `kestrovanda.exe PLAN.ini`
// opens the plan as Open does.
#include "app.h"
// After windows.h, which app.h brings.
#include <shellapi.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const std::wstring plan = argv && argc > 1 ? argv[1] : L"";
    if (argv) LocalFree(argv);
    return app_run(instance, show, plan);
}
