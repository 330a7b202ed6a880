// Memory in huge pages for the buffers of large reads and writes, and the tables that live in it.
#include "common/page_arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/errors.h"
#include "host/memory_dataset.h"

namespace cobranca {
namespace {

// Counts what reaches the heap behind the arena.
class CountingResource : public std::pmr::memory_resource {
 public:
  int allocations = 0, deallocations = 0;

 private:
  void* do_allocate(std::size_t bytes, std::size_t alignment) override {
    ++allocations;
    return std::pmr::new_delete_resource()->allocate(bytes, alignment);
  }
  void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override {
    ++deallocations;
    std::pmr::new_delete_resource()->deallocate(p, bytes, alignment);
  }
  bool do_is_equal(const std::pmr::memory_resource& o) const noexcept override { return this == &o; }
};

bool aligned(const void* p, std::size_t a) { return reinterpret_cast<std::uintptr_t>(p) % a == 0; }

TEST(PageArena, PiecesAlignedAndInTheRegion) {
  if (!PageArena::huge_pages_available()) GTEST_SKIP() << "no transparent huge pages here";
  CountingResource heap;
  PageArena arena(1, true, 0, &heap);
  EXPECT_FALSE(arena.backed());  // mapped when the first piece is asked for
  std::vector<std::pair<void*, std::size_t>> pieces;
  for (const std::size_t alignment : {1, 2, 8, 16, 64, 4096, 8, 1})
    for (const std::size_t bytes : {1, 3, 100}) {
      void* p = arena.allocate(bytes, alignment);
      ASSERT_TRUE(arena.backed());
      EXPECT_EQ(arena.region_bytes(), PageArena::kHugePage);  // rounded up to a whole huge page
      EXPECT_TRUE(aligned(p, alignment)) << bytes << " bytes aligned to " << alignment;
      EXPECT_TRUE(arena.holds(p));
      std::memset(p, 0xAB, bytes);  // pieces do not overlap: checked below
      pieces.emplace_back(p, bytes);
    }
  for (std::size_t i = 1; i < pieces.size(); ++i)
    EXPECT_GE(static_cast<char*>(pieces[i].first), static_cast<char*>(pieces[i - 1].first) + pieces[i - 1].second);
  EXPECT_EQ(heap.allocations, 0);
  for (const auto& [p, bytes] : pieces) arena.deallocate(p, bytes);
  EXPECT_EQ(heap.deallocations, 0);
}

// A region given back is taken over whole by the next arena of its size (its pages are not
// mapped anew); arenas alive at once never share one, and one of another size maps its own.
TEST(PageArena, RegionOfAnArenaGoneServesTheNext) {
  if (!PageArena::huge_pages_available()) GTEST_SKIP() << "no transparent huge pages here";
  constexpr std::size_t kSize = 3 * PageArena::kHugePage;  // no other test's size
  void* first = nullptr;
  {
    PageArena gone(kSize);
    first = gone.allocate(64, 64);
    gone.deallocate(first, 64, 64);
  }
  PageArena next(kSize), beside(kSize), other(kSize + PageArena::kHugePage);
  void* a = next.allocate(64, 64);
  void* b = beside.allocate(64, 64);
  void* c = other.allocate(64, 64);
  EXPECT_EQ(a, first);
  EXPECT_TRUE(next.holds(a));
  EXPECT_FALSE(beside.holds(a));
  EXPECT_FALSE(next.holds(b));
  EXPECT_FALSE(next.holds(c));
  EXPECT_FALSE(beside.holds(c));
  EXPECT_TRUE(other.holds(c));
  next.deallocate(a, 64, 64);
  beside.deallocate(b, 64, 64);
  other.deallocate(c, 64, 64);
}

TEST(PageArena, ExhaustedRegionFallsBackAndLastPieceIsTakenBack) {
  if (!PageArena::huge_pages_available()) GTEST_SKIP() << "no transparent huge pages here";
  CountingResource heap;
  PageArena arena(PageArena::kHugePage, true, 0, &heap);
  // A growing buffer: its old piece, the last one handed out, is taken back when it is freed
  // before the next piece is asked for.
  void* a = arena.allocate(1000, 8);
  ASSERT_TRUE(arena.backed());
  arena.deallocate(a, 1000, 8);
  EXPECT_EQ(arena.used(), 0u);
  void* b = arena.allocate(1 << 20, 16);
  void* c = arena.allocate(1 << 19, 16);
  EXPECT_EQ(b, a);
  EXPECT_TRUE(arena.holds(c));
  // A piece that does not fit comes from the heap; freeing it goes back there; the region is
  // still used for what fits.
  void* big = arena.allocate(1 << 20, 16);
  EXPECT_FALSE(arena.holds(big));
  EXPECT_EQ(heap.allocations, 1);
  std::memset(big, 1, 1 << 20);
  void* small = arena.allocate(64, 16);
  EXPECT_TRUE(arena.holds(small));
  arena.deallocate(big, 1 << 20, 16);
  EXPECT_EQ(heap.deallocations, 1);
  // A piece freed out of order is not handed out again.
  arena.deallocate(b, 1 << 20, 16);
  EXPECT_NE(arena.allocate(64, 16), b);
}

// A use that stays within its first bytes never maps the region.
TEST(PageArena, FirstBytesFromTheHeap) {
  CountingResource heap;
  PageArena arena(8 << 20, true, 1000, &heap);
  void* a = arena.allocate(600, 8);
  void* b = arena.allocate(400, 8);
  EXPECT_FALSE(arena.backed());
  EXPECT_EQ(heap.allocations, 2);
  arena.deallocate(a, 600, 8);
  arena.deallocate(b, 400, 8);
  EXPECT_EQ(heap.deallocations, 2);
  void* c = arena.allocate(10, 8);
  EXPECT_EQ(arena.holds(c), PageArena::huge_pages_available());
  EXPECT_EQ(heap.allocations, PageArena::huge_pages_available() ? 2 : 3);
  arena.deallocate(c, 10, 8);
}

TEST(PageArena, WithoutHugePagesEverythingComesFromTheHeap) {
  CountingResource heap;
  PageArena arena(8 << 20, false, 0, &heap);
  EXPECT_FALSE(arena.backed());
  void* p = arena.allocate(100, 64);
  EXPECT_TRUE(aligned(p, 64));
  EXPECT_FALSE(arena.holds(p));
  arena.deallocate(p, 100, 64);
  EXPECT_EQ(heap.allocations, 1);
  EXPECT_EQ(heap.deallocations, 1);
}

std::vector<std::optional<std::string_view>> cells(std::initializer_list<std::optional<std::string_view>> c) {
  return c;
}

// A block of rows in the arena: refilled in the memory it took, grown by a row longer than its
// room, and copied out into memory of its own.
TEST(PageArena, TableBlocksRefilledGrownAndCopiedOut) {
  for (const bool huge : {true, false}) {
    SCOPED_TRACE(huge ? "huge pages" : "ordinary pages");
    std::optional<host::TextTable> copy;
    {
      PageArena arena(4 << 20, huge);
      host::TextTable block("qryRemessaCNAB400", {}, false, &arena);
      block.set_input_columns({"A", "B"});
      block.reserve(4096, 8);
      const std::size_t used = arena.used();
      for (int fill = 0; fill < 3; ++fill) {
        block.clear_rows();
        for (int r = 0; r < 8; ++r) {
          const std::string a = "row" + std::to_string(fill) + "-" + std::to_string(r);
          block.add_row(cells({a, std::nullopt}));
        }
        EXPECT_EQ(arena.used(), used) << "a refill takes no new memory";
      }
      // A row longer than the room the block took: the block grows and keeps its rows.
      const std::string wide(20000, 'x');
      block.add_row(cells({wide, "b"}));
      std::vector<std::string> seen;
      for (block.first(); !block.eof(); block.next()) seen.emplace_back(block.text(block.field("A")));
      ASSERT_EQ(seen.size(), 9u);
      EXPECT_EQ(seen.front(), "row2-0");
      EXPECT_EQ(seen.back(), wide);
      copy.emplace(block);
      block.clear_rows();
      block.add_row(cells({"other", "other"}));
    }  // the arena's region is unmapped here: the copy must not read from it
    std::vector<std::string> seen;
    for (copy->first(); !copy->eof(); copy->next()) seen.emplace_back(copy->text(copy->field("A")));
    ASSERT_EQ(seen.size(), 9u);
    EXPECT_EQ(seen[3], "row2-3");
    EXPECT_EQ(seen.back(), std::string(20000, 'x'));
    copy->first();
    EXPECT_TRUE(copy->is_null(copy->field("B")));
  }
}

// Blocks made like the first share its column list; one that adds columns gets its own.
TEST(PageArena, TablesMadeAlikeKeepTheirOwnColumns) {
  for (const bool declared : {true, false}) {
    SCOPED_TRACE(declared ? "declared columns" : "open columns");
    host::TextTable first("qryRemessaCNAB400", declared ? std::vector<std::string>{"A", "B"} : std::vector<std::string>{});
    host::TextTable second(first, nullptr), third(first, nullptr);
    if (declared) {
      EXPECT_THROW(second.set_input_columns({"C"}), InputError);
      EXPECT_TRUE(third.find_field("b"));
      EXPECT_FALSE(third.find_field("C"));
    } else {
      second.set_input_columns({"C", "A"});
      third.set_input_columns({"B"});
      second.add_row(cells({"c", "a"}));
      third.add_row(cells({"b"}));
      second.first();
      third.first();
      EXPECT_EQ(second.text(second.field("A")), "a");
      EXPECT_EQ(third.text(third.field("b")), "b");
      EXPECT_FALSE(third.find_field("C"));
      EXPECT_FALSE(first.find_field("A"));
      EXPECT_FALSE(first.find_field("B"));
    }
  }
}

}  // namespace
}  // namespace cobranca
