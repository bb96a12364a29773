// Recovery copies of an unsaved section: written into the user's state folder (never
// beside the user's file) while the document has unsaved changes, removed on a normal
// close or save; the copies a crashed or killed run left behind are offered at the next
// start. One pair of files per running program (by process id): the section
// ("recovery-<pid>.SDW", the specified format) and a note of where it came from.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/message.h"
#include "model/model.h"

namespace keltora {

// A copy found in the state folder.
struct RecoveryCopy {
    long pid = 0;
    std::filesystem::path section; // recovery-<pid>.SDW
    std::filesystem::path note;    // recovery-<pid>.txt
    std::string originalPath;      // the file the section was read from (empty: untitled)
    std::string dataName;          // its name without extension
};

class RecoveryStore {
  public:
    RecoveryStore(std::filesystem::path folder, long pid);

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path sectionPath() const;
    std::filesystem::path notePath() const;

    // Writes this run's copy of `model` (the folder is made when missing). `original` is
    // the user's file, recorded so that the restored section keeps its name. The model is
    // not changed; its flags and name are not part of the copy. A message when it could
    // not be written (the user's work is unaffected).
    std::optional<Message> write(const SlopeModel& model, const std::filesystem::path& original);
    // Removes this run's copy (nothing when there is none).
    void remove();
    bool hasCopy() const;

    // The copies of runs that are no longer running (`alive` answers for a process id;
    // this run's own copy never counts), oldest process first.
    std::vector<RecoveryCopy> leftBehind(const std::function<bool(long)>& alive) const;

  private:
    std::filesystem::path folder_;
    long pid_;
};

// Reads a copy into `model`: the section, with the original's name and modified = 1 (it
// was unsaved). Status as readDataFile; on failure the model is unchanged.
int restoreRecovery(const RecoveryCopy& copy, SlopeModel& model, MessageList* warnings = nullptr);

// Removes a copy's files.
void discardRecovery(const RecoveryCopy& copy);

// True while a process with this id runs (POSIX kill with signal 0).
bool processAlive(long pid);

} // namespace keltora
