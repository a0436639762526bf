// SPDX-License-Identifier: GPL-3.0-or-later
#include "TwofishVbmi.h"

#if defined(__x86_64__)

// GCC 12's AVX-512 intrinsics fill their unused pass-through operand with an
// undefined value, which its own warnings then report as uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <immintrin.h>

#define VELLOQUIN_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi,gfni")))

namespace velloquin::twofish::vbmi {

namespace {

// Twofish's MDS matrix works in GF(2^8) modulo x^8 + x^6 + x^5 + x^3 + 1.
constexpr unsigned kMdsPolynomial = 0x169;

constexpr std::uint8_t multiply(std::uint8_t a, std::uint8_t b) {
    unsigned product = 0;
    unsigned shifted = a;
    for (int bit = 0; bit < 8; ++bit) {
        if ((b >> bit) & 1) {
            product ^= shifted;
        }
        shifted <<= 1;
        if (shifted & 0x100) {
            shifted ^= kMdsPolynomial;
        }
    }
    return static_cast<std::uint8_t>(product);
}

// The 8x8 bit matrix of x -> c * x, in the layout GF2P8AFFINEQB takes: the
// byte at 7 - i is the row that gives bit i of the result.
constexpr std::uint64_t multiplicationMatrix(std::uint8_t c) {
    std::uint64_t matrix = 0;
    for (int i = 0; i < 8; ++i) {
        std::uint64_t row = 0;
        for (int k = 0; k < 8; ++k) {
            row |= static_cast<std::uint64_t>((multiply(c, static_cast<std::uint8_t>(1u << k)) >> i) & 1u) << k;
        }
        matrix |= row << (8 * (7 - i));
    }
    return matrix;
}

constexpr std::uint64_t kTimes5B = multiplicationMatrix(0x5B);
constexpr std::uint64_t kTimesEF = multiplicationMatrix(0xEF);

// The bytes at position j of every 32-bit word.
constexpr __mmask64 kByte0 = 0x1111111111111111ULL;
constexpr __mmask64 kByte1 = kByte0 << 1;
constexpr __mmask64 kByte2 = kByte0 << 2;
constexpr __mmask64 kByte3 = kByte0 << 3;

// Row r of the MDS matrix has 01 in column {0, 3, 2, 1}[r]: that byte of a
// full-keying table entry is the key-dependent S-box's own output.
constexpr int kPlainByteOf[4] = {0, 3, 2, 1};

// The four key-dependent S-boxes, each as four registers of 64 bytes.
struct SBoxes {
    __m512i part[4][4];
};

VELLOQUIN_AVX512 SBoxes loadSBoxes(const KeySchedule& ks) noexcept {
    SBoxes boxes;
    for (int table = 0; table < 4; ++table) {
        const auto* entries = reinterpret_cast<const __m512i*>(ks.KeyedSBoxes[static_cast<std::size_t>(table)].data());
        for (int part = 0; part < 4; ++part) {
            __m128i bytes[4];
            for (int quarter = 0; quarter < 4; ++quarter) {
                const __m512i words =
                    _mm512_srli_epi32(_mm512_loadu_si512(entries + 4 * part + quarter), 8 * kPlainByteOf[table]);
                bytes[quarter] = _mm512_cvtepi32_epi8(words);
            }
            __m512i joined = _mm512_castsi128_si512(bytes[0]);
            joined = _mm512_inserti32x4(joined, bytes[1], 1);
            joined = _mm512_inserti32x4(joined, bytes[2], 2);
            boxes.part[table][part] = _mm512_inserti32x4(joined, bytes[3], 3);
        }
    }
    return boxes;
}

// Byte j of every word of `x` through S-box j, from registers only.
VELLOQUIN_AVX512 inline __m512i substitute(const SBoxes& boxes, __m512i x) noexcept {
    const __mmask64 high = _mm512_movepi8_mask(x);
    __m512i result = _mm512_setzero_si512();
    const __mmask64 positions[4] = {kByte0, kByte1, kByte2, kByte3};
    for (int table = 0; table < 4; ++table) {
        const __m512i* part = boxes.part[table];
        const __m512i low = _mm512_permutex2var_epi8(part[0], x, part[1]);
        const __m512i upper = _mm512_permutex2var_epi8(part[2], x, part[3]);
        result = _mm512_mask_mov_epi8(result, positions[table], _mm512_mask_blend_epi8(high, low, upper));
    }
    return result;
}

// The MDS product of the substituted bytes: output byte i is the sum over j
// of M[i][j] * s_j. Bytes that move by d positions inside their word are
// gathered in one vector, which is then rotated into place.
VELLOQUIN_AVX512 inline __m512i mds(__m512i s) noexcept {
    const __m512i times5B = _mm512_gf2p8affine_epi64_epi8(s, _mm512_set1_epi64(static_cast<long long>(kTimes5B)), 0);
    const __m512i timesEF = _mm512_gf2p8affine_epi64_epi8(s, _mm512_set1_epi64(static_cast<long long>(kTimesEF)), 0);
    // Rows: 01 EF 5B 5B / 5B EF EF 01 / EF 5B 01 EF / EF 01 EF 5B.
    const __m512i stay = _mm512_mask_blend_epi8(kByte3, _mm512_mask_blend_epi8(kByte1, s, timesEF), times5B);
    const __m512i byOne = _mm512_mask_blend_epi8(kByte2, times5B, timesEF);
    const __m512i byTwo = _mm512_mask_blend_epi8(kByte2, _mm512_mask_blend_epi8(kByte0, s, timesEF), times5B);
    const __m512i byThree = timesEF;
    return _mm512_ternarylogic_epi32(_mm512_xor_si512(stay, _mm512_rol_epi32(byOne, 8)), _mm512_rol_epi32(byTwo, 16),
                                     _mm512_rol_epi32(byThree, 24), 0x96);
}

VELLOQUIN_AVX512 inline __m512i g(const SBoxes& boxes, __m512i x) noexcept {
    return mds(substitute(boxes, x));
}

VELLOQUIN_AVX512 inline __m512i key(const KeySchedule& ks, int index) noexcept {
    return _mm512_set1_epi32(static_cast<int>(ks.SubKeys[static_cast<std::size_t>(index)]));
}

struct Words {
    __m512i w[4];
};

// Four blocks per 128-bit lane come in; a 4x4 transpose inside each lane
// makes w[j] hold word j of all sixteen. It is its own inverse.
VELLOQUIN_AVX512 inline void transpose(Words& v) noexcept {
    const __m512i t0 = _mm512_unpacklo_epi32(v.w[0], v.w[1]);
    const __m512i t1 = _mm512_unpackhi_epi32(v.w[0], v.w[1]);
    const __m512i t2 = _mm512_unpacklo_epi32(v.w[2], v.w[3]);
    const __m512i t3 = _mm512_unpackhi_epi32(v.w[2], v.w[3]);
    v.w[0] = _mm512_unpacklo_epi64(t0, t2);
    v.w[1] = _mm512_unpackhi_epi64(t0, t2);
    v.w[2] = _mm512_unpacklo_epi64(t1, t3);
    v.w[3] = _mm512_unpackhi_epi64(t1, t3);
}

VELLOQUIN_AVX512 inline Words load16(const std::uint8_t* in) noexcept {
    Words v;
    for (int j = 0; j < 4; ++j) {
        v.w[j] = _mm512_loadu_si512(in + 64 * j);
    }
    transpose(v);
    return v;
}

VELLOQUIN_AVX512 inline void store16(std::uint8_t* out, Words v) noexcept {
    transpose(v);
    for (int j = 0; j < 4; ++j) {
        _mm512_storeu_si512(out + 64 * j, v.w[j]);
    }
}

VELLOQUIN_AVX512 inline void whiten(const KeySchedule& ks, Words& v, int first) noexcept {
    for (int j = 0; j < 4; ++j) {
        v.w[j] = _mm512_xor_si512(v.w[j], key(ks, first + j));
    }
}

struct RoundOutput {
    __m512i f0;
    __m512i f1;
};

VELLOQUIN_AVX512 inline RoundOutput roundFunction(const KeySchedule& ks, const SBoxes& boxes, __m512i x0, __m512i x1,
                                                  int k) noexcept {
    const __m512i t0 = g(boxes, x0);
    const __m512i t1 = g(boxes, _mm512_rol_epi32(x1, 8));
    return {_mm512_add_epi32(_mm512_add_epi32(t0, t1), key(ks, k)),
            _mm512_add_epi32(_mm512_add_epi32(t0, _mm512_slli_epi32(t1, 1)), key(ks, k + 1))};
}

VELLOQUIN_AVX512 inline void encryptRound(const KeySchedule& ks, const SBoxes& boxes, __m512i x0, __m512i x1,
                                          __m512i& y0, __m512i& y1, int k) noexcept {
    const RoundOutput f = roundFunction(ks, boxes, x0, x1, k);
    y0 = _mm512_ror_epi32(_mm512_xor_si512(y0, f.f0), 1);
    y1 = _mm512_xor_si512(_mm512_rol_epi32(y1, 1), f.f1);
}

VELLOQUIN_AVX512 inline void decryptRound(const KeySchedule& ks, const SBoxes& boxes, __m512i x0, __m512i x1,
                                          __m512i& y0, __m512i& y1, int k) noexcept {
    const RoundOutput f = roundFunction(ks, boxes, x0, x1, k);
    y0 = _mm512_xor_si512(_mm512_rol_epi32(y0, 1), f.f0);
    y1 = _mm512_ror_epi32(_mm512_xor_si512(y1, f.f1), 1);
}

} // namespace

bool Available() noexcept {
    static const bool available = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("gfni");
    return available;
}

VELLOQUIN_AVX512 void Encrypt(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out,
                              std::size_t groups) noexcept {
    const SBoxes boxes = loadSBoxes(ks);
    for (std::size_t group = 0; group < groups; ++group) {
        Words v = load16(in + 256 * group);
        whiten(ks, v, 0);
        for (int r = 0; r < 8; ++r) {
            const int k = 8 + 4 * r;
            encryptRound(ks, boxes, v.w[0], v.w[1], v.w[2], v.w[3], k);
            encryptRound(ks, boxes, v.w[2], v.w[3], v.w[0], v.w[1], k + 2);
        }
        // Undo the last exchange of the pairs while whitening.
        Words swapped = {{v.w[2], v.w[3], v.w[0], v.w[1]}};
        whiten(ks, swapped, 4);
        store16(out + 256 * group, swapped);
    }
}

VELLOQUIN_AVX512 void Decrypt(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out,
                              std::size_t groups) noexcept {
    const SBoxes boxes = loadSBoxes(ks);
    for (std::size_t group = 0; group < groups; ++group) {
        Words v = load16(in + 256 * group);
        whiten(ks, v, 4);
        for (int r = 7; r >= 0; --r) {
            const int k = 8 + 4 * r;
            decryptRound(ks, boxes, v.w[0], v.w[1], v.w[2], v.w[3], k + 2);
            decryptRound(ks, boxes, v.w[2], v.w[3], v.w[0], v.w[1], k);
        }
        Words swapped = {{v.w[2], v.w[3], v.w[0], v.w[1]}};
        whiten(ks, swapped, 0);
        store16(out + 256 * group, swapped);
    }
}

} // namespace velloquin::twofish::vbmi

#else

namespace velloquin::twofish::vbmi {

bool Available() noexcept {
    return false;
}

void Encrypt(const KeySchedule&, const std::uint8_t*, std::uint8_t*, std::size_t) noexcept {}
void Decrypt(const KeySchedule&, const std::uint8_t*, std::uint8_t*, std::size_t) noexcept {}

} // namespace velloquin::twofish::vbmi

#endif
