// A stand-in plugin that writes KORVAN.log's last line as it is unloaded,
// after its last frame: two builds of it that differ only in that line must
// compare as different.
#include "platform/host.h"

#include <cstdio>

namespace {

void append_log(const char* mode, const char* text) {
    if (std::FILE* file = std::fopen("KORVAN.log", mode)) {
        std::fputs(text, file);
        std::fclose(file);
    }
}

void opening_script() {
    append_log("wb", "opening\r\n");
    for (;;) {
        scriptWait(0);
    }
}

// Its destructor runs as the host unloads the library.
struct ClosingLine {
    ~ClosingLine() { append_log("ab", VARNEL_CLOSING_LINE "\r\n"); }
} closing_line;

} // namespace

extern "C" BOOL VARNEL_API DllMain(HINSTANCE module, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) {
        scriptRegister(module, opening_script);
    }
    return 1;
}
