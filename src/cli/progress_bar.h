// The progress bar of the long-running commands on stderr: redrawn in place on a terminal
// (at most ten times a second), one line per stage otherwise.
#pragma once

#include <chrono>
#include <string>

namespace keltora::cli {

class ProgressBar {
  public:
    explicit ProgressBar(bool quiet);

    // A new stage of `total` items: "LABEL [#####.....] DONE/TOTALUNIT  SECONDS s".
    void start(std::string label, std::string unit, long long total);
    // done of total items are finished; drawn when due, and always at the end.
    void update(long long done, long long total);
    // Draws now, due or not.
    void draw(long long done);
    // Ends the line of a bar drawn in place.
    void endLine();

  private:
    using Clock = std::chrono::steady_clock;

    bool quiet_;
    bool terminal_;
    bool open_ = false;
    std::string label_, unit_;
    long long total_ = 0;
    Clock::time_point start_{}, lastDraw_{};
};

} // namespace keltora::cli
