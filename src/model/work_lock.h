// The work folder lock: a run that writes the files of a calculation (dumps, report data,
// plot files) into a folder holds an advisory lock on a file there for its whole duration,
// so that two runs never mix their files. The kernel releases it when the process ends.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace keltora {

// The lock file in the work folder (hidden; it stays between runs).
inline constexpr const char* kWorkLockFileName = ".keltora.lock";

class WorkFolderLock {
  public:
    WorkFolderLock() = default;
    ~WorkFolderLock();
    WorkFolderLock(WorkFolderLock&& other) noexcept;
    WorkFolderLock& operator=(WorkFolderLock&& other) noexcept;
    WorkFolderLock(const WorkFolderLock&) = delete;
    WorkFolderLock& operator=(const WorkFolderLock&) = delete;

    bool held() const { return fd_ >= 0; }
    void release();

  private:
    friend struct WorkFolderLocking;
    int fd_ = -1;
};

struct WorkLockRequest {
    std::filesystem::path folder;
    std::string holder; // who takes it, written into the lock file ("keltora calc")
    bool wait = true;   // false: give up at once when another run holds the folder
    // Called once, before waiting, with the holder's description from the lock file.
    std::function<void(const std::string& heldBy)> onWait;
    // Asked about every 100 ms while waiting; true gives up.
    std::function<bool()> stop;
};

struct WorkLockResult {
    WorkFolderLock lock; // held on success
    bool busy = false;   // another run holds the folder (and we did not wait, or stopped)
    std::string heldBy;  // its description, when busy
    std::string error;   // the lock file could not be created or locked (UTF-8)
};

// Takes the lock of the folder (which must exist).
WorkLockResult lockWorkFolder(const WorkLockRequest& request);

} // namespace keltora
