// What the compiled parts of the Python module share: its exceptions, the section object,
// the Ctrl+C check of long runs without the GIL and the scratch folder of work files.
#pragma once

#include <pybind11/pybind11.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "analysis/observer.h"
#include "model/c_format.h"
#include "model/message.h"
#include "model/model.h"
#include "model/sdw_file.h"

namespace keltora::python {

namespace py = pybind11;

// The C++ side of the module's exceptions; each becomes the Python class of the same name.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct ReadError : Error {
    using Error::Error;
};
struct DataLossError : ReadError {
    DataLossError(const std::string& text, std::vector<FileWarning> w)
        : ReadError(text), warnings(std::move(w))
    {
    }
    std::vector<FileWarning> warnings;
};
struct WriteError : Error {
    using Error::Error;
};
struct CalculationError : Error {
    CalculationError(const std::string& text, MessageList m) : Error(text), messages(std::move(m))
    {
    }
    MessageList messages;
};

inline std::string joinMessages(const MessageList& messages)
{
    std::string text;
    for (const Message& m : messages) {
        if (!text.empty()) text += "\n";
        text += m.text;
    }
    return text;
}

inline std::string warningLine(const FileWarning& w)
{
    return w.line > 0 ? cformat("%d行目: ", w.line) + w.text : w.text;
}

// One section read from a file (or new): the model on the heap, so that the references the
// Python objects hold into it stay valid, and the warnings of its read.
struct Section {
    std::unique_ptr<SlopeModel> model = std::make_unique<SlopeModel>();
    std::vector<FileWarning> warnings;
    bool dataLoss = false; // read with values missing, the user accepted them
    std::filesystem::path path;

    Section() { resetModel(*model); }
};

// Asks Python about Ctrl+C at most every 50 ms while a run goes on without the GIL; a
// pending signal ends the run and is raised once it has returned.
class InterruptCheck {
  public:
    bool requested()
    {
        if (interrupted_) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ < std::chrono::milliseconds(50)) return false;
        last_ = now;
        py::gil_scoped_acquire gil;
        if (PyErr_CheckSignals() != 0) {
            error_ = std::make_unique<py::error_already_set>();
            interrupted_ = true;
        }
        return interrupted_;
    }
    // Raises the signal's exception (KeyboardInterrupt) when the run was interrupted.
    void raiseIfInterrupted()
    {
        if (error_) {
            error_->restore();
            error_.reset();
            throw py::error_already_set();
        }
    }
    InterruptCheck() = default;
    InterruptCheck(const InterruptCheck&) = delete;
    InterruptCheck& operator=(const InterruptCheck&) = delete;
    ~InterruptCheck()
    {
        if (error_) {
            py::gil_scoped_acquire gil;
            error_.reset();
        }
    }

  private:
    bool interrupted_ = false;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
    std::unique_ptr<py::error_already_set> error_;
};

// The check as a calculation's observer.
class InterruptObserver final : public CalculationObserver {
  public:
    bool abortRequested() override { return check.requested(); }
    InterruptCheck check;
};

// A private temporary folder for the work files of a run that was given no work folder;
// removed with everything in it when the run is over.
struct ScratchFolder {
    std::filesystem::path path;
    ScratchFolder()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "keltora-py-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw Error("一時フォルダを作成できませんでした。");
        path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
};

// The scratch folder of this thread, made once and reused by its runs (the work files of a
// run without a work folder are never read; making and removing a folder per run would cost
// more than the module's call itself). Removed when the thread ends.
inline const std::filesystem::path& threadScratchFolder()
{
    thread_local ScratchFolder folder;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder.path, ec)) // removed behind our back
        std::filesystem::create_directories(folder.path, ec);
    return folder.path;
}

// The comparison methods and the probabilistic analysis on a section (keltora_studies.cpp).
void bindStudies(py::module_& m, py::class_<Section>& section);

} // namespace keltora::python
