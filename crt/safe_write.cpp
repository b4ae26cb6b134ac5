// safe_write.cpp: whole-or-nothing file writes through a temporary file in the
// same folder, put in place by one rename once it is complete.
#include "safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <cwchar>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

// The failure a test asked for: the file whose path ends with `name`.
std::string fail_name;
long fail_bytes = -1;
std::string fail_place_name;  // "" when no rename is to fail

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), std::string::npos, end) == 0;
}

bool is_sep(char c) {
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

// The folder part of `path` with its separator ("dir/"), or "" for a bare name.
std::string folder_part(const std::string& path) {
    for (size_t i = path.size(); i-- > 0;)
        if (is_sep(path[i])) return path.substr(0, i + 1);
    return std::string();
}

// A name no other writer is using at the same moment: the process, a counter
// and the clock, mixed. Never the simulation's own generator, whose draws
// must not move.
std::string unique_suffix() {
    static uint64_t counter = 0;
#ifdef _WIN32
    uint64_t x = uint64_t(_getpid());
#else
    uint64_t x = uint64_t(getpid());
#endif
    x = x * 0x9E3779B97F4A7C15ull + ++counter;
    x ^= uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    // splitmix64's finaliser spreads every input bit over the name.
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    const char* digits = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s;
    for (int i = 0; i < 8; ++i, x /= 36) s += digits[x % 36];
    return s;
}

#ifdef _WIN32
using StatBuf = struct _stat64;
int stat_of(const char* path, StatBuf* st) { return _stat64(path, st); }
bool is_regular(const StatBuf& st) { return (st.st_mode & _S_IFMT) == _S_IFREG; }
bool is_folder(const StatBuf& st) { return (st.st_mode & _S_IFMT) == _S_IFDIR; }
// Opening a folder as a file fails with "permission denied" on Windows.
constexpr int FOLDER_ERRNO = EACCES;

int create_exclusive(const std::string& path) {
    return _open(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_TEXT | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}
FILE* stream_of(int fd) { return _fdopen(fd, "w"); }
int sync_file(FILE* stream) { return _commit(_fileno(stream)); }
int cut_to(FILE* stream, long bytes) { return _chsize(_fileno(stream), bytes); }
int writable(const char* path) { return _access(path, 2); }

std::wstring wide(const std::string& text) {
    // The narrow paths are in the code page the runtime's fopen reads them in.
    const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring w(size_t(n > 0 ? n : 1), L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, w.data(), n);
    w.resize(std::wcslen(w.c_str()));
    return w;
}

int errno_of(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        default:
            return EIO;
    }
}

int replace_file(const std::string& from, const std::string& to) {
    if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    errno = errno_of(GetLastError());
    return -1;
}

// A second name for the file `from`, on the same volume.
int hard_link(const std::string& from, const std::string& to) {
    if (CreateHardLinkW(wide(to).c_str(), wide(from).c_str(), nullptr)) return 0;
    errno = errno_of(GetLastError());
    return -1;
}

// Windows links are left to the platform: the path is replaced as named.
bool resolve_links(const std::string& path, std::string& target) {
    target = path;
    return true;
}
#else
using StatBuf = struct stat;
int stat_of(const char* path, StatBuf* st) { return stat(path, st); }
bool is_regular(const StatBuf& st) { return S_ISREG(st.st_mode); }
bool is_folder(const StatBuf& st) { return S_ISDIR(st.st_mode); }
constexpr int FOLDER_ERRNO = EISDIR;

// 0666 less the umask, as fopen creates a file.
int create_exclusive(const std::string& path) {
    return open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
}
FILE* stream_of(int fd) { return fdopen(fd, "w"); }
int sync_file(FILE* stream) { return fsync(fileno(stream)); }
int cut_to(FILE* stream, long bytes) { return ftruncate(fileno(stream), off_t(bytes)); }
int writable(const char* path) { return access(path, W_OK); }

int replace_file(const std::string& from, const std::string& to) {
    if (rename(from.c_str(), to.c_str()) != 0) return -1;
    // The rename itself reaches the disk with its folder.
    std::string folder = folder_part(to);
    if (folder.empty()) folder = ".";
    const int dir = open(folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return 0;
}

int hard_link(const std::string& from, const std::string& to) { return link(from.c_str(), to.c_str()); }

// Follows symbolic links from `path` to the file they end at (which need not
// exist yet: a dangling link is written through, as fopen would).
bool resolve_links(const std::string& path, std::string& target) {
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char link[4096];
        const ssize_t n = readlink(target.c_str(), link, sizeof link);
        if (n < 0) return false;
        if (size_t(n) == sizeof link) {
            errno = ENAMETOOLONG;
            return false;
        }
        const std::string to(link, size_t(n));
        target = to[0] == '/' ? to : folder_part(target) + to;
    }
    errno = ELOOP;
    return false;
}
#endif

void close_and_remove(SafeFile* f) {
    if (f->stream) std::fclose(f->stream);
    f->stream = nullptr;
    if (!f->temp.empty()) std::remove(f->temp.c_str());
    f->temp.clear();
}

}  // namespace

int safe_open(SafeFile* f, const char* path) {
    *f = SafeFile();
    if (path == nullptr) {
        errno = EINVAL;
        return -1;
    }
    if (path[0] == '\0') {
        errno = ENOENT;
        return -1;
    }
    if (!resolve_links(path, f->target)) return -1;

    StatBuf st;
    if (stat_of(f->target.c_str(), &st) == 0) {
        if (is_folder(st)) {
            errno = FOLDER_ERRNO;
            return -1;
        }
        if (!is_regular(st)) {
            // A device or a pipe holds nothing to keep: write to it directly.
            f->stream = std::fopen(f->target.c_str(), "w");
            return f->stream ? 0 : -1;
        }
        // A file the user may not write stays refused, as opening it would be,
        // even where the folder would let it be replaced.
        if (writable(f->target.c_str()) != 0) return -1;
        f->had_target = true;
        f->mode = unsigned(st.st_mode) & 07777u;
#ifndef _WIN32
        f->owner = st.st_uid;
        f->group = st.st_gid;
#endif
    } else if (is_sep(f->target.back())) {
        // "name/" can only be a folder (which Windows does not stat with
        // its separator): a folder in the way, or none at all.
        const int why = errno;
        std::string folder = f->target;
        while (folder.size() > 1 && is_sep(folder.back())) folder.pop_back();
        errno = stat_of(folder.c_str(), &st) == 0 && is_folder(st) ? FOLDER_ERRNO : why;
        return -1;
    }

    // A short fixed-length name, so that a long file name still leaves room.
    const std::string folder = folder_part(f->target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temp = folder + ".kv-" + unique_suffix() + ".tmp";
        const int fd = create_exclusive(temp);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        f->temp = temp;
        f->stream = stream_of(fd);
        if (f->stream == nullptr) {
            const int why = errno;
#ifdef _WIN32
            _close(fd);
#else
            close(fd);
#endif
            std::remove(temp.c_str());
            f->temp.clear();
            errno = why;
            return -1;
        }
        return 0;
    }
    errno = EEXIST;
    return -1;
}

int safe_finish(SafeFile* f) {
    if (f->stream == nullptr) {
        errno = EBADF;
        safe_discard(f);
        return -1;
    }
    bool failed = std::ferror(f->stream) != 0;
    if (!failed && std::fflush(f->stream) != 0) failed = true;
    int why = failed ? (errno != 0 ? errno : EIO) : 0;

    if (!failed && fail_bytes >= 0 && !f->temp.empty() && f->target.size() >= fail_name.size() &&
        f->target.compare(f->target.size() - fail_name.size(), std::string::npos, fail_name) == 0) {
        const long limit = fail_bytes, written = std::ftell(f->stream);
        fail_bytes = -1;
        if (written > limit) {
            cut_to(f->stream, limit);  // what a full disk leaves behind
            failed = true;
            why = ENOSPC;
        }
    }
    if (!failed && !f->temp.empty()) {
#ifndef _WIN32
        // The new file takes over the owner and permissions of the one it
        // replaces (the owner only where the system allows it).
        if (f->had_target) {
            // Only the superuser may give a file away: anyone else's new file
            // keeps its own owner, and that is no failure.
            const int owned = fchown(fileno(f->stream), uid_t(f->owner), gid_t(f->group));
            (void)owned;
            if (fchmod(fileno(f->stream), mode_t(f->mode)) != 0) {
                failed = true;
                why = errno;
            }
        }
#endif
        if (!failed && sync_file(f->stream) != 0) {
            failed = true;
            why = errno;
        }
    }
    const int closed = std::fclose(f->stream);
    f->stream = nullptr;
    if (!failed && closed != 0) {
        failed = true;
        why = errno != 0 ? errno : EIO;
    }
    if (failed) {
        safe_discard(f);
        errno = why;
        return -1;
    }
    return 0;
}

int safe_place(SafeFile* f) {
    if (f->temp.empty()) return 0;  // written in place
    if (!fail_place_name.empty() && ends_with(f->target, fail_place_name)) {
        fail_place_name.clear();
        errno = EACCES;
        safe_discard(f);
        return -1;
    }
    if (replace_file(f->temp, f->target) != 0) {
        safe_discard(f);
        return -1;
    }
    f->temp.clear();
    return 0;
}

int safe_commit(SafeFile* f) {
    if (safe_finish(f) != 0) return -1;
    return safe_place(f);
}

int safe_place_both(SafeFile* first, SafeFile* second) {
    // Nothing to put back when the first is written in place or the second
    // has nothing left to fail.
    if (first->temp.empty() || second->temp.empty()) {
        if (safe_place(first) != 0) {
            safe_discard(second);
            return 1;
        }
        return safe_place(second) != 0 ? 2 : 0;
    }
    // The earlier first file under a second name, to put back should the
    // second step fail.
    std::string kept;
    if (first->had_target) {
        for (int attempt = 0; attempt < 100 && kept.empty(); ++attempt) {
            const std::string name = folder_part(first->target) + ".kv-" + unique_suffix() + ".old";
            if (hard_link(first->target, name) == 0)
                kept = name;
            else if (errno != EEXIST)
                break;  // no hard links here: the pair goes in as two steps
        }
    }
    auto drop_kept = [&] {
        if (!kept.empty()) {
            const int why = errno;
            std::remove(kept.c_str());
            errno = why;
        }
    };
    if (safe_place(first) != 0) {
        drop_kept();
        safe_discard(second);
        return 1;
    }
    if (safe_place(second) != 0) {
        const int why = errno;
        if (!kept.empty()) {
            if (replace_file(kept, first->target) == 0) kept.clear();
        } else if (!first->had_target) {
            std::remove(first->target.c_str());
        }
        drop_kept();
        errno = why;
        return 2;
    }
    drop_kept();
    return 0;
}

bool safe_final_path(const char* path, std::string* target) { return resolve_links(path, *target); }

void safe_discard(SafeFile* f) {
    const int why = errno;
    close_and_remove(f);
    errno = why;
}

void safe_write_fail_after(const char* name, long bytes) {
    fail_name = name ? name : "";
    fail_bytes = name ? bytes : -1;
}

void safe_write_fail_place(const char* name) { fail_place_name = name ? name : ""; }
