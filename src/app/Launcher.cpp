// bin/telvane-server: the program the desktop, the login item, the user unit and a shell all
// start. It loads nothing itself: the station's service and command line go to telvane-station
// (QtCore and QtDBus only), the windows process the tray starts (`--windows`) to
// telvane-windows, everything else to the application's library, which brings the desktop's Qt
// with it. A `status` from a script so never waits for some seventy
// libraries it has no use for. Since the application runs in this same process, its own path is
// still this program's: the resource folder, the login item's command and the single instance
// are found from here, as before.
#include "station/StationVerbs.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <initializer_list>
#include <unistd.h>

namespace {

// The verbs and the option that telvane-station answers.
bool isStationCommand(const char* argument)
{
    return std::strcmp(argument, "--service") == 0 || telvane::isStationVerb(argument);
}

// `name` in the folder of this program's own files, <prefix>/lib/<architecture>/telvane-server.
bool modulePath(const char* name, char (&path)[PATH_MAX])
{
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        std::perror("telvane-server: cannot find its own program");
        return false;
    }
    self[length] = '\0';
    *std::strrchr(self, '/') = '\0';
    const int written =
        std::snprintf(path, sizeof path, "%s/../" TELVANE_INSTALL_MODULEDIR "/%s", self, name);
    if (written < 0 || written >= int(sizeof path)) {
        std::fputs("telvane-server: its installation path is too long\n", stderr);
        return false;
    }
    return true;
}

// Becomes the program `name` beside the application's library, with the same arguments.
int runProgram(const char* name, char* argv[])
{
    char program[PATH_MAX];
    if (!modulePath(name, program))
        return 1;
    ::execv(program, argv);
    std::fprintf(stderr, "telvane-server: cannot run %s: %s\n", program, std::strerror(errno));
    return 1;
}

int runApplication(int argc, char* argv[])
{
    char library[PATH_MAX];
    if (!modulePath("libtelvane-app.so", library))
        return 1;
    // The library itself is bound at once (it is linked with -z now, as the executable was);
    // RTLD_NOW would also bind every call of every Qt library it brings, which a program
    // started directly never did, and make the tray's start slower.
    void* handle = ::dlopen(library, RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "telvane-server: cannot load the application: %s\n", ::dlerror());
        return 1;
    }
    using Main = int (*)(int, char**);
    auto* run = reinterpret_cast<Main>(::dlsym(handle, "telvane_app_main"));
    if (!run) {
        std::fprintf(stderr, "telvane-server: %s is not the application's library\n", library);
        return 1;
    }
    // Never unloaded: the application's static objects end with the process.
    return run(argc, argv);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && isStationCommand(argv[1]))
        return runProgram("telvane-station", argv);
    if (argc > 1 && std::strcmp(argv[1], "--windows") == 0)
        return runProgram("telvane-windows", argv);
    return runApplication(argc, argv);
}
