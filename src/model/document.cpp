// Document state around the section model: open, save, save as, new.
#include "model/document.h"

namespace keltora {

namespace fs = std::filesystem;

Document::Document(fs::path startDirectory)
    : model_(std::make_unique<SlopeModel>()), startDirectory_(std::move(startDirectory)),
      dataDirectory_(startDirectory_)
{
    resetModel(*model_);
}

fs::path Document::dataPath() const
{
    if (model_->dataName.empty()) return {};
    return dataDirectory_ / (model_->dataName + dataExtension_);
}

void Document::reset()
{
    resetModel(*model_);
    results_.reset();
    dataExtension_ = ".SDW";
    onDisk_ = {};
    settings_ = {};
    settingsChanged_ = false;
    settingsError_.reset();
}

void Document::setSettings(SectionSettings settings)
{
    settings_ = std::move(settings);
    settingsChanged_ = true;
}

void Document::readSettings(const fs::path& sectionPath)
{
    SettingsReadResult read = readSectionSettings(sectionSettingsPath(sectionPath));
    settings_ = std::move(read.settings);
    settingsChanged_ = false;
    settingsError_ = std::move(read.error);
}

void Document::writeSettings(const fs::path& sectionPath, bool newName, WriteResult& w)
{
    const bool hasContent = settings_.probability.present || !settings_.otherKeys.empty();
    // Under a new name the settings go with the section; a refused file is never replaced
    // by the defaults that stand in for it.
    if (!(settingsChanged_ || (newName && hasContent && !settingsError_))) return;
    if (!hasContent && !settingsChanged_) return;
    if (auto error = writeSectionSettings(sectionSettingsPath(sectionPath), settings_)) {
        w.warnings.push_back({"断面は保存しましたが、" + error->text, "メッセージ"});
        return;
    }
    settingsChanged_ = false;
    settingsError_.reset();
}

bool Document::changedOnDisk() const
{
    if (model_->dataName.empty()) return false;
    return identifyFile(dataPath()) != onDisk_;
}

ReadResult Document::open(const fs::path& path)
{
    ReadResult r = readDataFile(*model_, path);
    if (r.status == 0) {
        dataDirectory_ = path.has_parent_path() ? path.parent_path() : fs::path(".");
        dataExtension_ = path.extension().string();
        results_.reset();
        onDisk_ = identifyFile(path);
        readSettings(path);
    }
    return r;
}

WriteResult Document::save()
{
    if (model_->modified <= 0) return {};
    if (model_->dataName.empty())
        return {false, Message{"データファイル名が決まっていません。名前を付けて保存してください。",
                               "error"}};
    WriteResult w = writeDataFile(*model_, dataPath());
    if (w.ok) {
        onDisk_ = identifyFile(dataPath());
        writeSettings(dataPath(), false, w);
    }
    return w;
}

WriteResult Document::saveAs(const fs::path& path)
{
    const fs::path before = dataPath();
    WriteResult w = writeDataFile(*model_, path);
    if (w.ok) {
        dataDirectory_ = path.has_parent_path() ? path.parent_path() : fs::path(".");
        dataExtension_ = path.extension().string();
        onDisk_ = identifyFile(dataPath());
        writeSettings(dataPath(), sectionSettingsPath(before) != sectionSettingsPath(dataPath()), w);
    }
    return w;
}

} // namespace keltora
