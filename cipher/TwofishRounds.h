// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The round function shared by the single-block and the multi-block code. Kept
// inline in a header so that every caller gets the rounds fully expanded.

#include "TwofishKeySchedule.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace velloquin::twofish::rounds {

// Reads four bytes as a little-endian word on any host; memcpy avoids alignment demands, and on
// big-endian hosts the swap makes bytes 01 02 03 04 give 0x04030201 there as well.
inline std::uint32_t loadWord(const std::uint8_t* bytes) noexcept {
    std::uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap32(word);
    }
    return word;
}

// The inverse of loadWord: the swap comes before the copy, so store(p, load(p)) writes back the
// same 16 bytes.
inline void storeWord(std::uint8_t* bytes, std::uint32_t word) noexcept {
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap32(word);
    }
    std::memcpy(bytes, &word, sizeof word);
}

// g(X) and g(ROL(X, 8)).
inline std::uint32_t g0(const KeySchedule& ks, std::uint32_t x) noexcept {
    // Byte i of x, counted from the least significant, selects from keyed table i, so the four
    // look-ups and three xors make the whole g.
    return ks.KeyedSBoxes[0][x & 0xFF] ^ ks.KeyedSBoxes[1][(x >> 8) & 0xFF] ^ ks.KeyedSBoxes[2][(x >> 16) & 0xFF] ^
           ks.KeyedSBoxes[3][x >> 24];
}

inline std::uint32_t g1(const KeySchedule& ks, std::uint32_t x) noexcept {
    // Byte 3 goes to table 0 and bytes 0..2 to tables 1..3, which equals g0(rotl(x, 8)) with no
    // rotate.
    return ks.KeyedSBoxes[0][x >> 24] ^ ks.KeyedSBoxes[1][x & 0xFF] ^ ks.KeyedSBoxes[2][(x >> 8) & 0xFF] ^
           ks.KeyedSBoxes[3][(x >> 16) & 0xFF];
}

// One block as four words, least significant byte first.
struct Words {
    std::uint32_t w[4];
};

inline Words load(const std::uint8_t* in) noexcept {
    return {{loadWord(in), loadWord(in + 4), loadWord(in + 8), loadWord(in + 12)}};
}

inline void store(std::uint8_t* out, const Words& words) noexcept {
    for (int i = 0; i < 4; ++i) {
        storeWord(out + 4 * i, words.w[i]);
    }
}

// The sixteen rounds on N independent blocks at once. Interleaving the blocks
// lets the table look-ups of one block hide the latency of another's.
template <int N> inline void encryptRounds(const KeySchedule& ks, Words (&blocks)[N]) noexcept {
    // SubKeys 0..3 whiten the input and 4..7 the output; 8..39 give two per round, so each pass of
    // r below takes four.
    const std::uint32_t* k = ks.SubKeys.data();
    std::uint32_t a[N], b[N], c[N], d[N];
    for (int i = 0; i < N; ++i) {
        a[i] = blocks[i].w[0] ^ k[0];
        b[i] = blocks[i].w[1] ^ k[1];
        c[i] = blocks[i].w[2] ^ k[2];
        d[i] = blocks[i].w[3] ^ k[3];
    }
    // Each pass runs two rounds: the second updates a and b from c and d instead of swapping
    // halves, so after sixteen rounds c and d lead, and the output words start with them.
    for (int r = 0; r < 8; ++r) {
        const std::uint32_t* rk = k + 8 + 4 * r;
#pragma GCC unroll 8
        for (int i = 0; i < N; ++i) {
            const std::uint32_t t0 = g0(ks, a[i]);
            const std::uint32_t t1 = g1(ks, b[i]);
            // Rotated right after the xor for c, left before it for d; decryption undoes each in
            // the opposite order.
            c[i] = std::rotr(c[i] ^ (t0 + t1 + rk[0]), 1);
            d[i] = std::rotl(d[i], 1) ^ (t0 + 2 * t1 + rk[1]);
        }
#pragma GCC unroll 8
        for (int i = 0; i < N; ++i) {
            const std::uint32_t t0 = g0(ks, c[i]);
            const std::uint32_t t1 = g1(ks, d[i]);
            a[i] = std::rotr(a[i] ^ (t0 + t1 + rk[2]), 1);
            b[i] = std::rotl(b[i], 1) ^ (t0 + 2 * t1 + rk[3]);
        }
    }
    for (int i = 0; i < N; ++i) {
        blocks[i].w[0] = c[i] ^ k[4];
        blocks[i].w[1] = d[i] ^ k[5];
        blocks[i].w[2] = a[i] ^ k[6];
        blocks[i].w[3] = b[i] ^ k[7];
    }
}

// Starts from the output whitening (k[4..7]) and ends with the input whitening, mirroring
// encryptRounds step by step.
template <int N> inline void decryptRounds(const KeySchedule& ks, Words (&blocks)[N]) noexcept {
    const std::uint32_t* k = ks.SubKeys.data();
    std::uint32_t a[N], b[N], c[N], d[N];
    for (int i = 0; i < N; ++i) {
        c[i] = blocks[i].w[0] ^ k[4];
        d[i] = blocks[i].w[1] ^ k[5];
        a[i] = blocks[i].w[2] ^ k[6];
        b[i] = blocks[i].w[3] ^ k[7];
    }
    // Rounds run backwards, r from 7 to 0, and within a pass the a,b round comes first, undoing
    // the last encryption round before the one ahead of it.
    for (int r = 7; r >= 0; --r) {
        const std::uint32_t* rk = k + 8 + 4 * r;
#pragma GCC unroll 8
        for (int i = 0; i < N; ++i) {
            const std::uint32_t t0 = g0(ks, c[i]);
            const std::uint32_t t1 = g1(ks, d[i]);
            a[i] = std::rotl(a[i], 1) ^ (t0 + t1 + rk[2]);
            b[i] = std::rotr(b[i] ^ (t0 + 2 * t1 + rk[3]), 1);
        }
#pragma GCC unroll 8
        for (int i = 0; i < N; ++i) {
            const std::uint32_t t0 = g0(ks, a[i]);
            const std::uint32_t t1 = g1(ks, b[i]);
            c[i] = std::rotl(c[i], 1) ^ (t0 + t1 + rk[0]);
            d[i] = std::rotr(d[i] ^ (t0 + 2 * t1 + rk[1]), 1);
        }
    }
    for (int i = 0; i < N; ++i) {
        blocks[i].w[0] = a[i] ^ k[0];
        blocks[i].w[1] = b[i] ^ k[1];
        blocks[i].w[2] = c[i] ^ k[2];
        blocks[i].w[3] = d[i] ^ k[3];
    }
}

} // namespace velloquin::twofish::rounds
