// SPDX-License-Identifier: GPL-3.0-or-later
// The recent-files list: adding, the menu it shows, and its place in the storage file.

#include "MRUList.h"

#include "IniStore.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velloquin {
namespace {

using test::readFile;
using test::TemporaryFolder;
using test::writeFile;

// Records what the list shows, as the window's Reopen menu would.
class RecordingMenu : public TMRUMenu {
public:
    void SetItems(const std::vector<TMRUMenuItem>& items) override {
        captions.clear();
        for (const auto& item : items) {
            captions.push_back(item.Caption);
        }
        ++rebuilds;
    }
    void SetEnabled(bool value) override { enabled = value; }

    std::vector<std::string> captions;
    bool enabled = true;
    int rebuilds = 0;
};

// The list as the main window sets it up: "MRU1" with one section "Files" of twelve.
class MRUListTest : public ::testing::Test {
protected:
    MRUListTest() {
        store.Path = (folder / "Velloquin.ini").string();
        store.LazyWrite = false;
        TMRUSection& section = list.Sections().Add();
        section.Name = "Files";
        section.Caption = "Files";
        section.Capacity = 12;
        list.Storage = &store;
        list.SetRecentMenu(&menu);
    }

    TMRUSection& files() { return list.Sections()[0]; }
    std::vector<std::string> texts() {
        std::vector<std::string> result;
        for (const auto& entry : files().Entries()) {
            result.push_back(entry->Text);
        }
        return result;
    }
    // Saves as the window does at close, and loads the file into a fresh list.
    std::vector<std::string> textsAfterRestart() {
        store.Save();
        list.SaveToStorage();
        TIniStore reloadedStore;
        reloadedStore.Path = store.Path;
        reloadedStore.Load();
        TMRUList reloaded("MRU1");
        TMRUSection& section = reloaded.Sections().Add();
        section.Name = "Files";
        section.Capacity = 12;
        reloaded.Storage = &reloadedStore;
        reloaded.LoadFromStorage();
        std::vector<std::string> result;
        for (const auto& entry : section.Entries()) {
            result.push_back(entry->Text);
        }
        return result;
    }

    TemporaryFolder folder;
    TIniStore store;
    TMRUList list{"MRU1"};
    RecordingMenu menu;
};

TEST_F(MRUListTest, SavedFileMatchesTheDocumentedLayout) {
    files().Add("C:\\Texts\\old letter.txt", 0);
    files().Add("C:\\Texts\\notes.txt", 0);
    store.Save();
    list.SaveToStorage();
    const std::string saved = readFile(folder / "Velloquin.ini");
    EXPECT_EQ(saved, ";Automatically generated file. DO NOT MODIFY!!!\r\n"
                     "\r\n"
                     "[MRU1]\r\n"
                     "\r\n"
                     "[MRU1\\Files]\r\n"
                     "Value[0]=C:\\Texts\\notes.txt\r\n"
                     "Value[1]=C:\\Texts\\old letter.txt\r\n");
    EXPECT_EQ(store.LazyWrite, false);

    // The page that describes the file shows the same lines.
    std::string lines = saved;
    std::erase(lines, '\r');
    EXPECT_THAT(readFile(VELLOQUIN_DOCS_DIR "/formats.md"), ::testing::HasSubstr("```\n" + lines + "```"));
}

TEST_F(MRUListTest, ThirteenthFilePushesOutTheOldest) {
    for (int i = 1; i <= 13; ++i) {
        files().Add("/f" + std::to_string(i), 0);
    }
    const auto listed = texts();
    ASSERT_EQ(listed.size(), 12U);
    EXPECT_EQ(listed.front(), "/f13");
    EXPECT_EQ(listed.back(), "/f2");
}

TEST_F(MRUListTest, DuplicateIgnoringCaseChangesNothing) {
    files().Add("/a/One.txt", 0);
    files().Add("/a/two.txt", 0);
    const int rebuilds = menu.rebuilds;
    TMRUEntry* entry = files().Add("/A/ONE.TXT", 7);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Text, "/a/One.txt");
    EXPECT_EQ(entry->Data, 7);
    EXPECT_EQ(texts(), (std::vector<std::string>{"/a/two.txt", "/a/One.txt"}));
    EXPECT_EQ(menu.rebuilds, rebuilds);
}

TEST_F(MRUListTest, MenuShowsAcceleratorsAndIsEnabledOnlyWithEntries) {
    EXPECT_FALSE(menu.enabled);
    EXPECT_TRUE(menu.captions.empty());
    files().Add("/first & last", 0);
    EXPECT_TRUE(menu.enabled);
    EXPECT_EQ(menu.captions, std::vector<std::string>{"&0 /first & last"});

    for (int i = 1; i < 12; ++i) {
        files().Add("/p" + std::to_string(i), 0);
    }
    ASSERT_EQ(menu.captions.size(), 12U);
    EXPECT_EQ(menu.captions[0], "&0 /p11");
    EXPECT_EQ(menu.captions[9], "&9 /p2");
    EXPECT_EQ(menu.captions[10], "&A /p1");
    EXPECT_EQ(menu.captions[11], "&B /first & last");
}

TEST(MRUListCaptions, AcceleratorsRunOutAfterZ) {
    TMRUList list("MRU1");
    TMRUSection& section = list.Sections().Add();
    section.Capacity = 40;
    for (int i = 0; i < 37; ++i) {
        section.Add("/p" + std::to_string(i), 0);
    }
    const auto items = list.MenuItems();
    EXPECT_EQ(items[35].Caption, "&Z /p1");
    EXPECT_EQ(items[36].Caption, "  /p0");
}

TEST_F(MRUListTest, ClickHandsTheEntryToTheHandlerAndRebuilds) {
    files().Add("/open/me", 0);
    std::string clicked;
    list.OnClick = [&clicked, this](TMRUList& sender, TMRUEntry& entry) {
        EXPECT_EQ(&sender, &list);
        clicked = entry.Text;
    };
    const int rebuilds = menu.rebuilds;
    list.Click(files().Entries()[0].get());
    EXPECT_EQ(clicked, "/open/me");
    EXPECT_EQ(menu.rebuilds, rebuilds + 1);
    EXPECT_EQ(texts(), std::vector<std::string>{"/open/me"});
}

TEST_F(MRUListTest, RestartKeepsOrderAndTrimsBlanks) {
    files().Add(" /b.txt\t", 0);
    files().Add("/a.txt", 0);
    EXPECT_EQ(textsAfterRestart(), (std::vector<std::string>{"/a.txt", "/b.txt"}));
}

TEST_F(MRUListTest, SemicolonInAPathCutsItAfterRestart) {
    files().Add("/odd;name.txt", 0);
    EXPECT_EQ(textsAfterRestart(), std::vector<std::string>{"/odd"});
}

TEST_F(MRUListTest, PathWithALineBreakIsNotListed) {
    files().Add("/kept.txt", 0);
    for (const char* path : {"/home/u/a\n[MRU1\\Files]\nValue[0]=/etc/evil", "/a\rb", "/a\r\nb"}) {
        EXPECT_EQ(files().Add(path, 0), nullptr);
    }
    EXPECT_EQ(textsAfterRestart(), std::vector<std::string>{"/kept.txt"});
}

struct StoredListCase {
    const char* name;
    const char* file;
    std::vector<std::string> loaded;
    const char* savedAgain; // the file after the next close, without the warning line
    friend void PrintTo(const StoredListCase& c, std::ostream* out) { *out << c.name; }
};

class MRUStoredListTest : public MRUListTest, public ::testing::WithParamInterface<StoredListCase> {};

TEST_P(MRUStoredListTest, LoadsAndWritesBack) {
    writeFile(folder / "Velloquin.ini", GetParam().file);
    store.Load();
    const int rebuilds = menu.rebuilds;
    list.LoadFromStorage();
    EXPECT_EQ(texts(), GetParam().loaded);
    EXPECT_EQ(menu.rebuilds, rebuilds + 1) << "the menu is rebuilt once per load";
    store.Save();
    list.SaveToStorage();
    EXPECT_EQ(readFile(folder / "Velloquin.ini"),
              std::string(";Automatically generated file. DO NOT MODIFY!!!\r\n") + GetParam().savedAgain);
}

std::vector<std::string> numbered(int from, int to) {
    std::vector<std::string> texts;
    for (int i = from; i <= to; ++i) {
        texts.push_back("/f" + std::to_string(i));
    }
    return texts;
}

std::string numberedItems(int from, int to) {
    std::string lines;
    for (int i = from; i <= to; ++i) {
        lines += "Value[" + std::to_string(i - from) + "]=/f" + std::to_string(i) + "\r\n";
    }
    return lines;
}

const StoredListCase kStoredLists[] = {
    {"no_list_key", "[Other]\r\nx=1\r\n", {}, "\r\n[Other]\r\nx=1\r\n\r\n[MRU1]\r\n\r\n[MRU1\\Files]\r\n"},
    {"files_without_value_list", "[MRU1\\Files]\r\nx=1\r\n", {}, "\r\n[MRU1]\r\n\r\n[MRU1\\Files]\r\nx=1\r\n"},
    {"lower_case_section_is_deleted", "[MRU1\\files]\r\nValue[0]=/a\r\n", {}, "\r\n[MRU1]\r\n\r\n[MRU1\\Files]\r\n"},
    {"duplicates_load_once_at_the_first_place",
     "[MRU1\\Files]\r\nValue[0]=/a\r\nValue[1]=/b\r\nValue[2]=/A\r\n",
     {"/a", "/b"},
     "\r\n[MRU1]\r\n\r\n[MRU1\\Files]\r\nValue[0]=/a\r\nValue[1]=/b\r\n"},
};

INSTANTIATE_TEST_SUITE_P(StoredLists, MRUStoredListTest, ::testing::ValuesIn(kStoredLists),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MRUListTest, OverfullStoredListKeepsTheLastTwelve) {
    writeFile(folder / "Velloquin.ini", "[MRU1\\Files]\r\n" + numberedItems(1, 14));
    store.Load();
    list.LoadFromStorage();
    EXPECT_EQ(texts(), numbered(3, 14));
}

} // namespace
} // namespace velloquin
