// The files around a document: a file changed, touched or deleted behind the document is
// noticed before a save, and the temporaries of a killed save are cleaned up by the next
// successful one (never a live one, never a file of another name).
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "model/document.h"
#include "model/safe_file.h"
#include "output/report_layout.h"
#include "test_support.h"

using namespace keltora;
namespace fs = std::filesystem;

TEST(FilesOnDisk, AFileChangedBehindTheDocumentIsNoticed)
{
    test::TempDir dir;
    fs::copy_file(test::examplesDir() / "embankment.SDW", dir / "e.SDW");
    Document doc(dir.path());
    ASSERT_EQ(doc.open(dir / "e.SDW").status, 0);
    EXPECT_FALSE(doc.changedOnDisk());
    // Another program writes the file.
    test::writeBytes(dir / "e.SDW", test::readBytes(dir / "e.SDW") + "\r\n");
    EXPECT_TRUE(doc.changedOnDisk());
    // Our own save takes the file as it now is.
    doc.model().modified = 1;
    ASSERT_TRUE(doc.save().ok);
    EXPECT_FALSE(doc.changedOnDisk());
    // Touched only: its time changed, its bytes did not.
    fs::last_write_time(dir / "e.SDW",
                        fs::last_write_time(dir / "e.SDW") + std::chrono::seconds(5));
    EXPECT_TRUE(doc.changedOnDisk());
    ASSERT_TRUE(doc.saveAs(dir / "e.SDW").ok);
    fs::remove(dir / "e.SDW");
    EXPECT_TRUE(doc.changedOnDisk());
    doc.reset();
    EXPECT_FALSE(doc.changedOnDisk()) << "an untitled document has no file";
}

TEST(FilesOnDisk, TheNextSaveRemovesTheTemporariesOfAKilledSave)
{
    test::TempDir dir;
    const fs::path file = dir / "s.SDW";
    test::writeBytes(file, "old");
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(10);
    for (const char* name : {".s.SDW.Ab12Cd", ".s.SDW.zzzzzz", ".s.SDW.fresh1", ".s.SDW.toolong1",
                             ".t.SDW.Ab12Cd", "s.SDW.Ab12Cd"}) {
        test::writeBytes(dir / name, "x");
        if (std::string(name) != ".s.SDW.fresh1") fs::last_write_time(dir / name, old);
    }
    ASSERT_FALSE(writeFileAtomically(file, "new").has_value());
    EXPECT_EQ(test::readBytes(file), "new");
    EXPECT_FALSE(fs::exists(dir / ".s.SDW.Ab12Cd"));
    EXPECT_FALSE(fs::exists(dir / ".s.SDW.zzzzzz"));
    EXPECT_TRUE(fs::exists(dir / ".s.SDW.fresh1")) << "a save still running may own it";
    EXPECT_TRUE(fs::exists(dir / ".s.SDW.toolong1"));
    EXPECT_TRUE(fs::exists(dir / ".t.SDW.Ab12Cd")) << "another file's";
    EXPECT_TRUE(fs::exists(dir / "s.SDW.Ab12Cd")) << "not hidden: not ours";
}

// A form that cannot be found is named with the folders searched, so that nothing is
// rendered with "［様式 … がありません］" in place of its pages.
TEST(FilesOnDisk, MissingFormsAreNamedWithTheFoldersSearched)
{
    test::TempDir dir;
    FormLibrary forms({dir.path(), dir / "forms"});
    EXPECT_TRUE(forms.missingMessage().empty());
    EXPECT_EQ(forms.find("SB_NONE.PFM"), nullptr);
    const std::string m = forms.missingMessage();
    EXPECT_NE(m.find("SB_NONE.PFM"), std::string::npos);
    EXPECT_NE(m.find((dir / "forms").string()), std::string::npos);
}
