// safe_write.h: whole-or-nothing file writes. The new content goes to a
// temporary file beside the one it replaces and is put in its place only once
// it is complete, flushed to the disk and closed; on any failure the earlier
// file stays byte for byte as it was and the temporary file is removed.
#pragma once

#include <cstdio>
#include <string>

// One file being written. The writer writes to `stream`; the rest belongs to
// these functions.
struct SafeFile {
    FILE* stream = nullptr;                   // open between safe_open and safe_finish
    std::string target;                       // the file that is replaced: a symbolic link's target, never the link
    std::string temp;                         // the new file beside it; "" while writing in place
    bool had_target = false;                  // a file stood at `target` when the writing began
    unsigned mode = 0;                        // its permission bits, which the new file takes over
    unsigned long long owner = 0, group = 0;  // and its owner (POSIX)
};

// Starts writing `path` as a text file (line ends in the platform's own form).
// A path reached through symbolic links is replaced at its final target, so
// the links stay. A path that names something other than a plain file (a
// device such as /dev/null, a pipe) is written in place: there is no earlier
// content to keep. Returns 0, or -1 with errno set as opening the file for
// writing would set it (no such folder, permission denied, a folder in the
// way, no path: EINVAL); nothing is then created.
int safe_open(SafeFile* f, const char* path);

// Completes the new file: checks that every write succeeded, flushes it to
// the disk and closes it, keeping the permissions of the file it replaces.
// Returns 0, or -1 with errno set (a full disk, a file-size limit, ...); on -1
// the new file is removed and the earlier file is untouched.
int safe_finish(SafeFile* f);

// Puts the completed file in place of the earlier one, in one step (a rename;
// on Windows MoveFileEx with replace-existing and write-through). Returns 0,
// or -1 with errno set; on -1 the new file is removed and the earlier file is
// untouched.
int safe_place(SafeFile* f);

// safe_finish, then safe_place.
int safe_commit(SafeFile* f);

// Puts two completed files in place together: `first`, then `second`. When
// the second cannot be put in place, the first's earlier file is put back
// (or, where there was none, the new first file is removed), so that both
// earlier files stay as they were. Returns 0; 1 when the first could not be
// put in place, 2 when the second could not, with errno set by that step;
// both new files are then removed. The earlier first file is
// kept meanwhile under a second name in its folder (a hard link); where the
// file system has no hard links it cannot be kept, and a failure of the
// second step then leaves the new first file in place.
int safe_place_both(SafeFile* first, SafeFile* second);

// The file `path` ends at once its symbolic links are followed (which need
// not exist yet), as safe_open would write it. False with errno set when the
// links cannot be followed (a loop, say). Windows paths are taken as named.
bool safe_final_path(const char* path, std::string* target);

// Drops the new file: closes and removes it, leaving the earlier file as it
// was. Keeps errno, so that the caller can still report the first failure.
// Safe to call on a file already finished, placed or never opened.
void safe_discard(SafeFile* f);

// Tests: the next file whose path ends with `name` fails in safe_finish as a
// full disk would (ENOSPC) when more than `bytes` bytes were written to it.
// The failure fires once. A null `name` clears it.
void safe_write_fail_after(const char* name, long bytes);

// Tests: the next safe_place whose target ends with `name` is refused as a
// rename into a folder that became unwritable would be (EACCES). The failure
// fires once. A null `name` clears it.
void safe_write_fail_place(const char* name);
