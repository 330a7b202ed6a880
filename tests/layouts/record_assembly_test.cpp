// Record assembly writes plain column reads itself, from all the row's cells read at once; every
// other text goes through the field's expression. Both must give the same bytes for any cell.
#include <gtest/gtest.h>

#include <cstdint>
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
    // Accented texts written in one pass: two-byte letters among ASCII runs of every length,
    // quotes, letters the table keeps, and the byte values next to a and z.
    "Conceição Peças e Acessórios Ltda",
    "São José dos Campos",
    "ÀÉÎÕÜ àéîõü çÇ ñÑ",
    "d'Ávila \"Ação\" l'été",
    "Āb ĀĀĀ",                 // two-byte letters without a replacement
    "`az{@AZ[ `az{@AZ[ xyz",
    "ab\xC0\xA2" "cd",         // an overlong two-byte quote
    "€uro",                   // a three-byte character
    "Peças €",                // one past the ASCII and two-byte ones
    "x\xC3",                  // cut at the end
    "ação\xC3x",              // a lead byte without its continuation
    "  São Paulo  ",
};

// The column id of CELL, for rules.
int ctx_cell() {
  static const int id = col("CELL").column_id();
  return id;
}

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

// Ways a row reaches the table: cell by cell, or split from a line (the reader's way, which
// finds the plain cells while it copies them, 16 bytes at a time or byte by byte at the line's
// end); the cell in the middle of the row or last.
enum class Added { by_cell, split_middle, split_last };

void add_row(host::TextTable& rows, Added how, std::string_view other, std::optional<std::string_view> cell) {
  if (how == Added::by_cell) {
    rows.set_input_columns({"OTHER", "CELL", "LAST"});
    rows.add_row(Cells{other, cell, other});
    return;
  }
  // A null cell is one the line does not reach: the last column.
  const bool last = how == Added::split_last || !cell;
  rows.set_input_columns(last ? std::vector<std::string>{"OTHER", "LAST", "CELL"}
                              : std::vector<std::string>{"OTHER", "CELL", "LAST"});
  std::string line(other);
  std::vector<std::uint32_t> cuts{static_cast<std::uint32_t>(line.size())};
  if (last) {
    line += "|" + std::string(other);
    if (cell) {
      cuts.push_back(static_cast<std::uint32_t>(line.size()));
      line += "|" + std::string(*cell);
    }
  } else {
    line += "|" + std::string(*cell);
    cuts.push_back(static_cast<std::uint32_t>(line.size()));
    line += "|" + std::string(other);
  }
  rows.add_split_row(line, cuts);
}

TEST(RecordAssembly, DirectReadsWriteWhatTheExpressionWrites) {
  for (const int width : {1, 4, 10, 25, 40}) {
    for (const auto& [shape, e] : shapes()) {
      // A record of one field between two fixed texts, so that slack writes past the field show.
      const Record r("assembly " + shape, width + 4,
                     {{1, 2, lit("<<")}, {3, 2 + width, e}, {3 + width, 4 + width, lit(">>")}});
      for (const auto& cell : kCells) {
        // The row holds other cells, plain or not, short or long, so that no flag of theirs
        // passes for the cell's own.
        for (const std::string_view other : {"plain", "não", "a plain text of more than 16 bytes"}) {
          for (const Added how : {Added::by_cell, Added::split_middle, Added::split_last}) {
            SCOPED_TRACE(shape + " width " + std::to_string(width) + " cell '" +
                         std::string(cell.value_or("(null)")) + "' other '" + std::string(other) + "' added " +
                         std::to_string(static_cast<int>(how)));
            host::TextTable rows("rows");
            add_row(rows, how, other, cell);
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
}

TEST(RecordAssembly, CellsBeyondTheSixtyFourthColumnAreCheckedOneByOne) {
  // A row knows the plainness of its first 64 cells only; the others are looked at when read.
  std::vector<std::string> columns;
  for (int i = 0; i < 70; ++i) columns.push_back("C" + std::to_string(i));
  const Record r("assembly wide", 60,
                 {{1, 20, strip(A(up(col("C66"))))}, {21, 40, A(up(col("C3"))) }, {41, 60, N(col("C69"))}});
  for (const auto& cell : kCells) {
    SCOPED_TRACE(std::string(cell.value_or("(null)")));
    host::TextTable rows("rows");
    rows.set_input_columns(columns);
    Cells cells(70, "plain");
    cells[66] = cells[3] = cells[69] = cell;
    rows.add_row(cells);
    rows.first();
    Context ctx(rows);
    std::string built, expected;
    r.build(ctx, built);
    for (const auto& f : r.fields()) f.content.eval(ctx, f.width(), expected);
    EXPECT_EQ(built, expected);
  }
}

TEST(RecordAssembly, ColumnsInAnotherOrderAreFoundAgain) {
  // The same table filled again with its columns in another order (as the blocks of a stream
  // are): the cells are looked for at their new places.
  const Record r("assembly order", 20, {{1, 10, A(col("NAME"))}, {11, 20, N(col("CODE"))}});
  host::TextTable rows("rows", {"NAME", "CODE"});
  Context ctx(rows);
  std::string built;
  rows.set_input_columns({"NAME", "CODE"});
  rows.add_row(Cells{"ana", "1"});
  rows.first();
  r.build(ctx, built);
  EXPECT_EQ(built, "ana       0000000001");
  rows.clear_rows();
  rows.set_input_columns({"CODE", "NAME"});
  rows.add_row(Cells{"22", "bia"});
  rows.first();
  r.build(ctx, built);
  EXPECT_EQ(built, "bia       0000000022");
}

TEST(RecordAssembly, OverlongTextShiftsTheRestOfTheRecord) {
  // Fill-only formats never cut: a longer text pushes the fields after it along, even far past
  // the record's width.
  const std::string long_text(300, 'x');
  const Record r("assembly overflow", 12,
                 {{1, 2, lit("<<")}, {3, 6, pad_right(col("TEXT"))}, {7, 8, col("AS_IS")}, {9, 10, N(col("CODE"))},
                  {11, 12, lit(">>")}});
  host::TextTable rows("rows");
  rows.set_input_columns({"TEXT", "AS_IS", "CODE"});
  rows.add_row(Cells{long_text, "abcdef", "7"});
  rows.add_row(Cells{"ab", "", "7"});
  rows.first();
  Context ctx(rows);
  std::string built;
  r.build(ctx, built);
  EXPECT_EQ(built, "<<" + long_text + "abcdef07>>");
  rows.next();
  r.build(ctx, built);
  EXPECT_EQ(built, "<<ab  07>>");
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
      for (const int width : {1, 4, 10, 25, 40}) {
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

TEST(RecordAssembly, ReadsFollowTheRowsAddedCopiedAndFiltered) {
  // Reads keep the current row's place between moves: rows added after the walk began, a copy
  // of the table and a filter must not leave them reading a stale row.
  host::TextTable rows("rows");
  rows.set_input_columns({"BANK", "CODE"});
  rows.add_row(Cells{"237", "a"});
  rows.first();
  const Field code = rows.field("CODE");
  EXPECT_EQ(rows.text(code), "a");
  for (int i = 0; i < 1000; ++i) rows.add_row(Cells{i % 2 ? "341" : "237", "row " + std::to_string(i)});
  EXPECT_EQ(rows.text(code), "a");  // the table's memory has moved since
  rows.next();
  EXPECT_EQ(rows.text(code), "row 0");
  {
    host::TextTable copy = rows;
    rows.clear_rows();
    EXPECT_EQ(copy.text(code), "row 0");
    EXPECT_TRUE(rows.is_null(code));
  }
  rows.add_row(Cells{"341", "x"});
  rows.add_row(Cells{"237", "y"});
  rows.first();
  EXPECT_EQ(rows.text(code), "x");
  rows.set_param("BANK", "237");
  rows.open();
  EXPECT_EQ(rows.text(code), "y");
  rows.next();
  EXPECT_TRUE(rows.eof());
  EXPECT_TRUE(rows.is_null(code));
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

// Rules that write into the record give what the same rule written as a text gives: in a
// record, alone, and nested in other expressions; a longer text shifts the rest of the record.
TEST(RecordAssembly, RulesWritingIntoTheRecordMatchTheirTextForm) {
  struct Pair {
    std::string name;
    Expr into;
    Expr text;
  };
  const std::vector<Pair> pairs = {
      {"fill N", rule_into([](Context& ctx, FieldText& out) { out.fill(ctx.text(ctx_cell()), 'N'); }),
       rule([](Context& ctx, int w, std::string& out) { append_field(out, ctx.text(ctx_cell()), 'N', w); })},
      {"fill A upper", rule_into([](Context& ctx, FieldText& out) { out.fill(ctx.text(ctx_cell()), 'A', true); }),
       rule([](Context& ctx, int w, std::string& out) {
         const std::size_t start = out.size();
         append_field(out, ctx.text(ctx_cell()), 'A', w);
         upper_in_place(out, start);
       })},
      {"put and fill 3", rule_into([](Context& ctx, FieldText& out) {
         out.put('2');
         out.fill(ctx.text(ctx_cell()), 'N', 3);
       }),
       rule([](Context& ctx, int, std::string& out) {
         out.push_back('2');
         append_field(out, ctx.text(ctx_cell()), 'N', 3);
       })},
      {"append and repeat", rule_into([](Context& ctx, FieldText& out) {
         out.append(ctx.text(ctx_cell()));
         out.repeat('*', 3);
       }),
       rule([](Context& ctx, int, std::string& out) {
         out.append(ctx.text(ctx_cell()));
         out.append(3, '*');
       })},
      {"eval", rule_into([](Context& ctx, FieldText& out) { out.eval(ctx, strip(A(up(col("CELL"))))); }),
       strip(A(up(col("CELL"))))},
      {"eval of a rule", rule_into([](Context& ctx, FieldText& out) {
         out.eval(ctx, rule_into([](Context& c, FieldText& o) { o.fill(c.text(ctx_cell()), 'A'); }));
       }),
       A(col("CELL"))},
  };
  for (const auto& p : pairs) {
    for (const int width : {1, 4, 25}) {
      const Record with_into("into " + p.name, width + 4,
                             {{1, 2, lit("<<")}, {3, 2 + width, p.into}, {3 + width, 4 + width, lit(">>")}});
      const Record with_text("text " + p.name, width + 4,
                             {{1, 2, lit("<<")}, {3, 2 + width, p.text}, {3 + width, 4 + width, lit(">>")}});
      for (const auto& cell : kCells) {
        SCOPED_TRACE(p.name + " width " + std::to_string(width) + " cell '" + std::string(cell.value_or("(null)")) + "'");
        host::TextTable rows("rows");
        rows.set_input_columns({"CELL"});
        rows.add_row(Cells{cell});
        rows.first();
        Context ctx(rows);
        std::string built, expected;
        with_into.build(ctx, built);
        with_text.build(ctx, expected);
        EXPECT_EQ(built, expected);
        // Alone and nested.
        std::string alone, alone_text;
        p.into.eval(ctx, width, alone);
        p.text.eval(ctx, width, alone_text);
        EXPECT_EQ(alone, alone_text);
        std::string nested, nested_text;
        N(p.into).eval(ctx, width, nested);
        N(p.text).eval(ctx, width, nested_text);
        EXPECT_EQ(nested, nested_text);
      }
    }
  }
}

// A value kept for one record: asked by several fields of a record, computed once; computed anew
// for the next record and whenever asked outside a record's assembly; an error is not kept.
TEST(RecordAssembly, ValueKeptForOneRecordOnly) {
  static int computed = 0;
  static const int slot = Context::memo_slot();
  const auto kept = [](Context& ctx) {
    return ctx.once(slot, [&]() -> std::int64_t {
      ++computed;
      return ctx.number(ctx_cell()).units();
    });
  };
  const Expr field = rule_into([kept](Context& ctx, FieldText& out) { out.put(static_cast<char>('0' + kept(ctx))); });
  const Record r("memo", 3, {{1, 1, field}, {2, 2, field}, {3, 3, field}});
  host::TextTable rows("rows");
  rows.set_input_columns({"CELL"});
  rows.add_row(Cells{"1"});
  rows.add_row(Cells{"2"});
  rows.add_row(Cells{"x"});
  rows.add_row(Cells{"3"});
  rows.first();
  Context ctx(rows);
  std::string out;
  r.build(ctx, out);
  EXPECT_EQ(out, "111");
  EXPECT_EQ(computed, 1);
  rows.next();
  r.build(ctx, out);
  EXPECT_EQ(out, "222");
  EXPECT_EQ(computed, 2);
  // Outside assembly every read computes.
  EXPECT_EQ(kept(ctx), 2);
  EXPECT_EQ(kept(ctx), 2);
  EXPECT_EQ(computed, 4);
  rows.next();
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      r.build(ctx, out);
      FAIL() << "no error";
    } catch (const DataError& e) {
      EXPECT_STREQ(e.what(), "'x' is not a valid floating point value");
    }
  }
  rows.next();
  r.build(ctx, out);
  EXPECT_EQ(out, "333");
}

// Values computed once per file: a field reads the value its context holds under that name at the
// time of the record (set later, overwritten, or never set: empty); contexts keep their own.
TEST(RecordAssembly, FileValuesAreReadByNamePerContext) {
  const Record r("values", 8, {{1, 1, lit("<")}, {2, 4, pad_right(value("first"))}, {5, 7, pad_right(value("second"))},
                               {8, 8, lit(">")}});
  host::TextTable rows("rows");
  rows.set_input_columns({"CELL"});
  rows.add_row(Cells{"1"});
  rows.first();
  Context a(rows), b(rows);
  std::string out;
  r.build(a, out);
  EXPECT_EQ(out, "<      >");
  a.set_value("second", "xy");
  a.set_value("first", "abc");
  b.set_value("first", "B");
  r.build(a, out);
  EXPECT_EQ(out, "<abcxy >");
  r.build(b, out);
  EXPECT_EQ(out, "<B     >");
  a.set_value("first", "Q");
  r.build(a, out);
  EXPECT_EQ(out, "<Q  xy >");
  EXPECT_EQ(a.value("second"), "xy");
  EXPECT_EQ(b.value("second"), "");
  EXPECT_EQ(a.value("never set"), "");
}

}  // namespace
}  // namespace cobranca::layout
