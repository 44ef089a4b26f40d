// The LMBCFA_ frame: memory sizing, creation in caller memory, parameters,
// processing and every refusal code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>

#include "LmImaging.h"
#include "ReferenceDemosaic.h"

namespace {

// Releases blocks from posix_memalign, whose memory is freed with std::free.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
using Block = std::unique_ptr<void, FreeDeleter>;

// The default alignment of 128 is what GetMemSize reports for both entries.
Block alignedBlock(size_t size, size_t alignment = 128) {
  void* p = nullptr;
  EXPECT_EQ(posix_memalign(&p, alignment, size), 0);
  return Block(p);
}

// An instance with its memory, created for the given ability.
struct Instance {
  // Entry 0 is the persistent block that holds the instance; entry 1 is the scratch block.
  LMBCFA_MEM_TAB table[2] = {};
  Block persistent, scratch;
  void* handle = nullptr;

  // Keeps the required order: GetMemSize fills in the sizes, the test allocates and sets the
  // bases, then Create builds the instance. The flags field is 1; the ability checks below refuse
  // 0 and 2.
  explicit Instance(int w, int h) {
    const LMBCFA_ABILITY ability{w, h, 1};
    EXPECT_EQ(LMBCFA_GetMemSize(&ability, table), 0);
    persistent = alignedBlock(table[0].size);
    scratch = alignedBlock(table[1].size);
    table[0].base = persistent.get();
    table[1].base = scratch.get();
    EXPECT_EQ(LMBCFA_Create(&ability, table, &handle), 0);
  }
  // Sets one parameter through the single-parameter command and returns the library's code.
  int set(uint32_t id, uint32_t value) {
    LMBCFA_PARAM p{id, value};
    return LMBCFA_SetConfig(handle, LMBCFA_CMD_PARAM, &p, sizeof p);
  }
  // Reads one parameter; the library overwrites the value field.
  uint32_t get(uint32_t id) {
    LMBCFA_PARAM p{id, 0};
    EXPECT_EQ(LMBCFA_GetConfig(handle, LMBCFA_CMD_PARAM, &p, sizeof p), 0);
    return p.value;
  }
  // Each image is passed as a one-element list through the address of a local pointer. Type 1 is
  // the value that succeeds; 2 is refused.
  int process(LMBCFA_IMAGE* in, LMBCFA_IMAGE* out, int type = 1, int inSize = LMBCFA_IMAGE_LIST_SIZE,
              int outSize = LMBCFA_IMAGE_LIST_SIZE) {
    return LMBCFA_Process(handle, type, &in, inSize, &out, outSize);
  }
};

// Only plane 0 and stride 0 are set, and the stride defaults to the width. The other planes and
// strides stay zero from value-initialisation.
LMBCFA_IMAGE image(int format, int w, int h, void* plane, int stride = -1) {
  LMBCFA_IMAGE im{};
  im.format = format;
  im.width = w;
  im.height = h;
  im.stride[0] = stride < 0 ? w : stride;
  im.plane[0] = plane;
  return im;
}

// For 32x32 the persistent entry is 128 bytes and scratch is three planes of 2wh = 2048, the same
// size the Hamilton kernel asks for. Bases come back null for the caller to fill.
TEST(ImagingDemosaicLibrary, MemorySizesAndAbilityChecks) {
  LMBCFA_MEM_TAB table[2];
  const LMBCFA_ABILITY ok{32, 32, 1};
  ASSERT_EQ(LMBCFA_GetMemSize(&ok, table), 0);
  EXPECT_EQ(table[0].size, 128u);
  EXPECT_EQ(table[1].size, 3u * 2048u);
  EXPECT_EQ(table[0].alignment, 128u);
  EXPECT_EQ(table[1].alignment, 128u);
  EXPECT_EQ(table[0].base, nullptr);
  EXPECT_EQ(table[1].base, nullptr);

  // A 31 in either dimension, or flags of 0 or 2, give the ability error. 65535 square reports the
  // memory limit instead.
  const struct {
    LMBCFA_ABILITY ability;
    int code;
  } cases[] = {
      {{31, 32, 1}, LMBCFA_E_ABILITY}, {{32, 31, 1}, LMBCFA_E_ABILITY}, {{32, 32, 0}, LMBCFA_E_ABILITY},
      {{32, 32, 2}, LMBCFA_E_ABILITY}, {{65535, 65535, 1}, LMBCFA_E_MEM_LIMIT},
  };
  for (const auto& c : cases) EXPECT_EQ(LMBCFA_GetMemSize(&c.ability, table), c.code);
  EXPECT_EQ(LMBCFA_GetMemSize(nullptr, table), LMBCFA_E_NULL);
  EXPECT_EQ(LMBCFA_GetMemSize(&ok, nullptr), LMBCFA_E_NULL);
}

// The scratch block has 256 spare bytes, so s + 64, aligned to 64 but not 128, still has the full
// size behind it.
TEST(ImagingDemosaicLibrary, CreateRefusesBadMemory) {
  const LMBCFA_ABILITY ability{32, 32, 1};
  LMBCFA_MEM_TAB sizes[2];
  ASSERT_EQ(LMBCFA_GetMemSize(&ability, sizes), 0);
  Block persistent = alignedBlock(256), scratch = alignedBlock(sizes[1].size + 256);
  char* s = static_cast<char*>(scratch.get());
  struct Case {
    const char* name;
    void* base0;
    void* base1;
    uint32_t align1, size0, size1;
    int code;
  } cases[] = {
      {"no persistent base", nullptr, s, 128, 128, sizes[1].size, LMBCFA_E_MEM_BASE},
      {"no scratch base", persistent.get(), nullptr, 128, 128, sizes[1].size, LMBCFA_E_MEM_BASE},
      {"alignment word 64", persistent.get(), s, 64, 128, sizes[1].size, LMBCFA_E_MEM_ALIGNMENT},
      {"scratch aligned to 64 only", persistent.get(), s + 64, 128, 128, sizes[1].size, LMBCFA_E_MEM_MISALIGNED},
      {"persistent too small", persistent.get(), s, 128, 127, sizes[1].size, LMBCFA_E_MEM_SIZE},
      {"scratch one byte short", persistent.get(), s, 128, 128, sizes[1].size - 1, LMBCFA_E_MEM_SIZE},
  };
  // Each case spoils one entry of an otherwise valid table; entry 0's alignment word stays 128
  // throughout.
  for (const Case& c : cases) {
    LMBCFA_MEM_TAB t[2] = {{c.size0, 128, c.base0}, {c.size1, c.align1, c.base1}};
    // Preset to a non-null value; only the returned code is checked.
    void* handle = reinterpret_cast<void*>(1);
    EXPECT_EQ(LMBCFA_Create(&ability, t, &handle), c.code) << c.name;
  }
  // A valid table, so the refusals below come from the null pointers and the 16-wide ability
  // alone.
  LMBCFA_MEM_TAB t[2] = {{128, 128, persistent.get()}, {sizes[1].size, 128, s}};
  void* handle = nullptr;
  EXPECT_EQ(LMBCFA_Create(nullptr, t, &handle), LMBCFA_E_NULL);
  EXPECT_EQ(LMBCFA_Create(&ability, t, nullptr), LMBCFA_E_NULL);
  const LMBCFA_ABILITY bad{16, 32, 1};
  EXPECT_EQ(LMBCFA_Create(&bad, t, &handle), LMBCFA_E_ABILITY);
  ASSERT_EQ(LMBCFA_Create(&ability, t, &handle), 0);
  // The handle is the persistent base itself. The instance state lives in caller memory, which the
  // refusal test below writes into directly.
  EXPECT_EQ(handle, persistent.get());
}

// Parameter ids 1, 2 and 3 are method, phase and format, as the list reads below show. The
// defaults are method 1, phase 0 and format 2.
TEST(ImagingDemosaicLibrary, ParametersDefaultsAndRefusals) {
  Instance inst(64, 64);
  EXPECT_EQ(inst.get(LMBCFA_PARAM_METHOD), 1u);
  EXPECT_EQ(inst.get(LMBCFA_PARAM_PHASE), 0u);
  EXPECT_EQ(inst.get(LMBCFA_PARAM_FORMAT), 2u);

  // The accepted ranges show at their ends: method up to 2, phase up to 3, format up to 5, with
  // ids 0 and 4 unknown. The loop leaves method 2, phase 3 and format 5 stored.
  const struct {
    uint32_t id, value;
    int code;
  } singles[] = {
      {1, 2, 0}, {1, 3, LMBCFA_E_PARAM_VALUE}, {2, 3, 0}, {2, 4, LMBCFA_E_PARAM_VALUE}, {3, 5, 0},
      {3, 6, LMBCFA_E_PARAM_VALUE}, {4, 0, LMBCFA_E_PARAM_ID}, {0, 0, LMBCFA_E_PARAM_ID},
      {1, 0xFFFFFFFFu, LMBCFA_E_PARAM_VALUE},
  };
  for (const auto& c : singles) EXPECT_EQ(inst.set(c.id, c.value), c.code) << c.id << "=" << c.value;

  // The payload must be the 8-byte parameter record. Four bytes are refused, as are a null
  // payload, a null handle and command 5.
  LMBCFA_PARAM p{1, 0};
  EXPECT_EQ(LMBCFA_SetConfig(inst.handle, LMBCFA_CMD_PARAM, &p, 4), LMBCFA_E_CFG_SIZE);
  EXPECT_EQ(LMBCFA_SetConfig(inst.handle, LMBCFA_CMD_PARAM, nullptr, 8), LMBCFA_E_NULL);
  EXPECT_EQ(LMBCFA_SetConfig(nullptr, LMBCFA_CMD_PARAM, &p, 8), LMBCFA_E_NULL);
  EXPECT_EQ(LMBCFA_SetConfig(inst.handle, 5, &p, 8), LMBCFA_E_CFG_COMMAND);

  // A list is validated whole before anything is stored.
  LMBCFA_PARAM_LIST list{};
  list.count = 3;
  list.params[0] = {1, 0};
  list.params[1] = {2, 1};
  list.params[2] = {3, 9};
  // The third entry's 9 is out of range, so the whole list is refused and the first two entries
  // are not applied; method and phase keep 2 and 3.
  EXPECT_EQ(LMBCFA_SetConfig(inst.handle, LMBCFA_CMD_PARAM_LIST, &list, sizeof list), LMBCFA_E_PARAM_VALUE);
  EXPECT_EQ(inst.get(LMBCFA_PARAM_METHOD), 2u);
  EXPECT_EQ(inst.get(LMBCFA_PARAM_PHASE), 3u);
  list.params[2] = {3, 4};
  EXPECT_EQ(LMBCFA_SetConfig(inst.handle, LMBCFA_CMD_PARAM_LIST, &list, sizeof list), 0);
  EXPECT_EQ(inst.get(LMBCFA_PARAM_METHOD), 0u);
  EXPECT_EQ(inst.get(LMBCFA_PARAM_PHASE), 1u);
  EXPECT_EQ(inst.get(LMBCFA_PARAM_FORMAT), 4u);
  // Counts of 0 and 257 are refused for both reads and writes.
  for (uint32_t count : {0u, 257u}) {
    list.count = count;
    EXPECT_EQ(LMBCFA_SetConfig(inst.handle, LMBCFA_CMD_PARAM_LIST, &list, sizeof list), LMBCFA_E_PARAM_COUNT);
    EXPECT_EQ(LMBCFA_GetConfig(inst.handle, LMBCFA_CMD_PARAM_LIST, &list, sizeof list), LMBCFA_E_PARAM_COUNT);
  }
  list.count = 1;
  // A size other than sizeof list is refused, even with a count of 1.
  EXPECT_EQ(LMBCFA_SetConfig(inst.handle, LMBCFA_CMD_PARAM_LIST, &list, 2048), LMBCFA_E_CFG_SIZE);
  list.params[0] = {3, 0};
  // A list read fills in values for the given ids, so the preset 0 is replaced by the stored
  // format 4.
  ASSERT_EQ(LMBCFA_GetConfig(inst.handle, LMBCFA_CMD_PARAM_LIST, &list, sizeof list), 0);
  EXPECT_EQ(list.params[0].value, 4u);

  // Restart succeeds with no payload. Default puts method and format back to 1 and 2.
  EXPECT_EQ(LMBCFA_SetConfig(inst.handle, LMBCFA_CMD_RESTART, nullptr, 0), 0);
  EXPECT_EQ(LMBCFA_SetConfig(inst.handle, LMBCFA_CMD_DEFAULT, nullptr, 0), 0);
  EXPECT_EQ(inst.get(LMBCFA_PARAM_METHOD), 1u);
  EXPECT_EQ(inst.get(LMBCFA_PARAM_FORMAT), 2u);

  uint32_t version = 0;
  // Read through the default command, a 4-byte buffer receives a fixed version word; an 8-byte
  // buffer is refused.
  EXPECT_EQ(LMBCFA_GetConfig(inst.handle, LMBCFA_CMD_DEFAULT, &version, 4), 0);
  EXPECT_EQ(version, 0x040722ECu);
  uint64_t wide = 0;
  EXPECT_EQ(LMBCFA_GetConfig(inst.handle, LMBCFA_CMD_DEFAULT, &wide, 8), LMBCFA_E_CFG_SIZE);
  LMBCFA_ABILITY ability{};
  // Read through the restart command, the buffer receives the ability the instance was created
  // with.
  EXPECT_EQ(LMBCFA_GetConfig(inst.handle, LMBCFA_CMD_RESTART, &ability, sizeof ability), 0);
  EXPECT_EQ(ability.width, 64);
  EXPECT_EQ(ability.flags, 1);
  EXPECT_EQ(LMBCFA_GetConfig(inst.handle, 7, &ability, sizeof ability), LMBCFA_E_CFG_COMMAND);
  EXPECT_EQ(LMBCFA_GetConfig(inst.handle, LMBCFA_CMD_PARAM, nullptr, 8), LMBCFA_E_NULL);
  LMBCFA_PARAM badId{9, 0};
  // An unknown id is refused on reads just as on writes.
  EXPECT_EQ(LMBCFA_GetConfig(inst.handle, LMBCFA_CMD_PARAM, &badId, 8), LMBCFA_E_PARAM_ID);
}

TEST(ImagingDemosaicLibrary, ProcessRefusals) {
  Instance inst(64, 64);
  std::vector<uint8_t> in(64 * 64), out(64 * 64 * 4);
  // 8-bit input (descriptor 1) with the default parameters processes without error, and the cases
  // below differ from it in one field each.
  LMBCFA_IMAGE good = image(1, 64, 64, in.data()), dst = image(1, 64, 64, out.data());
  EXPECT_EQ(inst.process(&good, &dst), 0);

  // Formats 2 and 100 pass ZPA_CheckImage (100 with half-width chroma strides and planes), yet
  // Process refuses them as input. A width of 66 exceeds the 64-wide ability.
  struct Case {
    const char* name;
    LMBCFA_IMAGE in;
    int code;
  } cases[] = {
      {"checker-valid format 2", image(2, 64, 64, in.data()), LMBCFA_E_IMG_FORMAT},
      {"checker-valid format 100", [&] {
         LMBCFA_IMAGE im = image(100, 64, 64, in.data());
         im.stride[1] = im.stride[2] = 32;
         im.plane[1] = im.plane[2] = in.data();
         return im;
       }(), LMBCFA_E_IMG_FORMAT},
      {"unknown format", image(299, 64, 64, in.data()), LMBCFA_E_IMG_FORMAT},
      {"31 wide", image(1, 31, 64, in.data()), LMBCFA_E_IMG_SIZE},
      {"wider than the ability", image(1, 66, 64, in.data()), LMBCFA_E_IMG_SIZE},
      {"zero height", image(1, 64, 0, in.data()), LMBCFA_E_IMG_SIZE},
      {"short stride", image(1, 64, 64, in.data(), 63), LMBCFA_E_IMG_STRIDE},
      {"no plane", image(1, 64, 64, nullptr), LMBCFA_E_IMG_PLANE},
  };
  for (Case& c : cases) EXPECT_EQ(inst.process(&c.in, &dst), c.code) << c.name;

  // The output image is checked as well, with the same plane code.
  LMBCFA_IMAGE noPlane = image(1, 64, 64, nullptr);
  EXPECT_EQ(inst.process(&good, &noPlane), LMBCFA_E_IMG_PLANE);
  EXPECT_EQ(inst.process(&good, &dst, 2), LMBCFA_E_PROC_TYPE);
  // A list size 4 above LMBCFA_IMAGE_LIST_SIZE is refused.
  EXPECT_EQ(inst.process(&good, &dst, 1, 4 + LMBCFA_IMAGE_LIST_SIZE), LMBCFA_E_LIST_SIZE);
  EXPECT_EQ(inst.process(nullptr, &dst), LMBCFA_E_NULL);
  EXPECT_EQ(inst.process(&good, nullptr), LMBCFA_E_NULL);
  LMBCFA_IMAGE* list = &good;
  EXPECT_EQ(LMBCFA_Process(inst.handle, 1, nullptr, LMBCFA_IMAGE_LIST_SIZE, &list, LMBCFA_IMAGE_LIST_SIZE),
            LMBCFA_E_NULL);
  EXPECT_EQ(LMBCFA_Process(nullptr, 1, &list, LMBCFA_IMAGE_LIST_SIZE, &list, LMBCFA_IMAGE_LIST_SIZE), LMBCFA_E_NULL);

  // An instance whose flags were cleared is disabled.
  reinterpret_cast<int32_t*>(inst.handle)[2] = 0;
  // With the third 32-bit word of the instance cleared, Process reports disabled and parameter
  // writes report an unknown id.
  EXPECT_EQ(inst.process(&good, &dst), LMBCFA_E_DISABLED);
  EXPECT_EQ(inst.set(LMBCFA_PARAM_METHOD, 0), LMBCFA_E_PARAM_ID);
  // Restores the word so the next check reaches the configuration.
  reinterpret_cast<int32_t*>(inst.handle)[2] = 1;
  // A configuration word corrupted behind the library's back is caught at processing.
  reinterpret_cast<uint32_t*>(inst.handle)[3] = 7;
  // Word 3 set to 7, outside every range the parameter writes accept, is refused at processing.
  EXPECT_EQ(inst.process(&good, &dst), LMBCFA_E_CFG_RANGE);
}

// Strides count samples at every depth: a 10- or 12-bit image whose stride is
// its width is what the converter hands over.
TEST(ImagingDemosaicLibrary, StrideCountsSamplesAtEveryDepth) {
  // Formats 2 and 5 are paired with 8 bits, 1 and 4 with 10, and 0 and 3 with 12. Strides of at
  // least the width are accepted; anything shorter, including 0, is refused by both the checker
  // and Process.
  const int w = 64, h = 40;
  Instance inst(64, 64);
  std::vector<uint16_t> words(w * h, 100);
  std::vector<uint8_t> out(w * h * 4);
  const struct {
    uint32_t format;
    int bits;
  } depths[] = {{2, 8}, {5, 8}, {1, 10}, {4, 10}, {0, 12}, {3, 12}};
  for (const auto& d : depths) {
    ASSERT_EQ(inst.set(LMBCFA_PARAM_FORMAT, d.format), 0);
    // Descriptor 1 goes with 8-bit input, 302 with 10-bit and 306 with 12-bit.
    const int descriptor = d.bits == 8 ? 1 : (d.bits == 10 ? 302 : 306);
    for (int stride : {w, w + 1, 2 * w, w - 1, w / 2, 0}) {
      SCOPED_TRACE(testing::Message() << "bits " << d.bits << " format " << d.format << " stride " << stride);
      LMBCFA_IMAGE in = image(descriptor, w, h, words.data(), stride), dst = image(1, w, h, out.data());
      EXPECT_EQ(ZPA_CheckImage(&in), stride >= w ? 0 : LMBCFA_E_IMG_STRIDE);
      EXPECT_EQ(inst.process(&in, &dst), stride >= w ? 0 : LMBCFA_E_IMG_STRIDE);
    }
  }
}

// Bilinear needs 2wh rounded up to 128 bytes, and Hamilton three times that. For 40000x30000,
// bilinear's 2.4e9 fits in 32 bits while three times it does not; 65535 square is too large for
// both.
TEST(ImagingDemosaicLibrary, BufferSizesOfEachKernel) {
  const struct {
    int w, h;
    int hamiltonCode;
    uint32_t hamilton;
    int bilinearCode;
    uint32_t bilinear;
  } cases[] = {
      {32, 32, 0, 3 * 2048, 0, 2048},
      {33, 33, 0, 3 * 2304, 0, 2304},  // 2178 bytes rounded up to 128
      {1, 1, 0, 3 * 128, 0, 128},
      {0, 32, LMBCFA_E_DIMENSION, 0, LMBCFA_E_DIMENSION, 0},
      {32, -1, LMBCFA_E_DIMENSION, 0, LMBCFA_E_DIMENSION, 0},
      {40000, 30000, LMBCFA_E_MEM_LIMIT, 0, 0, 2400000000u},  // only three planes are too many
      {65535, 65535, LMBCFA_E_MEM_LIMIT, 0, LMBCFA_E_MEM_LIMIT, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    // Preset to 7 so that a refused call can be seen to leave the output untouched.
    uint32_t size = 7;
    EXPECT_EQ(LMBCFA_Hamilton_BufferSize(c.w, c.h, &size), c.hamiltonCode);
    EXPECT_EQ(size, c.hamiltonCode ? 7u : c.hamilton);
    size = 7;
    EXPECT_EQ(LMBCFA_Bilinear_BufferSize(c.w, c.h, &size), c.bilinearCode);
    EXPECT_EQ(size, c.bilinearCode ? 7u : c.bilinear);
  }
  EXPECT_EQ(LMBCFA_Hamilton_BufferSize(32, 32, nullptr), LMBCFA_E_NULL);
  EXPECT_EQ(LMBCFA_Bilinear_BufferSize(32, 32, nullptr), LMBCFA_E_NULL);
}

TEST(ImagingDemosaicLibrary, ImageCheckerRulesPerFormat) {
  uint8_t px[16] = {};
  // A descriptor with every plane present and generous strides, then one field spoilt.
  auto desc = [&](int format, int w, int h) {
    // Every plane is present, stride 0 is 4w and the others are w, so each case fails only through
    // the field it changes.
    LMBCFA_IMAGE im{format, w, h, {4 * w, w, w, w}, {px, px, px, px}};
    return im;
  };
  // Returns a copy of the descriptor with change applied.
  auto with = [](LMBCFA_IMAGE im, auto change) {
    change(im);
    return im;
  };
  // Formats 1 and 307 are known, 0 and 308 are not, and height 0 is refused. 100 needs even width
  // and height, 103 only even width. 100 takes half-width strides on planes 1 and 2, and 102 needs
  // plane 1 at full width. 104, 201 and 203 need stride 0 of at least 2w, 3w and 4w. 200 needs
  // plane 2 but not 3; 204 needs plane 3 with stride at least w. Size faults come before stride
  // faults, and stride before plane.
  struct Case {
    const char* name;
    LMBCFA_IMAGE im;
    int code;
  } cases[] = {
      {"format 1", desc(1, 5, 3), 0},
      {"format 307", desc(307, 5, 3), 0},
      {"unknown format 0", desc(0, 4, 4), LMBCFA_E_IMG_FORMAT},
      {"unknown format 308", desc(308, 4, 4), LMBCFA_E_IMG_FORMAT},
      {"format 1 without height", desc(1, 4, 0), LMBCFA_E_IMG_SIZE},
      {"format 100 odd width", desc(100, 5, 4), LMBCFA_E_IMG_SIZE},
      {"format 100 odd height", desc(100, 4, 5), LMBCFA_E_IMG_SIZE},
      {"format 103 odd height", desc(103, 4, 5), 0},
      {"format 103 odd width", desc(103, 5, 4), LMBCFA_E_IMG_SIZE},
      {"format 100 half strides", with(desc(100, 8, 4), [](auto& im) { im.stride[1] = im.stride[2] = 4; }), 0},
      {"format 100 stride 2 short", with(desc(100, 8, 4), [](auto& im) { im.stride[2] = 3; }), LMBCFA_E_IMG_STRIDE},
      {"format 102 stride 1 short", with(desc(102, 8, 4), [](auto& im) { im.stride[1] = 7; }), LMBCFA_E_IMG_STRIDE},
      {"format 102 without plane 1", with(desc(102, 8, 4), [](auto& im) { im.plane[1] = nullptr; }),
       LMBCFA_E_IMG_PLANE},
      {"format 104 stride 2w", with(desc(104, 8, 4), [](auto& im) { im.stride[0] = 16; }), 0},
      {"format 104 stride 2w - 1", with(desc(104, 8, 4), [](auto& im) { im.stride[0] = 15; }), LMBCFA_E_IMG_STRIDE},
      {"format 201 stride 3w - 1", with(desc(201, 8, 4), [](auto& im) { im.stride[0] = 23; }), LMBCFA_E_IMG_STRIDE},
      {"format 203 stride 4w - 1", with(desc(203, 8, 4), [](auto& im) { im.stride[0] = 31; }), LMBCFA_E_IMG_STRIDE},
      {"format 200 without plane 2", with(desc(200, 8, 4), [](auto& im) { im.plane[2] = nullptr; }),
       LMBCFA_E_IMG_PLANE},
      {"format 200 ignores plane 3", with(desc(200, 8, 4), [](auto& im) { im.plane[3] = nullptr; }), 0},
      {"format 204 stride 3 short", with(desc(204, 8, 4), [](auto& im) { im.stride[3] = 7; }), LMBCFA_E_IMG_STRIDE},
      {"format 204 without plane 3", with(desc(204, 8, 4), [](auto& im) { im.plane[3] = nullptr; }),
       LMBCFA_E_IMG_PLANE},
      {"size before strides", with(desc(1, 0, 4), [](auto& im) { im.stride[0] = -1; }), LMBCFA_E_IMG_SIZE},
      {"strides before planes", with(desc(1, 8, 4), [](auto& im) { im.stride[0] = 7, im.plane[0] = nullptr; }),
       LMBCFA_E_IMG_STRIDE},
  };
  for (const Case& c : cases) EXPECT_EQ(ZPA_CheckImage(&c.im), c.code) << c.name;
  // A null descriptor gives the null code.
  EXPECT_EQ(ZPA_CheckImage(nullptr), LMBCFA_E_NULL);
}

TEST(ImagingDemosaicLibrary, MemoryTableCheckerRulesInEntryOrder) {
  // Both blocks are 128-aligned, so +64 is aligned to 64 but not 128, and +1 is aligned to
  // neither.
  Block a = alignedBlock(256), b = alignedBlock(256);
  char* pa = static_cast<char*>(a.get());
  char* pb = static_cast<char*>(b.get());
  // Entries are checked in order up to count, and the first fault is reported. A null base, an
  // alignment word of 64 against a requested 128, a base off the requested alignment, a requested
  // alignment of 0, and a count of 0 or less are each refused.
  struct Case {
    const char* name;
    LMBCFA_MEM_TAB t[2];
    int count;
    uint32_t alignment;
    int code;
  } cases[] = {
      {"both good", {{8, 128, pa}, {8, 128, pb}}, 2, 128, 0},
      {"alignment 64 asked", {{8, 64, pa + 64}, {8, 64, pb}}, 2, 64, 0},
      {"second entry not checked for count 1", {{8, 128, pa}, {8, 128, nullptr}}, 1, 128, 0},
      {"no base", {{8, 128, pa}, {8, 128, nullptr}}, 2, 128, LMBCFA_E_MEM_BASE},
      {"alignment word", {{8, 128, pa}, {8, 64, pb}}, 2, 128, LMBCFA_E_MEM_ALIGNMENT},
      {"base misaligned", {{8, 128, pa}, {8, 128, pb + 64}}, 2, 128, LMBCFA_E_MEM_MISALIGNED},
      {"first entry's fault first", {{8, 128, pa + 1}, {8, 128, nullptr}}, 2, 128, LMBCFA_E_MEM_MISALIGNED},
      {"alignment 0", {{8, 0, pa}, {8, 0, pb}}, 2, 0, LMBCFA_E_MEM_ALIGNMENT},
      {"count 0", {{8, 128, pa}, {8, 128, pb}}, 0, 128, LMBCFA_E_NULL},
      {"negative count", {{8, 128, pa}, {8, 128, pb}}, -1, 128, LMBCFA_E_NULL},
  };
  for (const Case& c : cases) EXPECT_EQ(ZPA_CheckMemTab(c.t, c.count, c.alignment), c.code) << c.name;
  EXPECT_EQ(ZPA_CheckMemTab(nullptr, 2, 128), LMBCFA_E_NULL);
}

TEST(ImagingDemosaicLibrary, ProcessRunsTheConfiguredKernel) {
  const int w = 48, h = 40;
  // A 48x40 frame on an instance created for 64x64, so images smaller than the ability are
  // accepted.
  Instance inst(64, 64);
  std::mt19937 rng(5);
  ref::Bayer bayer{w, h, std::vector<int>(w * h)};
  std::vector<uint16_t> words(w * h);
  // Each random 10-bit value goes to both the reference frame and the 16-bit input.
  for (int i = 0; i < w * h; ++i) words[i] = static_cast<uint16_t>(bayer.v[i] = rng() % 1024);
  for (uint32_t method = 0; method < 3; ++method)
    for (uint32_t format : {1u, 4u}) {  // 10-bit to RGB, 10-bit to RGBA
      ASSERT_EQ(inst.set(LMBCFA_PARAM_METHOD, method), 0);
      ASSERT_EQ(inst.set(LMBCFA_PARAM_PHASE, 3), 0);
      ASSERT_EQ(inst.set(LMBCFA_PARAM_FORMAT, format), 0);
      // Formats 3 and above produce four channels.
      const int ch = format >= 3 ? 4 : 3;
      std::vector<uint8_t> out(w * h * ch);
      LMBCFA_IMAGE in = image(302, w, h, words.data()), dst = image(1, w, h, out.data());
      ASSERT_EQ(inst.process(&in, &dst), 0);
      // The reference runs with phase 3, maximum 1023 and shift 2, matching the parameters just
      // set.
      const ref::Rgb want = method == 0   ? ref::nearest(bayer, 3, 1023, 2, ch)
                            : method == 1 ? ref::bilinear(bayer, 3, 1023, 2, ch)
                                          : ref::hamilton(bayer, 3, 1023, 2, ch);
      EXPECT_EQ(out, want.px) << "method " << method << " format " << format;
    }
}

TEST(ImagingDemosaicLibrary, DoNothingEntryPointsExist) {
  // Called with no arguments; the test checks only that they link and return.
  LMBCFA_image_cfaing_rgb_OPT();
  LMBCFA_image_cfaing_rgba_OPT();
}

}  // namespace
