// Memory for the buffers of a large read or write that are touched once and then reused (blocks
// of rows, the read buffer, output blocks): one region backed by 2 MB transparent huge pages,
// handed out in pieces. On this kind of machine a fresh 4 KB page costs more than the rows or
// records written into it; a huge page costs about what 20 small ones do and holds 512.
//
// The region is mapped when the first piece is asked of it; the first heap_first bytes asked for
// come from the upstream resource instead, so that a small read or write (one that never gets
// past its first buffer) touches a few ordinary pages, not a whole huge page.
//
// Pieces are taken in order from the region and are not reused once freed, except the last one
// handed out (a buffer that grows gives its old piece back first when it is the last). When the
// region has no room left, when the system has no transparent huge pages or when the region cannot
// be mapped, pieces come from the upstream resource, so a caller never sees the difference.
// Thread-safe: the pieces may be taken and freed by different threads.
//
// A region outlives its arena: the process keeps the last ones given back (kKeptRegions), their
// pages still backed, and the next arena of the same size takes one over. A host that writes file
// after file pays the pages once, not once a file; what they hold from an earlier file is never
// read before it is written over.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory_resource>
#include <mutex>

namespace cobranca {

class PageArena final : public std::pmr::memory_resource {
 public:
  static constexpr std::size_t kHugePage = std::size_t{2} << 20;

  // region_bytes is rounded up to whole huge pages; only the pages touched take memory. With
  // huge_pages false (or none on the system) the region is not made and every piece comes from
  // upstream.
  explicit PageArena(std::size_t region_bytes, bool huge_pages = true, std::size_t heap_first = 0,
                     std::pmr::memory_resource* upstream = std::pmr::new_delete_resource());
  ~PageArena() override;
  PageArena(const PageArena&) = delete;
  PageArena& operator=(const PageArena&) = delete;

  // The region was mapped (pieces come from huge pages while it has room).
  bool backed() const { return base_.load(std::memory_order_acquire) != nullptr; }
  // Whether this p lies in the region.
  bool holds(const void* p) const;
  // Bytes of the region handed out so far (freed pieces included, but for a freed last one).
  std::size_t used() const;
  std::size_t region_bytes() const { return size_; }
  // Whether the system makes huge pages for a region that asks (found once per process).
  static bool huge_pages_available();
  // Regions kept for later arenas once theirs is gone.
  static constexpr std::size_t kKeptRegions = 2;

 private:
  void* do_allocate(std::size_t bytes, std::size_t alignment) override;
  void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override;
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

  void map();  // lock held

  std::pmr::memory_resource* upstream_;
  std::size_t wanted_ = 0;      // the region's size once mapped; 0: no region
  std::size_t heap_first_ = 0;  // bytes still to come from upstream before the region
  std::atomic<char*> base_{nullptr};
  std::size_t size_ = 0;
  std::size_t top_ = 0;   // the region's bytes from top_ on are free
  std::size_t last_ = 0;  // where the last piece handed out begins
  mutable std::mutex mutex_;
};

}  // namespace cobranca
