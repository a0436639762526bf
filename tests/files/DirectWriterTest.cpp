// SPDX-License-Identifier: GPL-3.0-or-later
#include "DirectWriter.h"

#include "TestSupport.h"

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace velloquin;
using velloquin::test::readFile;
using velloquin::test::TemporaryFolder;

namespace {

// The unit that addresses, offsets and sizes must be multiples of for a piece to go direct.
constexpr std::size_t kBlock = DirectWriter::kAlignment;

struct Piece {
    // Offsets index the source buffer, not the file: the file gets the pieces one after another
    // whatever their offsets.
    std::size_t from; // offset in the aligned source buffer
    std::size_t size;
};

struct Case {
    const char* name;
    std::vector<Piece> pieces;
    bool allowed;
    // Whether the descriptor is expected to carry O_DIRECT after the last piece, provided the file
    // system takes direct writes at all.
    bool directAtTheEnd;
};

// Every piece fits in the 8-block source. In "aligned again", the first piece leaves the file
// offset at kBlock, a multiple, so the next piece, from an aligned address with an aligned size,
// can go direct; in "after a short piece" the offset stays at 100 plus multiples of kBlock.
const Case kCases[] = {
    {"aligned pieces go direct", {{0, 2 * kBlock}, {2 * kBlock, 3 * kBlock}}, true, true},
    {"a short tail goes through the page cache", {{0, 2 * kBlock}, {2 * kBlock, 100}}, true, false},
    {"after a short piece the offsets never line up again", {{0, 100}, {100, 2 * kBlock}}, true, false},
    {"an unaligned address goes through the page cache", {{1, 2 * kBlock}}, true, false},
    {"aligned again after an unaligned address", {{1, kBlock}, {2 * kBlock, 2 * kBlock}}, true, true},
    {"not allowed stays in the page cache", {{0, 2 * kBlock}, {2 * kBlock, 2 * kBlock}}, false, false},
};

bool fileSystemTakesDirectWrites(const std::string& path) {
    // Some file systems refuse O_DIRECT at open; the probe file is unlinked so it leaves no name
    // in the folder.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_DIRECT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    ::unlink(path.c_str());
    return true;
}

class DirectWriting : public testing::TestWithParam<Case> {};

TEST_P(DirectWriting, WritesEveryByteInOrder) {
    const Case& c = GetParam();
    constexpr std::size_t kSourceSize = 8 * kBlock;
    // aligned_alloc needs a size that is a multiple of the alignment, which 8 * kBlock is; the
    // memory is released with std::free.
    const std::unique_ptr<std::uint8_t, decltype(&std::free)> source(
        static_cast<std::uint8_t*>(std::aligned_alloc(kBlock, kSourceSize)), &std::free);
    const std::string bytes = test::randomBytes(kSourceSize, 7);
    std::copy(bytes.begin(), bytes.end(), source.get());

    TemporaryFolder folder;
    const bool directPossible = fileSystemTakesDirectWrites((folder / "probe").string());
    const std::string path = (folder / "out").string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    std::string expected;
    {
        // The writer is scoped so that its destructor has run before the descriptor's flags are
        // read.
        DirectWriter writer(fd, c.allowed);
        for (const Piece& piece : c.pieces) {
            ASSERT_TRUE(writer.write(source.get() + piece.from, piece.size)) << c.name;
            expected += bytes.substr(piece.from, piece.size);
        }
    }
    // Reads the status flags of the same descriptor, which is how the writer's choice between
    // direct and page-cache writing shows.
    const bool direct = (::fcntl(fd, F_GETFL) & O_DIRECT) != 0;
    ASSERT_EQ(::close(fd), 0);
    EXPECT_EQ(readFile(path), expected) << c.name;
    // A file system without direct writes keeps every piece in the page cache.
    EXPECT_EQ(direct, c.directAtTheEnd && directPossible) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Pieces, DirectWriting, testing::ValuesIn(kCases));

TEST(DirectWriting, ReportsWhyTheFileRefusedTheBytes) {
    std::uint8_t byte = 0;
    // Descriptor -1 makes the first write fail, and errno must be left as that failure set it.
    DirectWriter writer(-1, true);
    EXPECT_FALSE(writer.write(&byte, 1));
    EXPECT_EQ(errno, EBADF);
}

} // namespace
