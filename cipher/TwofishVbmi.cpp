// SPDX-License-Identifier: GPL-3.0-or-later
#include "TwofishVbmi.h"

#if defined(__x86_64__)

// GCC 12's AVX-512 intrinsics fill their unused pass-through operand with an
// undefined value, which its own warnings then report as uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "SecureWipe.h"
#include "TwofishTables.h"

#include <cstring>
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

// A table of 256 bytes as four registers of 64.
struct ByteTable {
    __m512i part[4];
};

// Every byte of `x` through `table`, from registers only: the low seven bits
// pick a byte out of two registers, the high bit picks the pair.
VELLOQUIN_AVX512 inline __m512i lookUp(const ByteTable& table, __m512i x) noexcept {
    const __m512i low = _mm512_permutex2var_epi8(table.part[0], x, table.part[1]);
    const __m512i upper = _mm512_permutex2var_epi8(table.part[2], x, table.part[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, upper);
}

// The four key-dependent S-boxes.
struct SBoxes {
    ByteTable box[4];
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
            boxes.box[table].part[part] = _mm512_inserti32x4(joined, bytes[3], 3);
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
        const __m512i* part = boxes.box[table].part;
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

// Inlined into transform(), so that the S-boxes are not passed through memory
// on every group.
VELLOQUIN_AVX512 __attribute__((always_inline)) inline void
encryptGroup(const KeySchedule& ks, const SBoxes& boxes, const std::uint8_t* in, std::uint8_t* out) noexcept {
    Words v = load16(in);
    whiten(ks, v, 0);
    for (int r = 0; r < 8; ++r) {
        const int k = 8 + 4 * r;
        encryptRound(ks, boxes, v.w[0], v.w[1], v.w[2], v.w[3], k);
        encryptRound(ks, boxes, v.w[2], v.w[3], v.w[0], v.w[1], k + 2);
    }
    // Undo the last exchange of the pairs while whitening.
    Words swapped = {{v.w[2], v.w[3], v.w[0], v.w[1]}};
    whiten(ks, swapped, 4);
    store16(out, swapped);
}

VELLOQUIN_AVX512 __attribute__((always_inline)) inline void
decryptGroup(const KeySchedule& ks, const SBoxes& boxes, const std::uint8_t* in, std::uint8_t* out) noexcept {
    Words v = load16(in);
    whiten(ks, v, 4);
    for (int r = 7; r >= 0; --r) {
        const int k = 8 + 4 * r;
        decryptRound(ks, boxes, v.w[0], v.w[1], v.w[2], v.w[3], k + 2);
        decryptRound(ks, boxes, v.w[2], v.w[3], v.w[0], v.w[1], k);
    }
    Words swapped = {{v.w[2], v.w[3], v.w[0], v.w[1]}};
    whiten(ks, swapped, 0);
    store16(out, swapped);
}

// The S-boxes go into registers once per call, not once per group. A short
// last group is done in a padded copy, through the same loop, so that the
// rounds stay expanded in one place. Kept out of line so that its frame sits
// where wipeKernelFrame() reaches.
template <bool Encrypting>
VELLOQUIN_AVX512 __attribute__((noinline)) void transform(const KeySchedule& ks, const std::uint8_t* in,
                                                          std::uint8_t* out, std::size_t blocks) noexcept {
    const SBoxes boxes = loadSBoxes(ks);
    const std::size_t whole = blocks / Blocks;
    const std::size_t rest = blocks % Blocks;
    alignas(64) std::uint8_t padded[16 * Blocks];
    if (rest != 0) {
        std::memset(padded, 0, sizeof padded);
        std::memcpy(padded, in + 256 * whole, 16 * rest);
    }
    const std::size_t groups = whole + (rest != 0 ? 1 : 0);
    for (std::size_t group = 0; group < groups; ++group) {
        const bool inPadded = group == whole;
        const std::uint8_t* from = inPadded ? padded : in + 256 * group;
        std::uint8_t* to = inPadded ? padded : out + 256 * group;
        Encrypting ? encryptGroup(ks, boxes, from, to) : decryptGroup(ks, boxes, from, to);
    }
    if (rest != 0) {
        std::memcpy(out + 256 * whole, padded, 16 * rest);
        secureWipe(padded, sizeof padded);
    }
}

// The key schedule in registers. h() takes the bytes of a word through q0 or
// q1 by position, xor-ing a key word in after each layer, and ends in the MDS
// product; bytes at position j of a word with q1 have their bit set here.
// clang-format off
// Layer order and choice of q0/q1 as in the Twofish paper, section 4.3.2.
constexpr __mmask64 kQ1Layers[4] = {
    kByte0 | kByte3, // key word 3, 256-bit keys only
    kByte0 | kByte1, // key word 2, 192 and 256 bits
    kByte1 | kByte3, // key word 1
    kByte2 | kByte3, // key word 0
};
constexpr __mmask64 kQ1Last = kByte0 | kByte2; // the layer before the MDS
// clang-format on

struct Permutations {
    ByteTable q0;
    ByteTable q1;
};

VELLOQUIN_AVX512 ByteTable loadTable(const std::array<std::uint8_t, 256>& table) noexcept {
    ByteTable loaded;
    for (int part = 0; part < 4; ++part) {
        loaded.part[part] = _mm512_loadu_si512(table.data() + 64 * part);
    }
    return loaded;
}

VELLOQUIN_AVX512 inline __m512i qLayer(const Permutations& q, __m512i x, __mmask64 q1Bytes) noexcept {
    return _mm512_mask_blend_epi8(q1Bytes, lookUp(q.q0, x), lookUp(q.q1, x));
}

// Byte j of each word after the q layers of h with k key words, before the
// MDS product: for a word of four equal bytes x, byte j is s_j(x).
VELLOQUIN_AVX512 inline __m512i hLayers(const Permutations& q, __m512i x, const std::uint32_t* keyWords,
                                        int k) noexcept {
    for (int layer = 4 - k; layer < 4; ++layer) {
        x = _mm512_xor_si512(qLayer(q, x, kQ1Layers[layer]), _mm512_set1_epi32(static_cast<int>(keyWords[3 - layer])));
    }
    return qLayer(q, x, kQ1Last);
}

// Sixteen words, each four copies of its byte: first, first + step, ...
VELLOQUIN_AVX512 inline __m512i repeatedBytes(int first, int step) noexcept {
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i bytes =
        _mm512_add_epi32(_mm512_set1_epi32(first), _mm512_mullo_epi32(lanes, _mm512_set1_epi32(step)));
    return _mm512_mullo_epi32(bytes, _mm512_set1_epi32(0x01010101));
}

VELLOQUIN_AVX512 __attribute__((noinline)) void expandKey(KeySchedule& schedule, const std::uint32_t* even,
                                                          const std::uint32_t* odd, int k) noexcept {
    const Permutations q{loadTable(Q0), loadTable(Q1)};

    // Sub-key pairs 0..15 and 16..19: A = h(2i * rho, Me), B = ROL(h((2i+1) * rho, Mo), 8).
    const __m512i pairIndex = _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const __m512i pairIndexHigh = _mm512_add_epi32(pairIndex, _mm512_set1_epi32(8));
    for (int half = 0; half < 2; ++half) {
        const __m512i a = mds(hLayers(q, repeatedBytes(32 * half, 2), even, k));
        const __m512i b = _mm512_rol_epi32(mds(hLayers(q, repeatedBytes(32 * half + 1, 2), odd, k)), 8);
        const __m512i evenKeys = _mm512_add_epi32(a, b);
        const __m512i oddKeys = _mm512_rol_epi32(_mm512_add_epi32(a, _mm512_slli_epi32(b, 1)), 9);
        std::uint32_t* keys = schedule.SubKeys.data() + 32 * half;
        const __m512i firstPairs = _mm512_permutex2var_epi32(evenKeys, pairIndex, oddKeys);
        if (half == 0) {
            _mm512_storeu_si512(keys, firstPairs);
            _mm512_storeu_si512(keys + 16, _mm512_permutex2var_epi32(evenKeys, pairIndexHigh, oddKeys));
        } else {
            // Only pairs 16..19 exist: eight words.
            _mm512_mask_storeu_epi32(keys, 0x00FF, firstPairs);
        }
    }

    // Entry x of keyed S-box j: column j of the MDS matrix times s_j(x).
    const __mmask64 positions[4] = {kByte0, kByte1, kByte2, kByte3};
    for (int first = 0; first < 256; first += 16) {
        const __m512i s = hLayers(q, repeatedBytes(first, 1), schedule.SBoxKeys.data(), k);
        for (int box = 0; box < 4; ++box) {
            _mm512_storeu_si512(schedule.KeyedSBoxes[static_cast<std::size_t>(box)].data() + first,
                                mds(_mm512_maskz_mov_epi8(positions[box], s)));
        }
    }
}

// What the kernel leaves behind once it returns: the key-dependent S-boxes
// (and the key schedule's values) in vector registers, the data's high bits
// in mask registers, and whatever the compiler spilled of them in the stack
// frame of transform() or expandKey(). The registers are zeroed, all 32 and
// the masks; the frame is overwritten from a frame of at least its depth that
// takes its place below the same caller.
// Optimised, the deepest frame (transform() and what it calls) is under 3 KiB;
// unoptimised builds keep every temporary in a slot of its own.
#if defined(__OPTIMIZE__)
constexpr std::size_t kKernelFrame = 4096;
#else
constexpr std::size_t kKernelFrame = 64 * 1024;
#endif

VELLOQUIN_AVX512 __attribute__((noinline)) void clearVectorRegisters() noexcept {
    asm volatile("vzeroall\n\t"
                 "vpxord %%zmm16, %%zmm16, %%zmm16\n\tvpxord %%zmm17, %%zmm17, %%zmm17\n\t"
                 "vpxord %%zmm18, %%zmm18, %%zmm18\n\tvpxord %%zmm19, %%zmm19, %%zmm19\n\t"
                 "vpxord %%zmm20, %%zmm20, %%zmm20\n\tvpxord %%zmm21, %%zmm21, %%zmm21\n\t"
                 "vpxord %%zmm22, %%zmm22, %%zmm22\n\tvpxord %%zmm23, %%zmm23, %%zmm23\n\t"
                 "vpxord %%zmm24, %%zmm24, %%zmm24\n\tvpxord %%zmm25, %%zmm25, %%zmm25\n\t"
                 "vpxord %%zmm26, %%zmm26, %%zmm26\n\tvpxord %%zmm27, %%zmm27, %%zmm27\n\t"
                 "vpxord %%zmm28, %%zmm28, %%zmm28\n\tvpxord %%zmm29, %%zmm29, %%zmm29\n\t"
                 "vpxord %%zmm30, %%zmm30, %%zmm30\n\tvpxord %%zmm31, %%zmm31, %%zmm31\n\t"
                 "kxorq %%k1, %%k1, %%k1\n\tkxorq %%k2, %%k2, %%k2\n\tkxorq %%k3, %%k3, %%k3\n\t"
                 "kxorq %%k4, %%k4, %%k4\n\tkxorq %%k5, %%k5, %%k5\n\tkxorq %%k6, %%k6, %%k6\n\t"
                 "kxorq %%k7, %%k7, %%k7"
                 :
                 :
                 : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11",
                   "xmm12", "xmm13", "xmm14", "xmm15", "xmm16", "xmm17", "xmm18", "xmm19", "xmm20", "xmm21", "xmm22",
                   "xmm23", "xmm24", "xmm25", "xmm26", "xmm27", "xmm28", "xmm29", "xmm30", "xmm31", "k1", "k2", "k3",
                   "k4", "k5", "k6", "k7");
}

// Not instrumented by the address sanitizer, whose guard zones around
// `frame` would be left unwritten.
__attribute__((noinline, no_sanitize_address)) void wipeKernelFrame() noexcept {
    std::uint8_t frame[kKernelFrame];
    secureWipe(frame, sizeof frame);
}

void clearKernelTraces() noexcept {
    clearVectorRegisters();
    wipeKernelFrame();
}

} // namespace

bool Available() noexcept {
    static const bool available = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("gfni");
    return available;
}

void Encrypt(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) noexcept {
    transform<true>(ks, in, out, blocks);
    clearKernelTraces();
}

void Decrypt(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) noexcept {
    transform<false>(ks, in, out, blocks);
    clearKernelTraces();
}

void InitKey(KeySchedule& schedule, TKeySize keySize, const std::uint8_t* key, std::size_t length) {
    std::uint32_t even[4];
    std::uint32_t odd[4];
    const int k = PrepareKeyWords(schedule, keySize, key, length, even, odd);
    expandKey(schedule, even, odd, k);
    clearKernelTraces();
    secureWipe(even, sizeof even);
    secureWipe(odd, sizeof odd);
}

} // namespace velloquin::twofish::vbmi

#else

namespace velloquin::twofish::vbmi {

bool Available() noexcept {
    return false;
}

void Encrypt(const KeySchedule&, const std::uint8_t*, std::uint8_t*, std::size_t) noexcept {}
void Decrypt(const KeySchedule&, const std::uint8_t*, std::uint8_t*, std::size_t) noexcept {}
void InitKey(KeySchedule& schedule, TKeySize keySize, const std::uint8_t* key, std::size_t length) {
    InitKeyWithTables(schedule, keySize, key, length);
}

} // namespace velloquin::twofish::vbmi

#endif
