// SPDX-License-Identifier: GPL-3.0-or-later
#include "BackgroundWriter.h"

#include "FileErrors.h"
#include "TestSupport.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

using namespace velloquin;
using velloquin::test::readFile;
using velloquin::test::TemporaryFolder;

namespace {

struct Case {
    const char* name;
    std::size_t size;
    BackgroundWriter::PageCache pageCache;
};

constexpr std::size_t kBuffer = BackgroundWriter::kBufferSize;
constexpr std::size_t kAllBuffers = BackgroundWriter::kBufferCount * kBuffer;

// Sizes around a buffer's and well past all of them together, so that every
// buffer is reused and the writing thread runs behind the caller.
const Case kCases[] = {
    {"less than a buffer, written by finish", kBuffer / 2 + 5, BackgroundWriter::PageCache::BypassWhenPossible},
    {"exactly one buffer", kBuffer, BackgroundWriter::PageCache::BypassWhenPossible},
    {"every buffer several times, direct", 2 * kAllBuffers + 4097, BackgroundWriter::PageCache::BypassWhenPossible},
    {"every buffer several times, page cache", 2 * kAllBuffers + 1, BackgroundWriter::PageCache::Use},
};

class BackgroundWriting : public testing::TestWithParam<Case> {};

TEST_P(BackgroundWriting, WritesEveryByteInOrder) {
    const Case& c = GetParam();
    const std::string bytes = test::randomBytes(c.size, 11);
    TemporaryFolder folder;
    const std::string path = (folder / "out").string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    {
        BackgroundWriter writer(fd, path, c.pageCache);
        // Pieces of uneven sizes, as a cipher hands them on.
        std::size_t done = 0;
        for (std::size_t piece = 1; done < c.size; piece = piece * 7 % 3000011 + 1) {
            const std::size_t take = std::min(piece, c.size - done);
            writer.write(reinterpret_cast<const std::uint8_t*>(bytes.data()) + done, take);
            done += take;
        }
        writer.finish();
    }
    ASSERT_EQ(::close(fd), 0);
    EXPECT_TRUE(readFile(path) == bytes) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Sizes, BackgroundWriting, testing::ValuesIn(kCases));

// An operation that fails or is cancelled drops its writer without finish():
// it must stop without waiting for everything queued, and what reached the
// file is the beginning of what was given, in order.
TEST(BackgroundWriting, AWriterDroppedWithoutFinishStopsAfterAPrefix) {
    const std::string bytes = test::randomBytes(2 * kAllBuffers, 12);
    TemporaryFolder folder;
    const std::string path = (folder / "out").string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    {
        BackgroundWriter writer(fd, path, BackgroundWriter::PageCache::BypassWhenPossible);
        writer.write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    ASSERT_EQ(::close(fd), 0);
    const std::string written = readFile(path);
    EXPECT_LE(written.size(), bytes.size());
    EXPECT_TRUE(written == bytes.substr(0, written.size())) << written.size() << " bytes written";
}

// A full disk is reported whether the caller's thread or the writing thread met it.
TEST(BackgroundWriting, AFullDiskIsReportedAndNotTakenForSuccess) {
    for (const std::size_t size : {std::size_t{1000}, kAllBuffers + kBuffer}) {
        const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const std::string bytes(size, 'x');
        try {
            BackgroundWriter writer(fd, "out.bin");
            writer.write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            writer.finish();
            ADD_FAILURE() << size << " bytes into a full disk were reported as written";
        } catch (const EFileError& error) {
            EXPECT_NE(std::string(error.what()).find("out.bin"), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(std::strerror(ENOSPC)), std::string::npos) << error.what();
        }
        ::close(fd);
    }
}

} // namespace
