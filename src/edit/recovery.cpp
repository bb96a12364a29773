// Recovery copies in the user's state folder.
#include "edit/recovery.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>

#include "model/c_format.h"
#include "model/safe_file.h"
#include "model/sdw_file.h"

namespace keltora {

namespace fs = std::filesystem;

namespace {

// Both file names and the scan in leftBehind use this prefix. Files under any other prefix are not
// found.
constexpr const char* kPrefix = "recovery-";

// The note: "KELTORA recovery" then the original path on line 2 and its name on line 3
// (UTF-8: the note is ours, never the user's format).
std::string noteText(const fs::path& original)
{
    return "KELTORA recovery\n" + original.string() + "\n" + original.stem().string() + "\n";
}

} // namespace

RecoveryStore::RecoveryStore(fs::path folder, long pid) : folder_(std::move(folder)), pid_(pid) {}

fs::path RecoveryStore::sectionPath() const
{
    // For example, process id 4321 gives "recovery-4321.SDW" in the folder.
    return folder_ / (kPrefix + std::to_string(pid_) + ".SDW");
}

fs::path RecoveryStore::notePath() const
{
    return folder_ / (kPrefix + std::to_string(pid_) + ".txt");
}

std::optional<Message> RecoveryStore::write(const SlopeModel& model, const fs::path& original)
{
    std::error_code ec;
    // A folder that already exists is not an error.
    fs::create_directories(folder_, ec);
    if (ec)
        return Message{cformat("復元用の控え(%s)を作れませんでした。%s", folder_.string().c_str(),
                               ec.message().c_str()),
                       "メッセージ"};
    // The note first: a section without its note would be restored under no name.
    if (auto err = writeFileAtomically(notePath(), noteText(original)))
        return Message{cformat("復元用の控えを書き込めませんでした。%s", err->c_str()), "メッセージ"};
    if (auto err = writeFileAtomically(sectionPath(), formatDataFile(model, "recovery")))
        return Message{cformat("復元用の控えを書き込めませんでした。%s", err->c_str()), "メッセージ"};
    return std::nullopt;
}

void RecoveryStore::remove()
{
    std::error_code ec;
    // Errors are ignored, so removing missing files does nothing.
    fs::remove(sectionPath(), ec);
    fs::remove(notePath(), ec);
}

bool RecoveryStore::hasCopy() const
{
    std::error_code ec;
    // Only the section file counts as a copy. A note on its own is not one.
    return fs::is_regular_file(sectionPath(), ec);
}

std::vector<RecoveryCopy> RecoveryStore::leftBehind(const std::function<bool(long)>& alive) const
{
    std::vector<RecoveryCopy> found;
    std::error_code ec;
    // An unreadable or missing folder ends the scan early, either with an empty result or with the
    // copies found so far.
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(kPrefix, 0) != 0 || it->path().extension() != ".SDW") continue;
        // The text between the prefix and ".SDW" must be 1 to 18 digits. Names such as
        // "recovery-.SDW" or "recovery-x1.SDW" are skipped.
        const std::string digits = it->path().stem().string().substr(std::char_traits<char>::length(kPrefix));
        if (digits.empty() || digits.size() > 18 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        RecoveryCopy c;
        c.pid = std::stol(digits);
        // A copy is skipped when it belongs to this run or when alive reports its process as
        // running. With an empty alive, every other process id counts as gone.
        if (c.pid == pid_ || (alive && alive(c.pid))) continue;
        c.section = it->path();
        c.note = folder_ / (kPrefix + digits + ".txt");
        std::string why;
        // The note is read with a cap of 1 << 16 bytes. If the note is missing or lacks the
        // marker, originalPath and dataName stay empty, but the copy is still returned.
        if (auto text = readWholeFile(c.note, &why, 1u << 16)) {
            std::vector<std::string> lines;
            forEachLine(*text, [&lines](std::string_view l) { lines.emplace_back(l); });
            if (lines.size() >= 3 && lines[0] == "KELTORA recovery") {
                c.originalPath = lines[1];
                c.dataName = lines[2];
            }
        }
        found.push_back(std::move(c));
    }
    // Copies are sorted by ascending process id.
    std::sort(found.begin(), found.end(),
              [](const RecoveryCopy& a, const RecoveryCopy& b) { return a.pid < b.pid; });
    return found;
}

int restoreRecovery(const RecoveryCopy& copy, SlopeModel& model, MessageList* warnings)
{
    // The read goes into a heap copy of the model, and model is assigned only after success, so a
    // failed read leaves it unchanged.
    auto read = std::make_unique<SlopeModel>(model);
    const ReadResult r = readDataFile(*read, copy.section);
    if (r.status != 0) return r.status;
    read->dataName = copy.dataName;
    // modified is set to 1 because the copy was never saved. calcState is reset to 0.
    read->modified = 1;
    read->calcState = 0;
    model = *read;
    if (warnings)
        for (const Message& m : r.warnings)
            warnings->push_back(m);
    return 0;
}

void discardRecovery(const RecoveryCopy& copy)
{
    std::error_code ec;
    fs::remove(copy.section, ec);
    fs::remove(copy.note, ec);
}

bool processAlive(long pid)
{
    // In POSIX kill, 0 and negative ids address process groups, so they are refused first. Signal
    // 0 only tests whether the process exists.
    if (pid <= 0) return false;
    // EPERM: it runs, under another user.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace keltora
