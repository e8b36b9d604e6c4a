#pragma once

#include <cstring>

namespace telvane {

// The command line's verbs, which telvane-station answers: one list for the launcher, which
// hands them over before anything of Qt is loaded, and for the station program that parses them.
inline constexpr const char* kStationVerbs[] = {"status", "start",      "stop", "restart",
                                                "log",    "set-folder", "set",  "move-secrets"};

inline bool isStationVerb(const char* argument)
{
    for (const char* verb : kStationVerbs) {
        if (std::strcmp(argument, verb) == 0)
            return true;
    }
    return false;
}

} // namespace telvane
