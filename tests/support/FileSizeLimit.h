// A full disk for the tests: while a FileSizeLimit lives, the process (and the programs it starts) may
// write regular files of at most `bytes`; a write beyond fails with EFBIG instead of raising SIGXFSZ.
// Unlike a link to /dev/full it reaches files written under a temporary name and renamed, and it never
// lets a renaming writer replace a device.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace quorin::testing {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

} // namespace quorin::testing
