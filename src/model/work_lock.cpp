// The work folder lock with flock(2) on a file in the folder: released by the kernel when
// the process dies, so a crashed run never leaves the folder locked.
#include "model/work_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "model/c_format.h"

namespace keltora {

struct WorkFolderLocking {
    static void adopt(WorkFolderLock& lock, int fd) { lock.fd_ = fd; }
};

WorkFolderLock::~WorkFolderLock()
{
    release();
}

WorkFolderLock::WorkFolderLock(WorkFolderLock&& other) noexcept : fd_(other.fd_)
{
    other.fd_ = -1;
}

WorkFolderLock& WorkFolderLock::operator=(WorkFolderLock&& other) noexcept
{
    if (this != &other) {
        release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void WorkFolderLock::release()
{
    if (fd_ < 0) return;
    // The holder's description goes with the lock, so that a stale text never names a
    // run that has ended.
    [[maybe_unused]] const int truncated = ::ftruncate(fd_, 0);
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

namespace {

std::string readHolder(int fd)
{
    char buf[512];
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) return "別の実行";
    std::string s(buf, static_cast<std::size_t>(n));
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

void writeHolder(int fd, const std::string& holder)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char host[256] = "?";
    ::gethostname(host, sizeof host - 1);
    const std::string text =
        cformat("%s (pid %d, %s, %04d-%02d-%02d %02d:%02d:%02d から)\n", holder.c_str(),
                static_cast<int>(::getpid()), host, local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    if (::ftruncate(fd, 0) != 0) return;
    if (::pwrite(fd, text.data(), text.size(), 0) < 0) return;
}

} // namespace

WorkLockResult lockWorkFolder(const WorkLockRequest& request)
{
    WorkLockResult r;
    const std::filesystem::path file = request.folder / kWorkLockFileName;
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        r.error = cformat("%s を作成できません: %s", file.string().c_str(), std::strerror(errno));
        return r;
    }
    auto tryLock = [fd] {
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            return errno == EWOULDBLOCK ? 0 : -1;
        }
        return 1;
    };
    int got = tryLock();
    if (got == 0) {
        r.heldBy = readHolder(fd);
        if (!request.wait) {
            r.busy = true;
            ::close(fd);
            return r;
        }
        if (request.onWait) request.onWait(r.heldBy);
        // Polled rather than blocking, so that the caller can give up (Ctrl+C, a button).
        while ((got = tryLock()) == 0) {
            if (request.stop && request.stop()) {
                r.busy = true;
                ::close(fd);
                return r;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    if (got < 0) {
        r.error = cformat("%s をロックできません: %s", file.string().c_str(), std::strerror(errno));
        ::close(fd);
        return r;
    }
    r.heldBy.clear();
    writeHolder(fd, request.holder);
    WorkFolderLocking::adopt(r.lock, fd);
    return r;
}

} // namespace keltora
