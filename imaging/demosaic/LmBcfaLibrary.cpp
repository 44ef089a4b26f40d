// The LMBCFA_ frame: memory query, creation inside caller memory, parameters
// and processing. Nothing here allocates or keeps global state.
#include <cstdint>
#include <cstring>

#include "LmImaging.h"

namespace lmbcfa {
namespace {

// Size of memory table entry 0, the block that holds the Instance record.
constexpr uint32_t kPersistentSize = 128;
// Cap on every size this file reports, so that each fits the uint32_t size fields.
constexpr uint64_t kSizeLimit = 0xFFFFFC00u;
// Indexed by parameter id. Entry 0 is never read, because checkParam rejects id 0 first.
constexpr uint32_t kMaxValue[4] = {0, 2, 3, 5};  // per parameter id: method, phase, format

// Lives at the start of the persistent block; the handle is its address.
struct Instance {
  // Width and height are the largest frame Process accepts. Bit 0 of flags gates parameter access
  // and processing.
  int32_t width, height, flags;
  uint32_t method, phase, format;
  // Points at memTab[1].base; dispatch hands it to the bilinear and Hamilton kernels.
  void* scratch;
};
static_assert(sizeof(Instance) <= kPersistentSize, "instance record fits the persistent block");

// Requires at least 32 x 32 and flags exactly 1. GetMemSize and Create apply the same test, so
// sizes queried for an ability that passes also pass at Create.
int checkAbility(const LMBCFA_ABILITY* a) {
  return (a->width > 31 && a->height > 31 && a->flags == 1) ? 0 : LMBCFA_E_ABILITY;
}

// Example: 33 x 33 gives 2178 bytes, which rounds up to 2304.
uint64_t planeBytes(int w, int h) {  // A: two bytes per pixel, rounded up to 128
  const uint64_t a = 2ull * static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
  return (a + 127) & ~uint64_t{127};
}

// The multiplication is done in 64 bits, so a large w x h is caught by the limit test rather than
// wrapping.
int bufferSize(int w, int h, uint64_t planes, uint32_t* size) {
  if (!size) return LMBCFA_E_NULL;
  if (w <= 0 || h <= 0) return LMBCFA_E_DIMENSION;
  const uint64_t bytes = planes * planeBytes(w, h);
  if (bytes > kSizeLimit) return LMBCFA_E_MEM_LIMIT;
  *size = static_cast<uint32_t>(bytes);
  return 0;
}

// Takes the larger of the Hamilton (3 planes) and bilinear (1 plane) sizes. Example: 1920 x 1080
// gives A = 4147200, so the result is 12441600. An error from either size call is returned
// unchanged.
int scratchSize(int w, int h, uint64_t& size) {
  uint32_t ham = 0, bil = 0;
  if (int rc = LMBCFA_Hamilton_BufferSize(w, h, &ham)) return rc;
  if (int rc = LMBCFA_Bilinear_BufferSize(w, h, &bil)) return rc;
  size = ((ham > bil ? uint64_t{ham} : uint64_t{bil}) + 127) & ~uint64_t{127};
  return 0;
}

// Defaults are bilinear, phase 0 and format 2 (8-bit to RGB). Dimensions, flags and the scratch
// pointer are left as they are.
void setDefaults(Instance* inst) {
  inst->method = LMBCFA_METHOD_BILINEAR;
  inst->phase = 0;
  inst->format = 2;
}

// Reads skip the value test because they overwrite the value. The id test comes first, so
// kMaxValue is indexed only with 1 to 3.
int checkParam(const Instance* inst, const LMBCFA_PARAM& p, bool forWrite) {
  if (p.id < 1 || p.id > 3 || !(inst->flags & 1)) return LMBCFA_E_PARAM_ID;
  if (forWrite && p.value > kMaxValue[p.id]) return LMBCFA_E_PARAM_VALUE;
  return 0;
}

// The caller must have checked the id already: every id other than 1 or 2 maps to format.
uint32_t& paramSlot(Instance* inst, uint32_t id) {
  return id == LMBCFA_PARAM_METHOD ? inst->method : (id == LMBCFA_PARAM_PHASE ? inst->phase : inst->format);
}

// An image list is the address of a pointer to a descriptor; this reads that pointer.
const LMBCFA_IMAGE* firstImage(void* list) { return *static_cast<LMBCFA_IMAGE* const*>(list); }

// Bit depth comes from the instance's format parameter, not from the descriptor. format % 3 gives
// 0 for 12 bits, 1 for 10 and 2 for 8, so format 4 is 10-bit to RGBA with maxValue 1023. Any
// method other than nearest or bilinear runs Hamilton.
void dispatch(const Instance* inst, const LMBCFA_IMAGE* in, const LMBCFA_IMAGE* out) {
  const int w = in->width, h = in->height, phase = static_cast<int>(inst->phase);
  const bool rgba = inst->format >= 3;
  const int bits = (inst->format % 3 == 0) ? 12 : (inst->format % 3 == 1 ? 10 : 8);
  const int maxValue = (1 << bits) - 1;
  uint8_t* dst = static_cast<uint8_t*>(out->plane[0]);
  void* scratch = inst->scratch;
  if (bits == 8) {
    const uint8_t* src = static_cast<const uint8_t*>(in->plane[0]);
    switch (inst->method) {
      case LMBCFA_METHOD_NEAREST:
        (rgba ? LMBCFA_Nearest_RGBA_08U : LMBCFA_Nearest_RGB_08U)(src, w, h, phase, dst, maxValue);
        break;
      case LMBCFA_METHOD_BILINEAR:
        (rgba ? LMBCFA_Bilinear_RGBA_08U : LMBCFA_Bilinear_RGB_08U)(src, w, h, phase, dst, maxValue, scratch);
        break;
      default:
        (rgba ? LMBCFA_Hamilton_RGBA_08U : LMBCFA_Hamilton_RGB_08U)(src, w, h, phase, dst, maxValue, scratch);
        break;
    }
    return;
  }
  const uint16_t* src = static_cast<const uint16_t*>(in->plane[0]);
  switch (inst->method) {
    case LMBCFA_METHOD_NEAREST:
      (rgba ? LMBCFA_Nearest_RGBA_16U : LMBCFA_Nearest_RGB_16U)(src, w, h, phase, dst, maxValue, bits - 8);
      break;
    case LMBCFA_METHOD_BILINEAR:
      (rgba ? LMBCFA_Bilinear_RGBA_16U : LMBCFA_Bilinear_RGB_16U)(src, w, h, phase, dst, maxValue, bits, scratch);
      break;
    default:
      (rgba ? LMBCFA_Hamilton_RGBA_16U : LMBCFA_Hamilton_RGB_16U)(src, w, h, phase, dst, maxValue, bits, scratch);
      break;
  }
}

}  // namespace
}  // namespace lmbcfa

using lmbcfa::Instance;

extern "C" {

// Three planes of A, where A = 2wh rounded up to 128.
int LMBCFA_Hamilton_BufferSize(int width, int height, uint32_t* size) {
  return lmbcfa::bufferSize(width, height, 3, size);
}

int LMBCFA_Bilinear_BufferSize(int width, int height, uint32_t* size) {
  return lmbcfa::bufferSize(width, height, 1, size);
}

// Writes both entries with a null base and 128-byte alignment. The caller must supply the bases
// before calling Create. The limit test covers the two blocks together.
int LMBCFA_GetMemSize(const LMBCFA_ABILITY* ability, LMBCFA_MEM_TAB* memTab) {
  if (!ability || !memTab) return LMBCFA_E_NULL;
  if (int rc = lmbcfa::checkAbility(ability)) return rc;
  uint64_t scratch = 0;
  if (int rc = lmbcfa::scratchSize(ability->width, ability->height, scratch)) return rc;
  if (scratch + lmbcfa::kPersistentSize > lmbcfa::kSizeLimit) return LMBCFA_E_MEM_LIMIT;
  memTab[0] = LMBCFA_MEM_TAB{lmbcfa::kPersistentSize, LMBCFA_MEM_ALIGNMENT, nullptr};
  memTab[1] = LMBCFA_MEM_TAB{static_cast<uint32_t>(scratch), LMBCFA_MEM_ALIGNMENT, nullptr};
  return 0;
}

// Memory is checked before the ability, and sizes are checked last. The handle is the address of
// the persistent block, so that block and the scratch block must stay valid for as long as the
// handle is used. Only sizeof(Instance) bytes are zeroed.
int LMBCFA_Create(const LMBCFA_ABILITY* ability, LMBCFA_MEM_TAB* memTab, void** handle) {
  if (!ability || !memTab || !handle) return LMBCFA_E_NULL;
  if (int rc = ZPA_CheckMemTab(memTab, LMBCFA_MEM_TAB_COUNT, LMBCFA_MEM_ALIGNMENT)) return rc;
  if (int rc = lmbcfa::checkAbility(ability)) return rc;
  if (memTab[0].size < lmbcfa::kPersistentSize) return LMBCFA_E_MEM_SIZE;
  uint64_t need = 0;
  if (int rc = lmbcfa::scratchSize(ability->width, ability->height, need)) return rc;
  if (memTab[1].size < need) return LMBCFA_E_MEM_SIZE;
  auto* inst = static_cast<Instance*>(memTab[0].base);
  std::memset(inst, 0, sizeof(Instance));
  inst->width = ability->width;
  inst->height = ability->height;
  inst->flags = ability->flags;
  inst->scratch = memTab[1].base;
  lmbcfa::setDefaults(inst);
  *handle = inst;
  return 0;
}

int LMBCFA_SetConfig(void* handle, int command, void* data, int size) {
  if (!handle) return LMBCFA_E_NULL;
  auto* inst = static_cast<Instance*>(handle);
  switch (command) {
    case LMBCFA_CMD_PARAM: {
      if (!data) return LMBCFA_E_NULL;
      if (size != static_cast<int>(sizeof(LMBCFA_PARAM))) return LMBCFA_E_CFG_SIZE;
      const auto& p = *static_cast<const LMBCFA_PARAM*>(data);
      if (int rc = lmbcfa::checkParam(inst, p, true)) return rc;
      lmbcfa::paramSlot(inst, p.id) = p.value;
      return 0;
    }
    case LMBCFA_CMD_PARAM_LIST: {
      if (!data) return LMBCFA_E_NULL;
      if (size != static_cast<int>(sizeof(LMBCFA_PARAM_LIST))) return LMBCFA_E_CFG_SIZE;
      const auto& list = *static_cast<const LMBCFA_PARAM_LIST*>(data);
      // The count must lie in 1 to 256, the capacity of params.
      if (list.count < 1 || list.count > 256) return LMBCFA_E_PARAM_COUNT;
      // Every entry is checked before any is written, so one bad entry leaves the instance
      // unchanged. When an id repeats, the later entry wins.
      for (uint32_t i = 0; i < list.count; ++i)
        if (int rc = lmbcfa::checkParam(inst, list.params[i], true)) return rc;
      for (uint32_t i = 0; i < list.count; ++i) lmbcfa::paramSlot(inst, list.params[i].id) = list.params[i].value;
      return 0;
    }
    case LMBCFA_CMD_DEFAULT:
      lmbcfa::setDefaults(inst);
      return 0;
    case LMBCFA_CMD_RESTART:
      // Accepted but changes nothing.
      return 0;
    default:
      return LMBCFA_E_CFG_COMMAND;
  }
}

// Unlike SetConfig, every command here needs data.
int LMBCFA_GetConfig(void* handle, int command, void* data, int size) {
  if (!handle || !data) return LMBCFA_E_NULL;
  auto* inst = static_cast<Instance*>(handle);
  switch (command) {
    case LMBCFA_CMD_PARAM: {
      if (size != static_cast<int>(sizeof(LMBCFA_PARAM))) return LMBCFA_E_CFG_SIZE;
      auto& p = *static_cast<LMBCFA_PARAM*>(data);
      // The caller sets p.id; the value is written back into the caller's record.
      if (int rc = lmbcfa::checkParam(inst, p, false)) return rc;
      p.value = lmbcfa::paramSlot(inst, p.id);
      return 0;
    }
    case LMBCFA_CMD_PARAM_LIST: {
      if (size != static_cast<int>(sizeof(LMBCFA_PARAM_LIST))) return LMBCFA_E_CFG_SIZE;
      auto& list = *static_cast<LMBCFA_PARAM_LIST*>(data);
      if (list.count < 1 || list.count > 256) return LMBCFA_E_PARAM_COUNT;
      for (uint32_t i = 0; i < list.count; ++i)
        if (int rc = lmbcfa::checkParam(inst, list.params[i], false)) return rc;
      for (uint32_t i = 0; i < list.count; ++i) list.params[i].value = lmbcfa::paramSlot(inst, list.params[i].id);
      return 0;
    }
    // On reads the command numbers mean something else: DEFAULT returns the version word and
    // RESTART returns the ability.
    case LMBCFA_CMD_DEFAULT:  // version word
      if (size != 4) return LMBCFA_E_CFG_SIZE;
      *static_cast<uint32_t*>(data) = LMBCFA_VERSION;
      return 0;
    case LMBCFA_CMD_RESTART: {  // ability
      if (size != static_cast<int>(sizeof(LMBCFA_ABILITY))) return LMBCFA_E_CFG_SIZE;
      *static_cast<LMBCFA_ABILITY*>(data) = LMBCFA_ABILITY{inst->width, inst->height, inst->flags};
      return 0;
    }
    default:
      return LMBCFA_E_CFG_COMMAND;
  }
}

int LMBCFA_Process(void* handle, int processType, void* inList, int inSize, void* outList, int outSize) {
  if (!inList || !handle || !outList) return LMBCFA_E_NULL;
  const auto* inst = static_cast<const Instance*>(handle);
  if (processType != LMBCFA_PROCESS_DEMOSAIC) return LMBCFA_E_PROC_TYPE;
  if (!(inst->flags & 1)) return LMBCFA_E_DISABLED;
  if (inSize != LMBCFA_IMAGE_LIST_SIZE || outSize != LMBCFA_IMAGE_LIST_SIZE) return LMBCFA_E_LIST_SIZE;
  const LMBCFA_IMAGE* in = lmbcfa::firstImage(inList);
  if (!in) return LMBCFA_E_NULL;
  if (int rc = ZPA_CheckImage(in)) return rc;
  // ZPA_CheckImage also accepts other formats, but only 1 and 300 to 307 pass this test.
  if (in->format != 1 && (in->format < 300 || in->format > 307)) return LMBCFA_E_IMG_FORMAT;
  const LMBCFA_IMAGE* out = lmbcfa::firstImage(outList);
  if (!out) return LMBCFA_E_NULL;
  // Frames must lie between 32 x 32 and the created size, which keeps the frame within the scratch
  // block sized at Create.
  if (in->width < 32 || in->height < 32 || in->width > inst->width || in->height > inst->height)
    return LMBCFA_E_IMG_SIZE;
  // Only the output descriptor's plane 0 is checked; its other fields are not examined.
  if (!in->plane[0] || !out->plane[0]) return LMBCFA_E_IMG_PLANE;
  // Rejects settings that dispatch has no case for.
  if (inst->method > 2 || inst->phase > 3 || inst->format > 5) return LMBCFA_E_CFG_RANGE;
  lmbcfa::dispatch(inst, in, out);
  return 0;
}

void LMBCFA_image_cfaing_rgb_OPT(void) {}
void LMBCFA_image_cfaing_rgba_OPT(void) {}

}  // extern "C"
