#include "common/page_arena.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

namespace cobranca {

bool PageArena::huge_pages_available() {
#if defined(MADV_HUGEPAGE)
  // "always [madvise] never": the word in brackets is the mode; a region that asks gets huge pages
  // unless it is "never". No such file: a kernel without them.
  static const bool available = [] {
    std::FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "re");
    if (!f) return false;
    char text[128] = {};
    const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = '\0';
    return std::strstr(text, "[never]") == nullptr && std::strchr(text, '[') != nullptr;
  }();
  return available;
#else
  return false;
#endif
}

namespace {

// Regions given back by arenas that are gone, their pages still backed: taken over whole by the
// next arena that wants that size.
struct KeptRegions {
  std::mutex mutex;
  struct Region {
    char* base = nullptr;
    std::size_t size = 0;
  };
  Region regions[PageArena::kKeptRegions];

  char* take(std::size_t size) {
    std::lock_guard lock(mutex);
    for (Region& r : regions)
      if (r.base && r.size == size) return std::exchange(r.base, nullptr);
    return nullptr;
  }
  // false: no room, the caller unmaps it.
  bool keep(char* base, std::size_t size) {
    std::lock_guard lock(mutex);
    for (Region& r : regions)
      if (!r.base) {
        r = {base, size};
        return true;
      }
    return false;
  }
};
KeptRegions& kept_regions() {
  static auto* kept = new KeptRegions;  // never destroyed: arenas may go after static destruction
  return *kept;
}

}  // namespace

PageArena::PageArena(std::size_t region_bytes, bool huge_pages, std::size_t heap_first,
                     std::pmr::memory_resource* upstream)
    : upstream_(upstream), heap_first_(heap_first) {
  if (huge_pages && region_bytes != 0 && huge_pages_available())
    wanted_ = (region_bytes + kHugePage - 1) / kHugePage * kHugePage;
}

void PageArena::map() {
  const std::size_t size = wanted_;
  wanted_ = 0;  // tried once
#if defined(MADV_HUGEPAGE)
  if (char* kept = kept_regions().take(size)) {
    size_ = size;
    base_.store(kept, std::memory_order_release);
    return;
  }
  // Mapped a huge page larger than asked, then cut to a huge page boundary at both ends: the
  // kernel backs only whole aligned huge pages of the region.
  const std::size_t mapped = size + kHugePage;
  void* p = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return;
  char* start = static_cast<char*>(p);
  const auto addr = reinterpret_cast<std::uintptr_t>(start);
  char* aligned = start + ((kHugePage - addr % kHugePage) % kHugePage);
  if (aligned > start) ::munmap(start, static_cast<std::size_t>(aligned - start));
  const std::size_t tail = static_cast<std::size_t>(start + mapped - (aligned + size));
  if (tail) ::munmap(aligned + size, tail);
  if (::madvise(aligned, size, MADV_HUGEPAGE) != 0) {
    ::munmap(aligned, size);
    return;
  }
  size_ = size;
  base_.store(aligned, std::memory_order_release);
#else
  (void)size;
#endif
}

PageArena::~PageArena() {
  if (char* base = base_.load(); base && !kept_regions().keep(base, size_)) ::munmap(base, size_);
}

bool PageArena::holds(const void* p) const {
  // A piece of the region was handed out after the region was mapped: whoever frees it sees it.
  const char* base = base_.load(std::memory_order_acquire);
  const auto* c = static_cast<const char*>(p);
  return base && c >= base && c < base + size_;
}

std::size_t PageArena::used() const {
  std::lock_guard lock(mutex_);
  return top_;
}

void* PageArena::do_allocate(std::size_t bytes, std::size_t alignment) {
  {
    std::lock_guard lock(mutex_);
    if (heap_first_ > 0) {
      heap_first_ -= std::min(heap_first_, bytes);
    } else {
      if (wanted_) map();
      char* base = base_.load(std::memory_order_relaxed);
      const std::size_t at = (top_ + alignment - 1) / alignment * alignment;
      if (base && at <= size_ && bytes <= size_ - at) {
        last_ = at;
        top_ = at + bytes;
        return base + at;
      }
    }
  }
  return upstream_->allocate(bytes, alignment);
}

void PageArena::do_deallocate(void* p, std::size_t bytes, std::size_t alignment) {
  if (holds(p)) {
    std::lock_guard lock(mutex_);
    // The last piece handed out is taken back (a buffer that grows frees its old piece after
    // taking the new one, so this is mostly a piece given back unused).
    const auto at = static_cast<std::size_t>(static_cast<char*>(p) - base_.load(std::memory_order_relaxed));
    if (at == last_ && at + bytes == top_) top_ = last_;
    return;
  }
  upstream_->deallocate(p, bytes, alignment);
}

}  // namespace cobranca
