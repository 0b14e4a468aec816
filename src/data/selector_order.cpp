#include "data/selector_order.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "base/text.h"
#include "base/threads.h"

namespace dravello {
namespace {

// Lists of up to this many entries are sorted by a plain stable sort of their indices: below it
// the buckets' tables cost more than the sort (about 80 us against 1 to 60 us for the 4 to 2,000
// entries of real lists); above it the buckets win, by 10 times at a million entries.
constexpr size_t kShortList = 2048;

// Long lists are sorted in pieces of this many entries at once.
constexpr size_t kEntriesPerTask = 64 * 1024;

std::vector<uint32_t> ShortListOrder(std::span<const std::string_view> texts) {
  std::vector<uint32_t> order(texts.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = static_cast<uint32_t>(i);
  std::stable_sort(order.begin(), order.end(), [texts](uint32_t a, uint32_t b) {
    return CompareSelectorText(texts[a], texts[b]) < 0;
  });
  return order;
}

// A text's key for the long lists' sort.
struct Key {
  uint64_t head;       // the first eight folded bytes, the first one highest; zeros after the end
  const char* folded;  // the folded copy
  size_t size;
  size_t index;
};

// The long lists' buckets: one for each value of a text's first two folded bytes.
constexpr size_t kBuckets = size_t{1} << 16;

size_t BucketOf(const Key& key) {
  return static_cast<size_t>(key.head >> 48);
}

// Folds texts[first, last) into *folded, makes their keys in keys[first, last), pointing into
// *folded, and counts them by bucket in count[0, kBuckets).
void MakeKeys(std::span<const std::string_view> texts, size_t first, size_t last,
              std::string* folded, Key* keys, size_t* count) {
  size_t total = 0;
  for (size_t i = first; i < last; ++i)
    total += texts[i].size();
  // Made apart from the others' (their strings share cache lines), then handed over.
  std::string copy;
  copy.reserve(total);
  for (size_t i = first; i < last; ++i)
    copy += texts[i];
  AsciiUpperInPlace(&copy);
  *folded = std::move(copy);
  const char* at = folded->data();
  for (size_t i = first; i < last; ++i) {
    Key& key = keys[i];
    key.folded = at;
    key.size = texts[i].size();
    key.index = i;
    key.head = 0;
    for (size_t b = 0; b < 8; ++b) {
      const unsigned char c = b < key.size ? static_cast<unsigned char>(key.folded[b]) : 0;
      key.head = (key.head << 8) | c;
    }
    at += key.size;
    ++count[BucketOf(key)];
  }
}

// Turns (*counts)[k * kBuckets + b], the keys of piece k in bucket b, into the place where the
// first of them goes: buckets in order, pieces in order within one. Returns where each bucket
// begins, and n after the last.
std::vector<size_t> PlaceBuckets(unsigned pieces, size_t n, std::vector<size_t>* counts) {
  std::vector<size_t> bucket_begin(kBuckets + 1);
  size_t place = 0;
  for (size_t b = 0; b < kBuckets; ++b) {
    bucket_begin[b] = place;
    for (unsigned k = 0; k < pieces; ++k) {
      const size_t count = (*counts)[k * kBuckets + b];
      (*counts)[k * kBuckets + b] = place;
      place += count;
    }
  }
  bucket_begin[kBuckets] = n;
  return bucket_begin;
}

// The indices of the bucketed keys with each bucket sorted whole: the buckets in pieces of
// about as many keys each, sorted at once.
std::vector<uint32_t> SortBuckets(unsigned pieces, const std::vector<size_t>& bucket_begin,
                                  std::vector<Key>* bucketed) {
  const auto before = [](const Key& a, const Key& b) {
    if (a.head != b.head) return a.head < b.head;
    const int order =
        std::string_view(a.folded, a.size).compare(std::string_view(b.folded, b.size));
    if (order != 0) return order < 0;
    return a.index < b.index;
  };
  const size_t n = bucketed->size();
  std::vector<size_t> group(pieces + 1, kBuckets);
  group[0] = 0;
  for (size_t b = 0, k = 1; b < kBuckets && k < pieces; ++b) {
    if (bucket_begin[b + 1] >= n / pieces * k) group[k++] = b + 1;
  }
  std::vector<uint32_t> order(n);
  RunTasksAtOnce(pieces, [&](unsigned k) {
    for (size_t b = group[k]; b < group[k + 1]; ++b) {
      std::sort(bucketed->begin() + static_cast<std::ptrdiff_t>(bucket_begin[b]),
                bucketed->begin() + static_cast<std::ptrdiff_t>(bucket_begin[b + 1]), before);
    }
    for (size_t i = bucket_begin[group[k]]; i < bucket_begin[group[k + 1]]; ++i)
      order[i] = static_cast<uint32_t>((*bucketed)[i].index);
  });
  return order;
}

// The order of texts by CompareSelectorText, equal texts in their order: the index of the first,
// the second, ... Through copies of the texts with a to z folded to A to Z, which compare as plain
// bytes the same way, and their first eight folded bytes as a number, which decides most
// comparisons without reading the texts. The texts are first put into buckets by their first two
// folded bytes, then each bucket is sorted; a long list does each step in pieces at once.
std::vector<uint32_t> LongListOrder(std::span<const std::string_view> texts) {
  const size_t n = texts.size();
  const unsigned pieces = TasksFor(n, kEntriesPerTask);
  const auto first_of = [n, pieces](unsigned k) { return k == pieces ? n : n / pieces * k; };
  std::vector<std::string> folded(pieces);
  std::vector<Key> keys(n);
  // counts[k * kBuckets + b]: the keys of piece k in bucket b, then where they go.
  std::vector<size_t> counts(pieces * kBuckets);
  RunTasksAtOnce(pieces, [&](unsigned k) {
    MakeKeys(texts, first_of(k), first_of(k + 1), &folded[k], keys.data(),
             counts.data() + k * kBuckets);
  });
  const std::vector<size_t> bucket_begin = PlaceBuckets(pieces, n, &counts);
  std::vector<Key> bucketed(n);
  RunTasksAtOnce(pieces, [&](unsigned k) {
    size_t* next = counts.data() + k * kBuckets;
    for (size_t i = first_of(k); i < first_of(k + 1); ++i)
      bucketed[next[BucketOf(keys[i])]++] = keys[i];
  });
  std::vector<Key>().swap(keys);
  return SortBuckets(pieces, bucket_begin, &bucketed);
}

}  // namespace

std::vector<uint32_t> SelectorOrder(std::span<const std::string_view> texts) {
  return texts.size() <= kShortList ? ShortListOrder(texts) : LongListOrder(texts);
}

std::vector<std::string> SortedForSelector(std::vector<std::string> entries) {
  const std::vector<std::string_view> texts(entries.begin(), entries.end());
  const std::vector<uint32_t> order = SelectorOrder(texts);
  std::vector<std::string> sorted;
  sorted.reserve(entries.size());
  for (const uint32_t i : order)
    sorted.push_back(std::move(entries[i]));
  return sorted;
}

}  // namespace dravello
