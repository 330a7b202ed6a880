// Every record of every remittance layout tiles its width, and variants cannot cut base fields.
#include <gtest/gtest.h>

#include "library/layouts.h"
#include "remessa/layout/record.h"

namespace cobranca::layout {
namespace {

TEST(LayoutTables, EveryRegisteredRecordTilesItsWidth) {
  // Without this check an empty registry would let the loop pass having tested nothing.
  ASSERT_FALSE(registered_records().empty());
  for (const auto& r : registered_records()) {
    SCOPED_TRACE(r.layout + ": " + r.record->name());
    EXPECT_NO_THROW(r.record->check_tiles());
    EXPECT_TRUE(r.record->width() == 400 || r.record->width() == 444 || r.record->width() == 240)
        << "width " << r.record->width();
  }
}

TEST(LayoutTables, EveryRemittanceLayoutHasARoutine) {
  ASSERT_FALSE(remittance_layouts().empty());
  for (const auto& l : remittance_layouts()) EXPECT_NE(l.routine, nullptr) << l.suffix;
}

const Record& base() {
  // The variant tests depend on these boundaries: 1, 2-5, 6-8 and 9-10. The static keeps the
  // returned reference valid across calls.
  static const Record r{"base", 10, {{1, 1, lit("1")}, {2, 5, blanks()}, {6, 8, zeros()}, {9, 10, lit("99")}}};
  return r;
}

TEST(LayoutTables, BadTablesAreRejected) {
  struct Case {
    const char* id;
    std::vector<FieldDef> fields;
    const char* message;
  };
  // Each message names the column where the next field had to start: after 1-1 that is 2, so 3-10
  // leaves a gap; after 1-2 it is 3, so 2-10 overlaps.
  const Case cases[] = {
      {"gap", {{1, 1, lit("1")}, {3, 10, blanks()}}, "t: field 3-10 leaves a gap at 2"},
      {"overlap", {{1, 2, lit("12")}, {2, 10, blanks()}}, "t: field 2-10 overlaps at 3"},
      {"short", {{1, 1, lit("1")}, {2, 9, blanks()}}, "t: fields end at 9, record width is 10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    try {
      Record r("t", 10, c.fields);
      // Reached only when the constructor does not throw; otherwise an accepted bad table would
      // pass unnoticed.
      ADD_FAILURE() << "accepted";
    } catch (const LayoutError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(LayoutTables, VariantsReplaceWholeFieldsOnly) {
  // One field for several, several for one, one for one.
  EXPECT_NO_THROW(base().with("v", {{2, 8, blanks()}}));
  // 2-3 and 4-5 together refill base field 2-5, so no part of it is left over.
  EXPECT_NO_THROW(base().with("v", {{2, 3, blanks()}, {4, 5, zeros()}}));
  EXPECT_NO_THROW(base().with("v", {{9, 10, lit("00")}}));
  // A change that cuts a base field, and two changes that overlap.
  EXPECT_THROW(base().with("v", {{3, 5, blanks()}}), LayoutError);
  // Column 5 is claimed by both changes.
  EXPECT_THROW(base().with("v", {{2, 5, blanks()}, {5, 8, zeros()}}), LayoutError);
  // Replacing only 2-3 would leave columns 4-5 of base field 2-5 behind.
  EXPECT_THROW(base().with("v", {{2, 3, blanks()}}), LayoutError);
}

}  // namespace
}  // namespace cobranca::layout
