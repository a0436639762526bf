// SPDX-License-Identifier: GPL-3.0-or-later
// The tree operations of the store and how it saves.

#include "IniStore.h"

#include "StorageErrors.h"
#include "TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace velloquin {
namespace {

using test::readFile;
using test::TemporaryFolder;
using test::writeFile;

std::vector<std::string> childNames(const TIniEntry& key) {
    std::vector<std::string> names;
    for (const auto& child : key.Children()) {
        names.push_back(child->Name());
    }
    return names;
}

TEST(IniStoreTest, EmptyTreeSavesOnlyTheWarningLine) {
    const TemporaryFolder folder;
    TIniStore store;
    store.Path = (folder / "Velloquin.ini").string();
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(readFile(folder / "Velloquin.ini"), ";Automatically generated file. DO NOT MODIFY!!!\r\n");
    EXPECT_FALSE(store.Modified());
}

TEST(IniStoreTest, SaveWithoutPathWritesNothing) {
    TIniStore store;
    EXPECT_FALSE(store.Save());
}

TEST(IniStoreTest, OpenKeyWalksRelativeAndAbsolutePaths) {
    TIniStore store;
    EXPECT_FALSE(store.OpenKey("A\\B", false));
    EXPECT_EQ(store.CurrentPath(), "\\");
    EXPECT_TRUE(store.OpenKey("A\\B\\", true));
    EXPECT_EQ(store.CurrentPath(), "\\A\\B");
    EXPECT_TRUE(store.Modified());
    EXPECT_TRUE(store.OpenKey("C", true));
    EXPECT_EQ(store.CurrentPath(), "\\A\\B\\C");
    EXPECT_TRUE(store.OpenKey("\\a", false)); // names ignore ASCII case
    EXPECT_EQ(store.CurrentPath(), "\\A");
    EXPECT_TRUE(store.OpenKey("\\", false));
    EXPECT_EQ(store.CurrentPath(), "\\");
}

TEST(IniStoreTest, OpenKeyStopsAtAnEmptyNameAfterCreatingTheKeysBefore) {
    TIniStore store;
    EXPECT_FALSE(store.OpenKey("\\X\\\\Y", true));
    EXPECT_EQ(store.CurrentPath(), "\\X");
    EXPECT_EQ(childNames(store.Root()), std::vector<std::string>{"X"});
    EXPECT_TRUE(store.Root().Children()[0]->Children().empty());
}

TEST(IniStoreTest, OpenKeyTurnsAValueIntoAKeyOnlyWhenCreating) {
    TIniStore store;
    ASSERT_TRUE(store.WriteStringList("\\", "V", {"kept"}));
    EXPECT_FALSE(store.OpenKey("\\V", false));
    EXPECT_TRUE(store.OpenKey("\\V", true));
    const TIniEntry* entry = store.GetValueEntry("\\", "V");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->IsKey());
    EXPECT_EQ(entry->Value(), TIniValue(std::vector<std::string>{"kept"}));
}

TEST(IniStoreTest, OperationsPutTheCurrentKeyBack) {
    TIniStore store;
    ASSERT_TRUE(store.OpenKey("\\Here", true));
    std::vector<std::string> names;
    EXPECT_TRUE(store.WriteStringList("\\There\\Deep", "List", {"a"}));
    EXPECT_TRUE(store.ListSubKeys("\\There", names));
    EXPECT_NE(store.GetValueEntry("\\There\\Deep", "list"), nullptr);
    EXPECT_EQ(store.CurrentPath(), "\\Here");
    EXPECT_EQ(names, std::vector<std::string>{"Deep"});
}

TEST(IniStoreTest, StringListsReadBackAsCopies) {
    TIniStore store;
    std::vector<std::string> list{"untouched"};
    EXPECT_FALSE(store.ReadStringList("\\K", "Value", list));
    EXPECT_EQ(list, std::vector<std::string>{"untouched"});

    ASSERT_TRUE(store.WriteStringList("\\K", "Value", {"one", "two"}));
    EXPECT_TRUE(store.ReadStringList("\\K", "VALUE", list));
    EXPECT_EQ(list, (std::vector<std::string>{"one", "two"}));
}

TEST(IniStoreTest, EmptyStringListIsGoneAfterReload) {
    const TemporaryFolder folder;
    TIniStore store;
    store.Path = (folder / "v.ini").string();
    ASSERT_TRUE(store.WriteStringList("\\K", "Value", {}));
    ASSERT_TRUE(store.Save());
    TIniStore reloaded;
    reloaded.Path = store.Path;
    ASSERT_TRUE(reloaded.Load());
    std::vector<std::string> list;
    EXPECT_FALSE(reloaded.ReadStringList("\\K", "Value", list));
}

TEST(IniStoreTest, WriteSavesAtOnceUnlessLazy) {
    const TemporaryFolder folder;
    TIniStore store;
    store.Path = (folder / "v.ini").string();
    ASSERT_TRUE(store.WriteStringList("\\K", "V", {"x"}));
    EXPECT_FALSE(std::filesystem::exists(folder / "v.ini"));
    store.LazyWrite = false;
    ASSERT_TRUE(store.WriteStringList("\\K", "V", {"y"}));
    EXPECT_EQ(readFile(folder / "v.ini"), ";Automatically generated file. DO NOT MODIFY!!!\r\n\r\n[K]\r\nV[0]=y\r\n");
}

TEST(IniStoreTest, DeleteEntryRemovesTheSubtreeAndMovesOffADeletedCurrentKey) {
    TIniStore store;
    ASSERT_TRUE(store.OpenKey("\\A\\B\\C", true));
    EXPECT_FALSE(store.DeleteEntry("\\A", "missing"));
    EXPECT_TRUE(store.DeleteEntry("\\A", "b"));
    EXPECT_EQ(store.CurrentPath(), "\\A");
    EXPECT_FALSE(store.OpenKey("\\A\\B", false));
    EXPECT_FALSE(store.DeleteEntry("\\", ""));
}

TEST(IniStoreTest, CreateValueEmptiesAnExistingEntryInPlace) {
    TIniStore store;
    ASSERT_TRUE(store.WriteStringList("\\K", "first", {"a"}));
    ASSERT_TRUE(store.WriteStringList("\\K", "second", {"b"}));
    TIniEntry* entry = store.CreateValue("\\K", "FIRST");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Kind(), TIniValueKind::None);
    EXPECT_EQ(childNames(*store.GetValueEntry("\\K", "")), (std::vector<std::string>{"first", "second"}));
}

TEST(IniStoreTest, FailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile) {
    const TemporaryFolder folder;
    TIniStore store;
    ASSERT_TRUE(store.WriteStringList("\\K", "V", {"new"}));

    store.Path = (folder / "missing" / "v.ini").string();
    EXPECT_THROW(store.Save(), EStorageError);

    // A folder in the file's place cannot be replaced by a file.
    std::filesystem::create_directory(folder / "v.ini");
    writeFile(folder / "v.ini" / "inside", "old");
    store.Path = (folder / "v.ini").string();
    EXPECT_THROW(store.Save(), EStorageError);
    EXPECT_EQ(readFile(folder / "v.ini" / "inside"), "old");
    EXPECT_EQ(folder.fileNames(), std::vector<std::string>{"v.ini"});
    EXPECT_TRUE(store.Modified());
}

TEST(IniStoreTest, SaveReplacesTheFileAndKeepsItsPermissions) {
    const TemporaryFolder folder;
    const auto path = folder / "v.ini";
    writeFile(path, "old");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    TIniStore store;
    store.Path = path.string();
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(readFile(path), ";Automatically generated file. DO NOT MODIFY!!!\r\n");
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(IniStoreTest, ParseLineKeepsQuotesAndStopsAtComments) {
    TIniStore store;
    struct Case {
        const char* line;
        const char* name;
        const char* value;
        bool separator;
    };
    for (const Case& c : {Case{"a=b", "a", "b", true}, Case{"a=b=c", "a", "b=c", true},
                          Case{"no separator", "no separator", "", false}, Case{"a=b;c", "a", "b", true},
                          Case{"\"x=y\";z", "\"x=y\"", "", false}, Case{"a=\"open;=", "a", "\"open;=", true}}) {
        const auto parsed = store.ParseLine(c.line);
        EXPECT_EQ(parsed.name, c.name) << c.line;
        EXPECT_EQ(parsed.value, c.value) << c.line;
        EXPECT_EQ(parsed.hasSeparator, c.separator) << c.line;
    }
}

TEST(IniStoreTest, SaveThroughALinkReplacesItsTarget) {
    const TemporaryFolder folder;
    writeFile(folder / "target.ini", "old");
    std::filesystem::create_symlink(folder / "target.ini", folder / "v.ini");
    TIniStore store;
    store.Path = (folder / "v.ini").string();
    ASSERT_TRUE(store.Save());
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "v.ini"));
    EXPECT_EQ(readFile(folder / "target.ini"), ";Automatically generated file. DO NOT MODIFY!!!\r\n");
}

} // namespace
} // namespace velloquin
