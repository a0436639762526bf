// SPDX-License-Identifier: GPL-3.0-or-later
// How hand-edited files read, and how they are written back.

#include "IniStore.h"
#include "StorageErrors.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <random>

namespace velloquin {
namespace {

using test::readFile;
using test::TemporaryFolder;
using test::writeFile;
using namespace std::string_view_literals;

constexpr std::string_view kWarning = ";Automatically generated file. DO NOT MODIFY!!!\r\n";

// The text the store writes after loading `content`.
std::string rewritten(const TemporaryFolder& folder, std::string_view content) {
    writeFile(folder / "in.ini", content);
    TIniStore store;
    store.Path = (folder / "in.ini").string();
    EXPECT_TRUE(store.Load());
    store.Path = (folder / "out.ini").string();
    EXPECT_TRUE(store.Save());
    return readFile(folder / "out.ini");
}

struct RewriteCase {
    const char* name;
    std::string_view content;
    const char* written; // without the warning line
    friend void PrintTo(const RewriteCase& c, std::ostream* out) { *out << c.name; }
};

class IniRewriteTest : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(IniRewriteTest, WritesBackTheCanonicalForm) {
    const TemporaryFolder folder;
    EXPECT_EQ(rewritten(folder, GetParam().content), std::string(kWarning) + GetParam().written);
}

const RewriteCase kRewriteCases[] = {
    {"only_the_warning_line", ";Automatically generated file. DO NOT MODIFY!!!\r\n", ""},
    {"empty_file", "", ""},
    {"comments_dropped_and_blank_lines_rebuilt", "; my notes\n\n\n[MRU1]\n; more\n[MRU1\\Files]\nValue[0]=a.txt\n\n\n",
     "\r\n[MRU1]\r\n\r\n[MRU1\\Files]\r\nValue[0]=a.txt\r\n"},
    {"semicolon_outside_quotes_cuts_the_value", "[K]\nValue[0]=C:\\odd;name.txt\n", "\r\n[K]\r\nValue[0]=C:\\odd\r\n"},
    {"only_the_first_equals_separates", "[K]\nValue[0]=a=b.txt\n", "\r\n[K]\r\nValue[0]=a=b.txt\r\n"},
    {"quotes_shield_comment_and_separator", "[K]\n\"a;=b\"=\"c;d\";gone\n", "\r\n[K]\r\n\"a;=b\"=\"c;d\"\r\n"},
    {"headers_ignore_case_and_keep_the_first_form", "[mru1]\n[mru1\\files]\nx=1\n[MRU1\\FILES]\ny=2\n",
     "\r\n[mru1]\r\n\r\n[mru1\\files]\r\nx=1\r\ny=2\r\n"},
    {"list_items_keep_line_order", "[K]\nValue[5]=five\nValue[0]=zero\n",
     "\r\n[K]\r\nValue[0]=five\r\nValue[1]=zero\r\n"},
    {"later_scalar_keeps_the_first_position", "[K]\na=1\nb=2\na=3\n", "\r\n[K]\r\na=3\r\nb=2\r\n"},
    {"scalar_after_list_items_replaces_the_list", "[K]\nv[0]=x\nv[1]=y\nv=z\n", "\r\n[K]\r\nv=z\r\n"},
    {"list_item_after_scalar_makes_a_list", "[K]\nv=z\nv[0]=x\n", "\r\n[K]\r\nv[0]=x\r\n"},
    {"index_that_is_no_number_makes_a_scalar", "[K]\nv[x]=1\nv[]=2\n", "\r\n[K]\r\nv[x]=1\r\nv[]=2\r\n"},
    {"line_without_separator_is_kept_bare", "[K]\na=1\njust text\nb=2\n", "\r\n[K]\r\na=1\r\njust text\r\nb=2\r\n"},
    {"line_beginning_with_separator_is_kept", "[K]\n=odd\n", "\r\n[K]\r\n=odd\r\n"},
    {"typed_scalars_in_canonical_form",
     "a=TRUE\nb=False\nc=12\nd=012\ne=3.14\nf=3.05\ng=-7\nh=+7\ni=-0\nj=.5\nk=5.\nl=99999999999\n",
     "a=true\r\nb=false\r\nc=12\r\nd=012\r\ne=3.14\r\nf=3.05\r\ng=-7\r\nh=+7\r\ni=-0\r\nj=.5\r\nk=5.\r\nl="
     "99999999999\r\n"},
    {"binary_values_round_trip_and_malformed_ones_stay_text",
     "a=454C 3 01 0a FF \nb=454C 0 \nc=454C 2 01 \nd=454Cxyz\n",
     "a=454C 3 01 0A FF \r\nb=454C 0 \r\nc=454C 2 01 \r\nd=454Cxyz\r\n"},
    {"binary_size_that_would_wrap_stays_text", "a=454C 5555555555555556 AB\n", "a=454C 5555555555555556 AB\r\n"},
    {"header_without_bracket_still_opens_a_key", "[Open\nx=1\n", "\r\n[Open]\r\nx=1\r\n"},
    {"header_of_a_lone_delimiter_skips_its_lines", "[\\]\nlost=1\n[C]\nkept=2\n", "\r\n[C]\r\nkept=2\r\n"},
    {"header_with_empty_name_skips_its_lines", "[A\\\\B]\nlost=1\n[C]\nkept=2\n", "\r\n[A]\r\n\r\n[C]\r\nkept=2\r\n"},
    {"empty_header_selects_the_root", "[K]\na=1\n[]\nb=2\n", "b=2\r\n\r\n[K]\r\na=1\r\n"},
    {"any_line_end_and_a_nul_ends_the_text", "[K]\ra=1\r\nb=2\nc=3\0d=4\n"sv, "\r\n[K]\r\na=1\r\nb=2\r\nc=3\r\n"},
    {"nested_keys_depth_first_values_before_subkeys", "[A\\B]\nb=1\n[A]\na=1\n[C]\n",
     "\r\n[A]\r\na=1\r\n\r\n[A\\B]\r\nb=1\r\n\r\n[C]\r\n"},
};

INSTANTIATE_TEST_SUITE_P(HandEdited, IniRewriteTest, ::testing::ValuesIn(kRewriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IniLoadTest, ScalarTextsComeBackTyped) {
    const TemporaryFolder folder;
    writeFile(folder / "v.ini", "[K]\nflag=TRUE\nno=false\ncount=12\nzeros=012\npair=3.14\nnotpair=3.05\n");
    TIniStore store;
    store.Path = (folder / "v.ini").string();
    ASSERT_TRUE(store.Load());
    auto value = [&store](const char* name) {
        return store.GetValueEntry("\\K", name)->Value();
    };
    EXPECT_EQ(value("flag"), TIniValue(true));
    EXPECT_EQ(value("no"), TIniValue(false));
    EXPECT_EQ(value("count"), TIniValue(std::int32_t{12}));
    EXPECT_EQ(value("zeros"), TIniValue(std::string("012")));
    EXPECT_EQ(value("pair"), TIniValue(TIniPair{3, 14}));
    EXPECT_EQ(value("notpair"), TIniValue(std::string("3.05")));
}

TEST(IniLoadTest, UnreadableFileThrowsAndLeavesTheTreeEmpty) {
    const TemporaryFolder folder;
    writeFile(folder / "v.ini", "[K]\na=1\n");
    TIniStore store;
    store.Path = (folder / "v.ini").string();
    ASSERT_TRUE(store.Load());
    store.Path = (folder / "missing.ini").string();
    EXPECT_THROW(store.Load(), EStorageError);
    EXPECT_TRUE(store.Root().Children().empty());
}

std::string headerOfDepth(std::size_t depth) {
    std::string header = "[";
    for (std::size_t level = 0; level < depth; ++level) {
        header += level == 0 ? "K" : "\\K";
    }
    return header + "]";
}

TEST(IniLoadTest, HeadersDeeperThanTheLimitAreSkippedWithTheirLines) {
    const TemporaryFolder folder;
    const std::size_t limit = TIniStore::kMaxKeyDepth;
    const std::string deepest = headerOfDepth(limit);
    const std::string saved = rewritten(folder, deepest + "\nkept=1\n" + headerOfDepth(limit + 1) + "\nlost=2\n");
    EXPECT_TRUE(saved.ends_with(deepest + "\r\nkept=1\r\n"));
    EXPECT_EQ(saved.find("lost"), std::string::npos);

    // Far deeper, as an attacker would write it: skipped, and nothing to save.
    EXPECT_EQ(rewritten(folder, headerOfDepth(60000) + "\nlost=1\n"), kWarning);
}

// Random lines built from the characters the parser cares about: loading
// never fails, and what Save writes reads back to the same text. ("#" is left
// out: a value named "#..." is written without its name by design, so its text
// may read back as a header or an empty line.)
TEST(IniLoadTest, RandomLinesNeverBreakTheParser) {
    const TemporaryFolder folder;
    constexpr std::string_view kAlphabet = "[]\\=;\".-+0123456789TRUEfalse454C \t\r\n\x01\xff";
    // Now and then a piece no single character makes: binary sizes that
    // overflow, and headers on both sides of the depth limit.
    const std::string kPieces[] = {"454C ", "FFFFFFFFFFFFFFFF ", "=454C 5555555555555556 AB\n",
                                   headerOfDepth(TIniStore::kMaxKeyDepth), headerOfDepth(TIniStore::kMaxKeyDepth + 1)};
    std::mt19937 random(20261212);
    for (int round = 0; round < 2000; ++round) {
        std::string content;
        const int length = static_cast<int>(random() % 200);
        for (int i = 0; i < length; ++i) {
            if (random() % 1000 == 0) {
                content += kPieces[random() % std::size(kPieces)];
            } else {
                content += kAlphabet[random() % kAlphabet.size()];
            }
        }
        SCOPED_TRACE(test::toHex(content));
        const std::string once = rewritten(folder, content);
        EXPECT_EQ(rewritten(folder, once), once);
    }
}

} // namespace
} // namespace velloquin
