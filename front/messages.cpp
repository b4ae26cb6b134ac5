// messages.cpp: filling in the places of a message text.
#include "messages.h"

std::string fill_in(const char* text, const std::vector<std::string>& args) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '9' && size_t(p[1] - '1') < args.size()) {
            out += args[size_t(p[1] - '1')];
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}
