// The one open document: the section model, the document state around it (where it
// lives, where the program started) and the results of the last calculation.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "model/message.h"
#include "model/model.h"
#include "model/safe_file.h"
#include "model/sdw_file.h"
#include "model/section_settings.h"

namespace keltora {

struct CalculationResults; // defined by the analysis engine

class Document {
  public:
    // A new untitled document; start and data directory = startDirectory.
    explicit Document(std::filesystem::path startDirectory = std::filesystem::current_path());

    SlopeModel& model() { return *model_; }
    const SlopeModel& model() const { return *model_; }

    const std::filesystem::path& startDirectory() const { return startDirectory_; }
    const std::filesystem::path& dataDirectory() const { return dataDirectory_; }

    // The full path of the data file, empty for an untitled document. It keeps the
    // extension as the file was opened or saved ("case.sdw" saves to "case.sdw").
    std::filesystem::path dataPath() const;

    // New document: the model is reset and the results dropped.
    void reset();

    // Opens a data file: on success the data directory becomes its folder and the
    // results are dropped. On failure the document is unchanged.
    ReadResult open(const std::filesystem::path& path);

    // Saves under the current name (only when modified > 0) or under a new path.
    // A failed save leaves the document, its name and the file on disk unchanged.
    WriteResult save();
    WriteResult saveAs(const std::filesystem::path& path);

    // The data file on disk is no longer what this document last read or wrote: another
    // program changed, touched or deleted it. False for an untitled document.
    bool changedOnDisk() const;

    // The settings of our own beside the section (NAME.kel.json): read with the section,
    // written with it when they changed in this document (a file edited by hand beside an
    // open section is left alone), carried to the new name by save as. A settings file that
    // is refused (damaged) leaves the defaults here and the file untouched until the user
    // sets new settings; settingsError() says why.
    const SectionSettings& settings() const { return settings_; }
    void setSettings(SectionSettings settings);
    bool settingsChanged() const { return settingsChanged_; }
    const std::optional<Message>& settingsError() const { return settingsError_; }

    // Results of the last calculation; null when there are none.
    const std::shared_ptr<CalculationResults>& results() const { return results_; }
    void setResults(std::shared_ptr<CalculationResults> r) { results_ = std::move(r); }

  private:
    void readSettings(const std::filesystem::path& sectionPath);
    // Writes the settings beside the section when they are to be written; a failure is a
    // warning of the save (the section itself was written).
    void writeSettings(const std::filesystem::path& sectionPath, bool newName, WriteResult& w);

    std::unique_ptr<SlopeModel> model_;
    std::filesystem::path startDirectory_;
    std::filesystem::path dataDirectory_;
    std::string dataExtension_ = ".SDW"; // of the file opened or saved last
    std::shared_ptr<CalculationResults> results_;
    FileIdentity onDisk_; // the data file as last read or written
    SectionSettings settings_;
    bool settingsChanged_ = false; // set in this document since it was read or written
    std::optional<Message> settingsError_;
};

} // namespace keltora
