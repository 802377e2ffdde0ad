/*
 * Detects the umockdev preload library in this process, builds an LD_PRELOAD value with it
 * appended, and re-executes the running program through /proc/self/exe with that value.
 */
#include "usbsim/Preload.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

namespace quorin::usbsim {

bool preloaded() {
    // RTLD_NOLOAD only reports whether the library is already loaded; it loads nothing.
    void* library = dlopen(preloadLibrary, RTLD_NOW | RTLD_NOLOAD);
    if (library)
        dlclose(library);
    return library != nullptr;
}

std::string preloadWith(const char* current) {
    const std::string before = current ? current : "";
    return before.empty() ? preloadLibrary : before + ":" + preloadLibrary;
}

void restartPreloaded(char** argv) {
    setenv("LD_PRELOAD", preloadWith(std::getenv("LD_PRELOAD")).c_str(), 1);
    execv("/proc/self/exe", argv);
}

} // namespace quorin::usbsim
