// SPDX-License-Identifier: GPL-3.0-or-later
// Replacing a file: the destination changes whole at commit() or not at all,
// and nothing else is ever left in its folder.

#include "ReplacementFile.h"

#include "FileWriting.h"
#include "TestSupport.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace velloquin;
using test::readFile;
using test::TemporaryFolder;
using test::writeFile;

namespace {

namespace fs = std::filesystem;

// Writes through the replacement's descriptor, then commits; a failed ASSERT returns from this
// helper only, before commit.
void replace(const fs::path& path, std::string_view content) {
    ReplacementFile file(path.string());
    ASSERT_TRUE(writeAll(file.fd(), content.data(), content.size()));
    file.commit();
}

// The process's umask for the length of a test.
class UmaskScope {
public:
    // umask returns the mask it replaces, which the destructor puts back; copying is deleted so it
    // is restored only once.
    explicit UmaskScope(mode_t mask) : m_saved(::umask(mask)) {}
    ~UmaskScope() { ::umask(m_saved); }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    mode_t m_saved;
};

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    // Keeps the permission bits along with setuid, setgid and sticky, dropping the file type.
    return info.st_mode & 07777;
}

TEST(ReplacementFile, NewFileGetsTheUmaskAndExistingFileKeepsItsMode) {
    const TemporaryFolder folder;
    const UmaskScope umask(027);
    replace(folder / "new", "fresh");
    EXPECT_EQ(readFile(folder / "new"), "fresh");
    // With mask 027 a new file must get 0640, that is 0666 with the 027 bits cleared.
    EXPECT_EQ(modeOf(folder / "new"), 0640u);

    writeFile(folder / "old", "old content that is longer");
    // 0604 gives others read access, which mask 027 would remove, so keeping it shows that an
    // existing file's mode is copied and not derived from the umask.
    ASSERT_EQ(::chmod((folder / "old").c_str(), 0604), 0);
    // The new content is shorter than the old, so the check also shows that nothing of the old is
    // left after it.
    replace(folder / "old", "new");
    EXPECT_EQ(readFile(folder / "old"), "new");
    EXPECT_EQ(modeOf(folder / "old"), 0604u);
    // Only the two destinations exist: no temporary file stays in the folder.
    EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"new", "old"}));
}

TEST(ReplacementFile, ALinkKeepsPointingAtItsReplacedTarget) {
    const TemporaryFolder folder;
    fs::create_directory(folder / "real");
    writeFile(folder / "real" / "target", "old");
    fs::create_symlink(folder / "real" / "target", folder / "link");
    // Replacing through the link must change the target's content and leave the link itself a
    // link.
    replace(folder / "link", "new");
    EXPECT_TRUE(fs::is_symlink(folder / "link"));
    EXPECT_EQ(readFile(folder / "real" / "target"), "new");
    EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"link", "real"}));
}

TEST(ReplacementFile, ALinkToAFileNotYetThereGetsItsTargetWritten) {
    const TemporaryFolder folder;
    fs::create_directory(folder / "real");
    // Relative targets, and a link to a link, as people make them.
    fs::create_symlink("real/target", folder / "link");
    fs::create_symlink("link", folder / "link to link");
    // Written through a chain of two links, the file is created at the end of the chain and both
    // links stay links.
    replace(folder / "link to link", "new");
    EXPECT_TRUE(fs::is_symlink(folder / "link"));
    EXPECT_TRUE(fs::is_symlink(folder / "link to link"));
    EXPECT_EQ(readFile(folder / "real" / "target"), "new");
    EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"link", "link to link", "real"}));
}

TEST(ReplacementFile, WithoutCommitNothingChangesAndNothingIsLeft) {
    const TemporaryFolder folder;
    writeFile(folder / "kept", "as it was");
    for (const char* name : {"kept", "never created"}) {
        // Each replacement is destroyed without commit, once over an existing file and once over a
        // missing one.
        ReplacementFile file((folder / name).string());
        ASSERT_TRUE(writeAll(file.fd(), "abandoned", 9));
    }
    EXPECT_EQ(readFile(folder / "kept"), "as it was");
    // The existing file is unchanged, the missing one was not made, and no temporary file is left.
    EXPECT_EQ(folder.fileNames(), std::vector<std::string>{"kept"});
}

TEST(ReplacementFile, DestinationsThatCannotBeCreated) {
    const TemporaryFolder folder;
    fs::create_directory(folder / "a folder");
    struct Case {
        fs::path path;
        int error;
    };
    // A file in a missing folder gives ENOENT, a folder EISDIR, and /dev/null EINVAL.
    for (const Case& c : {Case{folder / "missing folder" / "file", ENOENT}, Case{folder / "a folder", EISDIR},
                          Case{"/dev/null", EINVAL}}) {
        try {
            ReplacementFile file(c.path.string());
            ADD_FAILURE() << c.path << " was accepted";
        } catch (const ReplacementFile::Error& error) {
            // Each refusal must come from the constructor, reported as the Create step with the
            // errno of that case.
            EXPECT_EQ(error.step(), ReplacementFile::Step::Create) << c.path;
            EXPECT_EQ(error.code(), c.error) << c.path;
        }
    }
    // No failed attempt may leave anything beside the folder made for the test.
    EXPECT_EQ(folder.fileNames(), std::vector<std::string>{"a folder"});
}

} // namespace
