// SPDX-License-Identifier: GPL-3.0-or-later
#include "InputFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace velloquin;
using velloquin::test::TemporaryFolder;
using velloquin::test::writeFile;

namespace {

// Small reads go through the reader's buffer and large ones straight into the
// caller's memory; mixed in any order they must give the bytes in order.
const std::vector<std::size_t> kReadSizes = {1, 100, 200 * 1024, 7, 64 * 1024, 64 * 1024 - 1, 1024 * 1024, 3};

// Cycles through kReadSizes; every third round peeks first, and since only read bytes are
// appended, the final comparison also shows that peek consumed nothing.
std::string readInPieces(InputFile& input, std::size_t total) {
    std::string got;
    // One MiB, the largest size in kReadSizes.
    std::vector<std::uint8_t> piece(1024 * 1024);
    for (std::size_t i = 0; got.size() < total; ++i) {
        const std::size_t want = kReadSizes[i % kReadSizes.size()];
        if (i % 3 == 2) {
            std::uint8_t peeked[16];
            const std::size_t seen = input.peek(peeked, sizeof peeked);
            EXPECT_EQ(seen, std::min(sizeof peeked, total - got.size()));
        }
        const std::size_t count = input.read(piece.data(), want);
        // A read must fill its request unless the end comes first, even from a pipe that delivers
        // less per call.
        EXPECT_EQ(count, std::min(want, total - got.size())) << "short read before the end";
        got.append(reinterpret_cast<const char*>(piece.data()), count);
        // Stops a loop that would never end when the input runs out early; the size check then
        // fails.
        if (count == 0) {
            break;
        }
    }
    EXPECT_TRUE(input.atEnd());
    return got;
}

TEST(InputFile, MixedReadSizesFromAFileGiveEveryByteInOrder) {
    TemporaryFolder folder;
    // Eleven bytes past a whole number of MiB, so the last read is a partial one.
    const std::string content = test::randomBytes(3 * 1024 * 1024 + 11, 5);
    writeFile(folder / "in", content);
    InputFile input((folder / "in").string());
    EXPECT_EQ(readInPieces(input, content.size()), content);
}

TEST(InputFile, APipeDeliveringSmallPiecesFillsEveryRead) {
    const std::string content = test::randomBytes(2 * 1024 * 1024 + 5, 6);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // Writes 1000 bytes at a time and closes its end, which gives the reader its end of input; the
    // ASSERT returns only from the lambda.
    std::thread feeder([&] {
        for (std::size_t sent = 0; sent < content.size(); sent += 1000) {
            const std::size_t size = std::min<std::size_t>(1000, content.size() - sent);
            ASSERT_EQ(::write(ends[1], content.data() + sent, size), static_cast<ssize_t>(size));
        }
        ::close(ends[1]);
    });
    // Opens the pipe's read end again through its /dev/fd path, since InputFile takes a path.
    InputFile input("/dev/fd/" + std::to_string(ends[0]));
    const std::string got = readInPieces(input, content.size());
    // Joined only after reading: content is larger than a pipe holds, so the feeder needs the
    // reader to drain it.
    feeder.join();
    ::close(ends[0]);
    EXPECT_EQ(got, content);
}

} // namespace
