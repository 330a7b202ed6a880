// Record assembly writes plain column reads itself, from all the row's cells read at once; every
// other text goes through the field's expression. Both must give the same bytes for any cell.
#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/memory_dataset.h"
#include "remessa/format.h"
#include "remessa/layout/record.h"

namespace cobranca::layout {
namespace {

using Cells = std::vector<std::optional<std::string_view>>;

// Cell texts that each rule of the formats treats differently.
const std::vector<std::optional<std::string_view>> kCells = {
    std::nullopt,
    "",
    "abc",
    "  Rua das Flores, 10  ",
    "\tcodigo\r\n",
    "0123",
    "exactly-10",
    "longer than the field it fills",
    "São João D'Ávila",
    "Peças \"Reis\"",
    "it's",
    "ÇÃO",
    "aÇb",
    "naïve café crème brûlée à la carte",
    "\xC3",          // a cut UTF-8 sequence
    "\xFF\xFEx",     // bytes that are no UTF-8
    "1234567890123456789012345",
    "mIxEd CaSe zZ aA",
    " ",
};

// The shapes of direct reads: as read, filled as digits or text, upper-cased, accents stripped.
std::vector<std::pair<std::string, Expr>> shapes() {
  return {
      {"col", col("CELL")},
      {"up(col)", up(col("CELL"))},
      {"N(col)", N(col("CELL"))},
      {"A(col)", A(col("CELL"))},
      {"A(up(col))", A(up(col("CELL")))},
      {"N(up(col))", N(up(col("CELL")))},
      {"strip(A(up(col)))", strip(A(up(col("CELL"))))},
      {"strip(N(col))", strip(N(col("CELL")))},
      {"strip(col)", strip(col("CELL"))},
      {"strip(up(col))", strip(up(col("CELL")))},
  };
}

TEST(RecordAssembly, DirectReadsWriteWhatTheExpressionWrites) {
  for (const int width : {1, 4, 10, 25}) {
    for (const auto& [shape, e] : shapes()) {
      // A record of one field between two fixed texts, so that slack writes past the field show.
      const Record r("assembly " + shape, width + 4,
                     {{1, 2, lit("<<")}, {3, 2 + width, e}, {3 + width, 4 + width, lit(">>")}});
      for (const auto& cell : kCells) {
        SCOPED_TRACE(shape + " width " + std::to_string(width) + " cell '" + std::string(cell.value_or("(null)")) + "'");
        // The row holds the cell twice more in other columns, plain or not, so that the row's
        // plain flag is not the cell's own.
        for (const std::string_view other : {"plain", "não"}) {
          host::TextTable rows("rows");
          rows.set_input_columns({"OTHER", "CELL", "LAST"});
          rows.add_row(Cells{other, cell, other});
          rows.first();
          Context ctx(rows);
          std::string built;
          r.build(ctx, built);
          std::string expected = "<<";
          e.eval(ctx, width, expected);
          expected += ">>";
          EXPECT_EQ(built, expected);
        }
      }
    }
  }
}

TEST(RecordAssembly, ColumnReadShapesEvaluateStepByStep) {
  // Each shape's text, built from the formatting functions one step at a time.
  using Ref = std::string (*)(std::string_view, int);
  const std::pair<std::string, Ref> refs[] = {
      {"col", [](std::string_view v, int) { return std::string(v); }},
      {"up(col)", [](std::string_view v, int) { return Upper(v); }},
      {"N(col)", [](std::string_view v, int w) { return FormatField(v, 'N', true, w); }},
      {"A(col)", [](std::string_view v, int w) { return FormatField(v, 'A', true, w); }},
      {"A(up(col))", [](std::string_view v, int w) { return FormatField(Upper(v), 'A', true, w); }},
      {"N(up(col))", [](std::string_view v, int w) { return FormatField(Upper(v), 'N', true, w); }},
      {"strip(A(up(col)))", [](std::string_view v, int w) { return StripAccents(FormatField(Upper(v), 'A', true, w)); }},
      {"strip(N(col))", [](std::string_view v, int w) { return StripAccents(FormatField(v, 'N', true, w)); }},
      {"strip(col)", [](std::string_view v, int) { return StripAccents(v); }},
      {"strip(up(col))", [](std::string_view v, int) { return StripAccents(Upper(v)); }},
  };
  const auto all = shapes();
  ASSERT_EQ(all.size(), std::size(refs));
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto& [shape, e] = all[i];
    ASSERT_EQ(shape, refs[i].first);
    for (const auto& cell : kCells) {
      host::TextTable rows("rows");
      rows.set_input_columns({"CELL"});
      rows.add_row(Cells{cell});
      rows.first();
      Context ctx(rows);
      for (const int width : {1, 4, 10, 25}) {
        SCOPED_TRACE(shape + " width " + std::to_string(width) + " cell '" + std::string(cell.value_or("(null)")) + "'");
        std::string out = "<<";
        e.eval(ctx, width, out);
        EXPECT_EQ(out, "<<" + refs[i].second(cell.value_or(""), width));
      }
    }
  }
}

TEST(RecordAssembly, RecordsOverManyRowsMatchFieldByFieldEvaluation) {
  // Several records over the same table in turn (each asks for its own list of cells), rows
  // walked forwards, a declared column first absent then added after the rows.
  const Record a("assembly a", 30, {{1, 10, A(up(col("NAME")))}, {11, 20, N(col("CODE"))}, {21, 30, A(col("CITY"))}});
  const Record b("assembly b", 20, {{1, 10, N(col("CODE"))}, {11, 20, strip(A(up(col("NAME"))))}});
  host::TextTable rows("rows", {"NAME", "CODE", "CITY"});
  rows.set_input_columns({"NAME", "CODE"});
  rows.add_row(Cells{"ana", "1"});
  rows.add_row(Cells{"joão", "22"});
  rows.add_row(Cells{std::nullopt, " 333 "});
  const auto expected = [](const Record& r, Context& ctx) {
    std::string out;
    for (const auto& f : r.fields()) f.content.eval(ctx, f.width(), out);
    return out;
  };
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) rows.add_input_column("CITY");  // every row reads null in it
    Context ctx(rows);
    for (rows.first(); !rows.eof(); rows.next()) {
      for (const Record* r : {&a, &b, &a}) {
        std::string built;
        r->build(ctx, built);
        EXPECT_EQ(built, expected(*r, ctx)) << r->name() << " pass " << pass;
      }
    }
  }
}

TEST(RecordAssembly, MissingColumnRaisesAtTheFieldThatReadsIt) {
  // The first field's own error comes first, as when fields were read one by one.
  const Record r("assembly missing", 20,
                 {{1, 10, rule([](Context&, int, std::string&) { throw DataError("first field"); })},
                  {11, 20, N(col("NOT_THERE"))}});
  host::TextTable rows("rows");
  rows.set_input_columns({"CODE"});
  rows.add_row(Cells{"1"});
  rows.first();
  Context ctx(rows);
  std::string out;
  try {
    r.build(ctx, out);
    FAIL() << "no error";
  } catch (const DataError& e) {
    EXPECT_STREQ(e.what(), "first field");
  }
  const Record only_missing("assembly missing 2", 10, {{1, 10, N(col("NOT_THERE"))}});
  try {
    only_missing.build(ctx, out);
    FAIL() << "no error";
  } catch (const DataError& e) {
    EXPECT_STREQ(e.what(), "rows: Field 'NOT_THERE' not found");
  }
}

TEST(RecordAssembly, TextsOfAFilteredTableFollowTheVisibleRows) {
  host::TextTable rows("rows");
  rows.set_input_columns({"BANK", "CODE"});
  rows.add_row(Cells{"237", "a"});
  rows.add_row(Cells{"341", "b"});
  rows.add_row(Cells{"237", "c"});
  rows.set_param("BANK", "237");
  rows.open();
  const Field fields[] = {rows.field("CODE"), rows.field("BANK")};
  std::string seen;
  for (rows.first(); !rows.eof(); rows.next()) {
    std::string_view texts[2];
    EXPECT_TRUE(rows.texts(fields, 2, texts));
    EXPECT_EQ(texts[0], rows.text(fields[0]));
    EXPECT_EQ(texts[1], "237");
    seen += texts[0];
  }
  EXPECT_EQ(seen, "ac");
}

}  // namespace
}  // namespace cobranca::layout
