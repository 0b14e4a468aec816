#include "data/display_list.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/errors.h"
#include "base/internal/file_descriptor.h"
#include "base/internal/platform.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace dravello {

namespace {

constexpr size_t kBatch = 256;

// Bit k of a block mask is set where byte k of a 64-byte block may be a break: every byte of
// code 0 to 13, so CR, LF and NUL and a few other controls, which Splitter::Break passes over.
#if defined(__x86_64__) || defined(__i386__)
#define DRAVELLO_HAVE_AVX2_PATH 1
__attribute__((target("avx2"))) inline uint64_t CandidateMask64Avx2(const char* p) {
  const __m256i thirteen = _mm256_set1_epi8(13);
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  const __m256i ha = _mm256_cmpeq_epi8(_mm256_min_epu8(a, thirteen), a);
  const __m256i hb = _mm256_cmpeq_epi8(_mm256_min_epu8(b, thirteen), b);
  return static_cast<uint32_t>(_mm256_movemask_epi8(ha)) |
         (static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(hb))) << 32);
}
#endif

#if defined(__SSE2__)
inline uint64_t CandidateMask64Sse2(const char* p) {
  const __m128i thirteen = _mm_set1_epi8(13);
  uint64_t mask = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const __m128i hit = _mm_cmpeq_epi8(_mm_min_epu8(v, thirteen), v);
    mask |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << (16 * i);
  }
  return mask;
}
#endif

// Splits a text into lines as it arrives: Scan handles the whole 64-byte blocks of what is there
// so far, Finish the rest. Lines go to the sink in batches.
class Splitter {
 public:
  Splitter(LineBatchSink sink, void* context) : sink_(sink), context_(context) {}

  // Splits the blocks below available; base may move between calls (a buffer that grew).
  // Returns false once a NUL has ended the text.
  bool Scan(const char* base, size_t available);
  // Splits what is left of [0, size) and hands out the last lines. Returns where the text ends:
  // size, or the first NUL.
  size_t Finish(const char* base, size_t size) {
    base_ = base;
    if (!ended_) {
      end_ = size;
      for (size_t i = pos_; i < size; ++i) {
        const char c = base_[i];
        if ((c == '\r' || c == '\n' || c == '\0') && !Break(i)) break;
      }
    }
    // The last line needs no break; a final break adds no empty line.
    if (line_ < end_) Emit(line_, end_);
    Flush();
    return end_;
  }

  // The block loop; public for the instruction-set variants below.
  template <uint64_t (*kMask)(const char*)>
  __attribute__((always_inline)) void ScanBlocks(size_t available) {
    size_t i = pos_;
    for (; i + 64 <= available; i += 64) {
      uint64_t mask = kMask(base_ + i);
      while (mask != 0) {
        const size_t q = i + static_cast<size_t>(__builtin_ctzll(mask));
        if (!Break(q)) {
          pos_ = q;
          return;
        }
        mask &= mask - 1;
      }
    }
    pos_ = i;
  }

 private:
  void Emit(size_t begin, size_t end) {
    pairs_[2 * count_] = begin;
    pairs_[2 * count_ + 1] = end;
    if (++count_ == kBatch) Flush();
  }
  void Flush() {
    if (count_ != 0) sink_(context_, pairs_, count_);
    count_ = 0;
  }
  // Handles the byte at q, a break or another control; returns false at a NUL, which ends the
  // text.
  bool Break(size_t q) {
    const char c = base_[q];
    if (c == '\0') {
      ended_ = true;
      end_ = q;
      return false;
    }
    if (c != '\n' && c != '\r') return true;
    if (c == '\n' && q == skip_lf_) {  // the LF of a CR LF
      line_ = q + 1;
      return true;
    }
    Emit(line_, q);
    line_ = q + 1;
    if (c == '\r') skip_lf_ = q + 1;
    return true;
  }

  LineBatchSink sink_;
  void* context_;
  const char* base_ = nullptr;
  size_t pos_ = 0;   // the next byte to examine
  size_t line_ = 0;  // where the current line began
  size_t skip_lf_ = static_cast<size_t>(-1);
  size_t end_ = 0;
  bool ended_ = false;
  size_t count_ = 0;
  size_t pairs_[2 * kBatch];
};

#if defined(DRAVELLO_HAVE_AVX2_PATH)
__attribute__((target("avx2"))) void ScanBlocksAvx2(Splitter* s, size_t available) {
  s->ScanBlocks<CandidateMask64Avx2>(available);
}
#endif
#if defined(__SSE2__)
void ScanBlocksSse2(Splitter* s, size_t available) {
  s->ScanBlocks<CandidateMask64Sse2>(available);
}
#endif

bool Splitter::Scan(const char* base, size_t available) {
  base_ = base;
  if (ended_) return false;
#if defined(DRAVELLO_HAVE_AVX2_PATH)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) {
    ScanBlocksAvx2(this, available);
    return !ended_;
  }
#endif
#if defined(__SSE2__)
  ScanBlocksSse2(this, available);
#else
  (void)available;
#endif
  return !ended_;
}

}  // namespace

void ScanLines(std::string_view text, LineBatchSink sink, void* context) {
  Splitter splitter(sink, context);
  splitter.Scan(text.data(), text.size());
  splitter.Finish(text.data(), text.size());
}

namespace {

[[noreturn]] void ThrowOpenError(const std::string& path, int error) {
  throw FileOpenError(path, ErrorText(error));
}

// Reads the whole file at path through buffer, which offers data(), capacity(), Grow(n),
// SetSize(n) and Arrived(size): the bytes [0, size) are there; false stops the reading. Regular
// files are read into a buffer of their size in steps of a few hundred kilobytes, so that the
// caller can look at each step while it is still in the cache; other files (pipes, devices) in
// growing steps.
template <typename Buffer>
void ReadWholeFile(const std::string& path, Buffer& buffer) {
  Fd fd(platform::OpenForReading(path));
  if (fd.get() < 0) ThrowOpenError(path, errno);
  platform::FileStatus info;
  if (platform::StatusOf(fd.get(), &info) != 0) ThrowOpenError(path, errno);
  if (info.is_directory) ThrowOpenError(path, EISDIR);

  const size_t expected = info.is_regular ? static_cast<size_t>(info.size) : 0;
  // One byte more than the file's size, so that the final read sees the end without a new step.
  buffer.Grow(std::max<size_t>(expected + 1, 1 << 16));
  constexpr size_t kStep = size_t{256} << 10;
  size_t size = 0;
  for (;;) {
    if (size == buffer.capacity()) buffer.Grow(buffer.capacity() * 2);
    const size_t want = std::min(buffer.capacity() - size, kStep);
    const ptrdiff_t n = platform::Read(fd.get(), buffer.data() + size, want);
    if (n < 0) ThrowOpenError(path, errno);
    if (n == 0) break;
    size += static_cast<size_t>(n);
    if (!buffer.Arrived(size)) break;
  }
  buffer.SetSize(size);
}

// A std::string as ReadWholeFile's buffer. A NUL ends the text: the reading stops at the step
// that brings it, and the text is cut there.
class StringBuffer {
 public:
  explicit StringBuffer(std::string* s) : s_(s) {}
  char* data() { return s_->data(); }
  size_t capacity() const { return s_->size(); }
  void Grow(size_t n) { s_->resize(n); }
  bool Arrived(size_t size) {
    const void* nul = std::memchr(s_->data() + seen_, '\0', size - seen_);
    if (nul != nullptr) {
      end_ = static_cast<size_t>(static_cast<const char*>(nul) - s_->data());
      return false;
    }
    seen_ = size;
    return true;
  }
  void SetSize(size_t n) {
    n = std::min(n, end_);
    s_->resize(n);
    if (s_->capacity() > n + n / 8 + 4096) s_->shrink_to_fit();
  }

 private:
  std::string* s_;
  size_t seen_ = 0;                       // bytes looked at for a NUL
  size_t end_ = static_cast<size_t>(-1);  // where a NUL ended the text
};

}  // namespace

std::string ReadFileBytes(const std::string& path) {
  std::string bytes;
  StringBuffer buffer(&bytes);
  ReadWholeFile(path, buffer);
  return bytes;
}

void PlainDisplayList::AppendBatch(void* list, const size_t* pairs, size_t count) {
  PlainDisplayList* self = static_cast<PlainDisplayList*>(list);
  if (self->entries_.capacity() == 0) self->entries_.reserve(self->capacity_ / 48 + 2);
  for (size_t k = 0; k < count; ++k)
    self->AppendLine(pairs[2 * k], pairs[2 * k + 1]);
}

void PlainDisplayList::Split() {
  entries_.clear();
  Splitter splitter(&AppendBatch, this);
  splitter.Scan(text_.get(), size_);
  // The text ends at its end or at a NUL; bytes after a NUL are dropped.
  size_ = splitter.Finish(text_.get(), size_);
}

void PlainDisplayList::Clear() {
  text_.reset();
  size_ = 0;
  capacity_ = 0;
  entries_.clear();
}

void PlainDisplayList::SetText(std::string_view text) {
  auto copy = std::make_unique_for_overwrite<char[]>(text.size() + kPadding);  // text may view ours
  if (!text.empty()) std::memcpy(copy.get(), text.data(), text.size());
  entries_.clear();
  text_ = std::move(copy);
  size_ = capacity_ = text.size();
  Split();
}

namespace {

// The list's own storage as ReadWholeFile's buffer; growth keeps what was read. Each step that
// arrives is split into lines at once.
class ListBuffer {
 public:
  ListBuffer(std::unique_ptr<char[]>* text, size_t* capacity, size_t padding, Splitter* splitter)
      : text_(text), capacity_(capacity), padding_(padding), splitter_(splitter) {}
  char* data() { return text_->get(); }
  size_t capacity() const { return *capacity_; }
  void Grow(size_t n) {
    if (n <= *capacity_) return;
    auto bigger = std::make_unique_for_overwrite<char[]>(n + padding_);
    if (*capacity_ != 0) std::memcpy(bigger.get(), text_->get(), *capacity_);
    *text_ = std::move(bigger);
    *capacity_ = n;
    prefaulted_ = 0;
    Prefault(0);
  }
  // A NUL ends the text: what follows it is not needed, and is neither read nor made present.
  bool Arrived(size_t size) {
    if (!splitter_->Scan(text_->get(), size)) return false;
    Prefault(size);
    return true;
  }
  void SetSize(size_t n) { size_ = n; }
  size_t size() const { return size_; }

 private:
  std::unique_ptr<char[]>* text_;
  size_t* capacity_;
  size_t padding_;
  // The pages of the buffer are made present a stretch ahead of what has arrived, not all at once:
  // a file whose text a NUL ends early takes no memory for the rest.
  void Prefault(size_t size) {
    constexpr size_t kAhead = size_t{8} << 20;
    const size_t end = *capacity_ + padding_;
    if (size + kAhead / 2 < prefaulted_ || prefaulted_ >= end) return;
    const size_t upto = std::min(end, std::max(prefaulted_, size) + kAhead);
    platform::PrefaultForWrite(text_->get() + prefaulted_, upto - prefaulted_);
    prefaulted_ = upto;
  }

  Splitter* splitter_;
  size_t size_ = 0;
  size_t prefaulted_ = 0;  // bytes of the buffer made present
};

}  // namespace

void PlainDisplayList::LoadFromFile(const std::string& path) {
  Clear();
  Splitter splitter(&AppendBatch, this);
  ListBuffer buffer(&text_, &capacity_, kPadding, &splitter);
  try {
    ReadWholeFile(path, buffer);
    size_ = splitter.Finish(text_.get(), buffer.size());
  } catch (...) {
    Clear();
    throw;
  }
}

void PlainDisplayList::Add(std::string_view line) {
  if (size_ + line.size() > capacity_) {
    const size_t capacity = std::max(size_ + line.size(), 2 * capacity_ + 64);
    auto bigger = std::make_unique_for_overwrite<char[]>(capacity + kPadding);
    if (size_ != 0) std::memcpy(bigger.get(), text_.get(), size_);
    text_ = std::move(bigger);
    capacity_ = capacity;
  }
  const size_t begin = size_;
  if (!line.empty()) std::memcpy(text_.get() + begin, line.data(), line.size());
  size_ += line.size();
  AppendLine(begin, size_);
}

uint64_t PlainDisplayList::TextBytes() const {
  if (entries_.empty()) return 0;
  // The text from the first line's start to the last line's end, less the breaks between lines.
  uint64_t breaks = 0;
  for (size_t i = 1; i + 1 < entries_.size(); ++i)
    breaks += entries_[i] & 3;
  return (entries_.back() >> 2) - (entries_[0] >> 2) - breaks;
}

std::string PlainDisplayList::Text() const {
  std::string out;
  const size_t count = Count();
  if (count == 0) return out;
  out.reserve((entries_.back() >> 2) + 2 * count);
  for (size_t i = 0; i < count; ++i) {
    out.append(Line(i));
    out.append("\r\n");
  }
  return out;
}

}  // namespace dravello
