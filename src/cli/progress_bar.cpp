// The progress bar on stderr.
#include "cli/progress_bar.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

#include "model/c_format.h"

namespace keltora::cli {

ProgressBar::ProgressBar(bool quiet) : quiet_(quiet), terminal_(::isatty(2) != 0) {}

void ProgressBar::start(std::string label, std::string unit, long long total)
{
    endLine();
    label_ = std::move(label);
    unit_ = std::move(unit);
    total_ = total;
    start_ = Clock::now();
    lastDraw_ = start_ - std::chrono::seconds(1);
    open_ = true;
}

void ProgressBar::update(long long done, long long total)
{
    total_ = total;
    const auto now = Clock::now();
    if (done == total || now - lastDraw_ >= std::chrono::milliseconds(100)) {
        lastDraw_ = now;
        if (terminal_ || done == total) draw(done);
    }
}

void ProgressBar::draw(long long done)
{
    if (quiet_) return;
    constexpr int kWidth = 30;
    const int filled = total_ > 0 ? static_cast<int>(done * kWidth / total_) : kWidth;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kWidth - filled), '.');
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    const std::string text = cformat("%s [%s] %lld/%lld%s %6.2f s", label_.c_str(), bar.c_str(),
                                     done, total_, unit_.c_str(), seconds);
    if (terminal_) {
        std::fprintf(stderr, "\r%s", text.c_str());
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
        open_ = false;
    }
    std::fflush(stderr);
}

void ProgressBar::endLine()
{
    if (open_ && terminal_ && !quiet_) std::fputc('\n', stderr);
    open_ = false;
}

} // namespace keltora::cli
