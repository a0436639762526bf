// SPDX-License-Identifier: GPL-3.0-or-later
// Each wide kernel against the one-block code: all key sizes, random keys and
// data, one to several groups, buffers at odd addresses, in place and not.
#include "TwofishKernel.h"

#include "ChunkWorkers.h"
#include "SlicedDecryption.h"
#include "TablePathCount.h"
#include "TestSupport.h"
#include "TwofishKeySchedule.h"
#include "TwofishModes.h"
#include "TwofishVbmi.h"
#include "TwofishWide.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <random>

using namespace velloquin;
using namespace velloquin::twofish;

namespace {

using GroupTransform = std::function<void(const KeySchedule&, const std::uint8_t*, std::uint8_t*, std::size_t)>;

// Each case pairs an availability probe with encrypt and decrypt functions that take a count of
// 256-byte groups of 16 blocks.
struct KernelCase {
    const char* name;
    bool (*available)();
    GroupTransform encrypt;
    GroupTransform decrypt;
};

// The AVX-512 kernel takes a block count, so groups are converted to blocks. The AVX2 kernel
// handles one group per call, so it is looped over 256-byte strides.
const KernelCase kKernels[] = {
    {"avx512", [] { return vbmi::Available(); },
     [](const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t groups) {
         vbmi::Encrypt(ks, in, out, groups * vbmi::Blocks);
     },
     [](const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t groups) {
         vbmi::Decrypt(ks, in, out, groups * vbmi::Blocks);
     }},
    {"avx2", [] { return wide::Available(); },
     [](const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t groups) {
         for (std::size_t g = 0; g < groups; ++g) {
             wide::Encrypt16(ks, in + 256 * g, out + 256 * g);
         }
     },
     [](const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t groups) {
         for (std::size_t g = 0; g < groups; ++g) {
             wide::Decrypt16(ks, in + 256 * g, out + 256 * g);
         }
     }},
};

// The fixed seed makes every run reproducible. Offsets 1 and 7 feed unaligned buffers. The
// reference is EncryptBlock applied to each 16-byte block, and each kernel must match it out of
// place, in place, and back again by in-place decryption.
TEST(TwofishKernels, EveryKernelMatchesTheOneBlockCode) {
    std::mt19937 random(2026);
    for (const KernelCase& kernel : kKernels) {
        if (!kernel.available()) {
            std::printf("the %s kernel does not run on this processor; not compared\n", kernel.name);
            // Kernels that the processor cannot run are reported and skipped, not failed.
            continue;
        }
        for (const TKeySize size : {TKeySize::Small128, TKeySize::Med192, TKeySize::Large256}) {
            for (const std::size_t groups : {1, 2, 5}) {
                for (const std::size_t offset : {0, 1, 7}) {
                    SCOPED_TRACE(std::string(kernel.name) + ", key size " + std::to_string(static_cast<int>(size)) +
                                 ", " + std::to_string(groups) + " groups, offset " + std::to_string(offset));
                    std::uint8_t key[32];
                    for (auto& byte : key) {
                        byte = static_cast<std::uint8_t>(random());
                    }
                    KeySchedule ks;
                    // All 32 key bytes are passed whatever the key size, so InitKey must use only
                    // as many as the size calls for.
                    InitKey(ks, size, key, sizeof key);
                    const std::size_t bytes = 256 * groups;
                    std::vector<std::uint8_t> buffer(bytes + offset);
                    for (auto& byte : buffer) {
                        byte = static_cast<std::uint8_t>(random());
                    }
                    std::uint8_t* plain = buffer.data() + offset;
                    std::vector<std::uint8_t> expected(bytes);
                    for (std::size_t b = 0; b < bytes; b += 16) {
                        EncryptBlock(ks, plain + b, expected.data() + b);
                    }
                    std::vector<std::uint8_t> apart(bytes);
                    kernel.encrypt(ks, plain, apart.data(), groups);
                    EXPECT_EQ(apart, expected);

                    const std::vector<std::uint8_t> original(plain, plain + bytes);
                    kernel.encrypt(ks, plain, plain, groups);
                    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), plain)) << "in place";
                    kernel.decrypt(ks, plain, plain, groups);
                    EXPECT_TRUE(std::equal(original.begin(), original.end(), plain)) << "decrypted in place";
                }
            }
        }
    }
}

std::vector<std::uint8_t> randomBytes(std::mt19937& random, std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

// Single and tail blocks are padded into a group: the blocks asked for come
// out right, and nothing past them is written.
TEST(TwofishKernels, TheAvx512KernelTakesAnyNumberOfBlocks) {
    if (!vbmi::Available()) {
        GTEST_SKIP() << "the AVX-512 kernel does not run on this processor";
    }
    std::mt19937 random(16);
    for (const std::size_t blocks : {1, 2, 7, 15, 17, 31, 33, 47}) {
        SCOPED_TRACE(std::to_string(blocks) + " blocks");
        const std::vector<std::uint8_t> key = randomBytes(random, 32);
        KeySchedule ks;
        InitKeyWithTables(ks, TKeySize::Large256, key.data(), key.size());
        const std::size_t bytes = 16 * blocks;
        const std::vector<std::uint8_t> plain = randomBytes(random, bytes);
        std::vector<std::uint8_t> expected(bytes);
        for (std::size_t b = 0; b < bytes; b += 16) {
            EncryptBlock(ks, plain.data() + b, expected.data() + b);
        }
        // The 16 extra bytes are set to 0xA5 as a sentinel, so any write past the last block shows
        // up.
        std::vector<std::uint8_t> out(bytes + 16, 0xA5);
        vbmi::Encrypt(ks, plain.data(), out.data(), blocks);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));
        EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + static_cast<std::ptrdiff_t>(bytes), out.end()),
                  std::vector<std::uint8_t>(16, 0xA5))
            << "written past the last block";
        vbmi::Decrypt(ks, out.data(), out.data(), blocks);
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), out.begin())) << "decrypted in place";
    }
}

// Every field of the schedule, for keys of every size and of lengths short
// of and past the size, random and at the byte values' edges.
TEST(TwofishKernels, TheKeyScheduleInRegistersEqualsTheTableOne) {
    if (!vbmi::Available()) {
        GTEST_SKIP() << "the AVX-512 kernel does not run on this processor";
    }
    std::mt19937 random(4);
    for (const TKeySize size : {TKeySize::Small128, TKeySize::Med192, TKeySize::Large256}) {
        for (int round = 0; round < 300; ++round) {
            // Rounds 0 to 2 use 32 bytes all 0x00, all 0xFF and all 0x80. The other rounds use
            // random lengths from 1 to 40, both shorter and longer than every key size.
            const std::size_t length = round < 3 ? 32 : 1 + random() % 40;
            std::vector<std::uint8_t> key = randomBytes(random, length);
            if (round < 3) {
                std::fill(key.begin(), key.end(), round == 0 ? 0x00 : round == 1 ? 0xFF : 0x80);
            }
            SCOPED_TRACE("key size " + std::to_string(static_cast<int>(size)) + ", round " + std::to_string(round));
            KeySchedule tables;
            InitKeyWithTables(tables, size, key.data(), key.size());
            KeySchedule registers;
            vbmi::InitKey(registers, size, key.data(), key.size());
            EXPECT_EQ(registers.KeyLengthBits, tables.KeyLengthBits);
            EXPECT_EQ(registers.SBoxKeys, tables.SBoxKeys);
            EXPECT_EQ(registers.SubKeys, tables.SubKeys);
            EXPECT_EQ(registers.KeyedSBoxes, tables.KeyedSBoxes);
            // Stops at the first failing key, so one fault does not produce hundreds of reports.
            if (HasFailure()) {
                return;
            }
        }
    }
}

// The counter the format tests rely on: with the AVX-512 kernel active, key
// schedules and ECB of any length stay off the tables, while CBC encryption
// (one chain, one block at a time) is seen going through them.
TEST(TwofishKernels, OnlyTheTablePathsAreCounted) {
    if (activeKernel() != Kernel::Avx512) {
        GTEST_SKIP() << "the AVX-512 kernel is not active";
    }
    std::mt19937 random(9);
    const std::vector<std::uint8_t> key = randomBytes(random, 32);
    std::vector<std::uint8_t> data = randomBytes(random, 16 * 37);
    const std::uint64_t before = TablePathCalls();
    KeySchedule ks;
    InitKey(ks, TKeySize::Large256, key.data(), key.size());
    for (const std::size_t blocks : {1, 16, 37}) {
        // ECB takes no chain, so nullptr is passed. 37 blocks covers a full group plus a tail.
        EncryptBlocks(TCipherMode::ECB, ks, nullptr, data.data(), blocks);
        DecryptBlocks(TCipherMode::ECB, ks, nullptr, data.data(), blocks);
    }
    EXPECT_EQ(TablePathCalls(), before);
    std::uint8_t chain[16] = {};
    EncryptBlocks(TCipherMode::CBC, ks, chain, data.data(), 2);
    // A two-block CBC call raises the counter by one, so the count is per call, not per block.
    EXPECT_EQ(TablePathCalls(), before + 1);
}

// 16 KiB of stack below the caller's frame is copied and searched.
constexpr std::size_t kProbedStack = 16 * 1024;

// Kept out of line so that the kernel runs in a frame below the test's frame, in the stack region
// that copyStackBelow reads afterwards.
__attribute__((noinline)) void encryptOneBlock(const KeySchedule& ks, std::uint8_t* block) {
    vbmi::Encrypt(ks, block, block, 1);
}

// Copies what lies below this function's frame, where the kernel's frame was
// a moment ago, without calling anything that would overwrite it first.
__attribute__((noinline, no_sanitize_address)) void copyStackBelow(std::uint8_t* copy) {
    // The reads are volatile so that the copy is not optimised away. Address sanitising is off
    // because the loop reads outside any live object.
    const auto* top = static_cast<const volatile std::uint8_t*>(__builtin_frame_address(0));
    for (std::size_t i = 0; i < kProbedStack; ++i) {
        copy[i] = top[-static_cast<std::ptrdiff_t>(kProbedStack) + static_cast<std::ptrdiff_t>(i)];
    }
}

// The kernel holds the key-dependent S-boxes as 64-byte runs; none of them
// may be left on the stack once it returns.
TEST(TwofishKernels, TheAvx512KernelLeavesNoSBoxOnTheStack) {
    if (!vbmi::Available()) {
        GTEST_SKIP() << "the AVX-512 kernel does not run on this processor";
    }
    std::mt19937 random(77);
    const std::vector<std::uint8_t> key = randomBytes(random, 32);
    KeySchedule ks;
    InitKeyWithTables(ks, TKeySize::Large256, key.data(), key.size());
    std::vector<std::vector<std::uint8_t>> runs;
    // Builds 16 runs of 64 bytes. For each of the four keyed S-boxes, one byte is taken from every
    // 32-bit entry, namely byte 0, 3, 2 or 1 according to kPlainByteOf.
    for (std::size_t box = 0; box < 4; ++box) {
        constexpr int kPlainByteOf[4] = {0, 3, 2, 1};
        for (std::size_t part = 0; part < 4; ++part) {
            std::vector<std::uint8_t> run(64);
            for (std::size_t x = 0; x < 64; ++x) {
                run[x] = static_cast<std::uint8_t>(ks.KeyedSBoxes[box][64 * part + x] >> (8 * kPlainByteOf[box]));
            }
            runs.push_back(run);
        }
    }
    std::vector<std::uint8_t> below(kProbedStack);
    std::uint8_t block[16] = {};
    encryptOneBlock(ks, block);
    copyStackBelow(below.data());
    for (const auto& run : runs) {
        // Finding the first 32 bytes of any run in the copied stack counts as a leftover S-box.
        EXPECT_EQ(std::search(below.begin(), below.end(), run.begin(), run.begin() + 32), below.end())
            << "an S-box is left on the stack";
    }
}

TEST(TwofishKernels, TheEnvironmentChoosesAKernelThisProcessorRuns) {
    const Kernel active = activeKernel();
    // "portable" always forces the portable kernel. "avx2" is honoured only where the processor
    // runs AVX2. Any other value, or none, must give the best kernel the processor runs.
    const char* forced = std::getenv("VELLOQUIN_CIPHER_KERNEL");
    const std::string name = forced ? forced : "";
    if (name == "portable") {
        EXPECT_EQ(active, Kernel::Portable);
    } else if (name == "avx2" && wide::Available()) {
        EXPECT_EQ(active, Kernel::Avx2);
    } else {
        EXPECT_EQ(active, vbmi::Available() ? Kernel::Avx512 : wide::Available() ? Kernel::Avx2 : Kernel::Portable);
    }
}

} // namespace

namespace {

// Slices cut anywhere give the bytes and the chain that one piece gives.
TEST(SlicedDecryption, SlicesGiveWhatOnePieceGives) {
    std::mt19937 random(7);
    std::uint8_t key[16];
    for (auto& byte : key) {
        byte = static_cast<std::uint8_t>(random());
    }
    KeySchedule ks;
    InitKey(ks, TKeySize::Small128, key, sizeof key);
    ChunkWorkers workers;
    for (const TCipherMode mode : {TCipherMode::CBC, TCipherMode::ECB, TCipherMode::CFB, TCipherMode::OFB}) {
        for (const std::size_t blocks : {1, 8191, 8192, 8193, 65536, 65537}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(mode)) + ", " + std::to_string(blocks) + " blocks");
            std::vector<std::uint8_t> cipher(16 * blocks);
            for (auto& byte : cipher) {
                byte = static_cast<std::uint8_t>(random());
            }
            std::array<std::uint8_t, 16> chain{};
            for (auto& byte : chain) {
                byte = static_cast<std::uint8_t>(random());
            }
            std::vector<std::uint8_t> whole = cipher;
            std::array<std::uint8_t, 16> wholeChain = chain;
            DecryptBlocks(mode, ks, wholeChain.data(), whole.data(), blocks);
            std::vector<std::uint8_t> sliced = cipher;
            std::array<std::uint8_t, 16> slicedChain = chain;
            decryptInSlices(mode, ks, slicedChain.data(), sliced.data(), blocks, workers);
            EXPECT_EQ(sliced, whole);
            EXPECT_EQ(slicedChain, wholeChain);
        }
    }
}

} // namespace
