// SPDX-License-Identifier: GPL-3.0-or-later
#include "TwofishWide.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#define VELLOQUIN_AVX2 __attribute__((target("avx2")))

namespace velloquin::twofish::wide {

namespace {

// Eight blocks as four vectors: w[j] holds word j of blocks 0..7.
struct Lanes {
    __m256i w[4];
};

// Blocks 0..3 go to the low halves and 4..7 to the high halves, then a 4x4
// transpose inside each half turns rows (blocks) into columns (word positions).
// The transpose is its own inverse, so the same steps serve for storing.
VELLOQUIN_AVX2 inline void transpose(__m256i& v0, __m256i& v1, __m256i& v2, __m256i& v3) noexcept {
    const __m256i t0 = _mm256_unpacklo_epi32(v0, v1);
    const __m256i t1 = _mm256_unpackhi_epi32(v0, v1);
    const __m256i t2 = _mm256_unpacklo_epi32(v2, v3);
    const __m256i t3 = _mm256_unpackhi_epi32(v2, v3);
    v0 = _mm256_unpacklo_epi64(t0, t2);
    v1 = _mm256_unpackhi_epi64(t0, t2);
    v2 = _mm256_unpacklo_epi64(t1, t3);
    v3 = _mm256_unpackhi_epi64(t1, t3);
}

VELLOQUIN_AVX2 inline __m256i loadPair(const std::uint8_t* low, const std::uint8_t* high) noexcept {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

VELLOQUIN_AVX2 inline void storePair(std::uint8_t* low, std::uint8_t* high, __m256i value) noexcept {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(low), _mm256_castsi256_si128(value));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(high), _mm256_extracti128_si256(value, 1));
}

VELLOQUIN_AVX2 inline Lanes load8(const std::uint8_t* in) noexcept {
    Lanes lanes;
    for (int j = 0; j < 4; ++j) {
        lanes.w[j] = loadPair(in + 16 * j, in + 16 * (j + 4));
    }
    transpose(lanes.w[0], lanes.w[1], lanes.w[2], lanes.w[3]);
    return lanes;
}

VELLOQUIN_AVX2 inline void store8(std::uint8_t* out, Lanes lanes) noexcept {
    transpose(lanes.w[0], lanes.w[1], lanes.w[2], lanes.w[3]);
    for (int j = 0; j < 4; ++j) {
        storePair(out + 16 * j, out + 16 * (j + 4), lanes.w[j]);
    }
}

VELLOQUIN_AVX2 inline __m256i rotl(__m256i x, int n) noexcept {
    return _mm256_or_si256(_mm256_slli_epi32(x, n), _mm256_srli_epi32(x, 32 - n));
}

VELLOQUIN_AVX2 inline __m256i lookup(const KeySchedule& ks, int table, __m256i index) noexcept {
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(ks.KeyedSBoxes[static_cast<std::size_t>(table)].data()),
                                  index, 4);
}

// g(X) on eight words at once.
VELLOQUIN_AVX2 inline __m256i g(const KeySchedule& ks, __m256i x) noexcept {
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m256i y0 = lookup(ks, 0, _mm256_and_si256(x, byteMask));
    const __m256i y1 = lookup(ks, 1, _mm256_and_si256(_mm256_srli_epi32(x, 8), byteMask));
    const __m256i y2 = lookup(ks, 2, _mm256_and_si256(_mm256_srli_epi32(x, 16), byteMask));
    const __m256i y3 = lookup(ks, 3, _mm256_srli_epi32(x, 24));
    return _mm256_xor_si256(_mm256_xor_si256(y0, y1), _mm256_xor_si256(y2, y3));
}

VELLOQUIN_AVX2 inline __m256i key(const KeySchedule& ks, int index) noexcept {
    return _mm256_set1_epi32(static_cast<int>(ks.SubKeys[static_cast<std::size_t>(index)]));
}

// The round function F of the pair (x0, x1), with subkeys k and k + 1.
struct RoundOutput {
    __m256i f0;
    __m256i f1;
};

VELLOQUIN_AVX2 inline RoundOutput roundFunction(const KeySchedule& ks, __m256i x0, __m256i x1, int k) noexcept {
    const __m256i t0 = g(ks, x0);
    const __m256i t1 = g(ks, rotl(x1, 8));
    return {_mm256_add_epi32(_mm256_add_epi32(t0, t1), key(ks, k)),
            _mm256_add_epi32(_mm256_add_epi32(t0, _mm256_slli_epi32(t1, 1)), key(ks, k + 1))};
}

// One round: F of (x0, x1) mixed into (y0, y1), and its inverse.
VELLOQUIN_AVX2 inline void encryptRound(const KeySchedule& ks, __m256i x0, __m256i x1, __m256i& y0, __m256i& y1,
                                        int k) noexcept {
    const RoundOutput f = roundFunction(ks, x0, x1, k);
    y0 = rotl(_mm256_xor_si256(y0, f.f0), 31);
    y1 = _mm256_xor_si256(rotl(y1, 1), f.f1);
}

VELLOQUIN_AVX2 inline void decryptRound(const KeySchedule& ks, __m256i x0, __m256i x1, __m256i& y0, __m256i& y1,
                                        int k) noexcept {
    const RoundOutput f = roundFunction(ks, x0, x1, k);
    y0 = _mm256_xor_si256(rotl(y0, 1), f.f0);
    y1 = rotl(_mm256_xor_si256(y1, f.f1), 31);
}

VELLOQUIN_AVX2 inline void whiten(const KeySchedule& ks, Lanes& lanes, int first) noexcept {
    for (int j = 0; j < 4; ++j) {
        lanes.w[j] = _mm256_xor_si256(lanes.w[j], key(ks, first + j));
    }
}

} // namespace

bool Available() noexcept {
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

// Two sets of eight blocks go through the rounds side by side, so that one
// set's gathers overlap the other's arithmetic.
VELLOQUIN_AVX2 void Encrypt16(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out) noexcept {
    Lanes p = load8(in);
    Lanes q = load8(in + 128);
    whiten(ks, p, 0);
    whiten(ks, q, 0);
    for (int r = 0; r < 8; ++r) {
        const int k = 8 + 4 * r;
        encryptRound(ks, p.w[0], p.w[1], p.w[2], p.w[3], k);
        encryptRound(ks, q.w[0], q.w[1], q.w[2], q.w[3], k);
        encryptRound(ks, p.w[2], p.w[3], p.w[0], p.w[1], k + 2);
        encryptRound(ks, q.w[2], q.w[3], q.w[0], q.w[1], k + 2);
    }
    // Undo the last exchange of the pairs while whitening.
    for (Lanes* lanes : {&p, &q}) {
        const Lanes swapped = {{lanes->w[2], lanes->w[3], lanes->w[0], lanes->w[1]}};
        *lanes = swapped;
        whiten(ks, *lanes, 4);
    }
    store8(out, p);
    store8(out + 128, q);
}

VELLOQUIN_AVX2 void Decrypt16(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out) noexcept {
    Lanes p = load8(in);
    Lanes q = load8(in + 128);
    for (Lanes* lanes : {&p, &q}) {
        whiten(ks, *lanes, 4);
        const Lanes swapped = {{lanes->w[2], lanes->w[3], lanes->w[0], lanes->w[1]}};
        *lanes = swapped;
    }
    for (int r = 7; r >= 0; --r) {
        const int k = 8 + 4 * r;
        decryptRound(ks, p.w[2], p.w[3], p.w[0], p.w[1], k + 2);
        decryptRound(ks, q.w[2], q.w[3], q.w[0], q.w[1], k + 2);
        decryptRound(ks, p.w[0], p.w[1], p.w[2], p.w[3], k);
        decryptRound(ks, q.w[0], q.w[1], q.w[2], q.w[3], k);
    }
    whiten(ks, p, 0);
    whiten(ks, q, 0);
    store8(out, p);
    store8(out + 128, q);
}

} // namespace velloquin::twofish::wide

#else

#include "TwofishRounds.h"

namespace velloquin::twofish::wide {

// Without AVX2 the callers never ask for the wide path; should one do so, the
// scalar rounds give the same result.
bool Available() noexcept {
    return false;
}

template <bool Encrypt> void transform16(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out) noexcept {
    rounds::Words blocks[Blocks];
    for (std::size_t i = 0; i < Blocks; ++i) {
        blocks[i] = rounds::load(in + 16 * i);
    }
    Encrypt ? rounds::encryptRounds<Blocks>(ks, blocks) : rounds::decryptRounds<Blocks>(ks, blocks);
    for (std::size_t i = 0; i < Blocks; ++i) {
        rounds::store(out + 16 * i, blocks[i]);
    }
}

void Encrypt16(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out) noexcept {
    transform16<true>(ks, in, out);
}
void Decrypt16(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out) noexcept {
    transform16<false>(ks, in, out);
}

} // namespace velloquin::twofish::wide

#endif
