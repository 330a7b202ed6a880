// The host's in-memory datasets: the compact text table of the remittance rows and the editable
// row table of the return screen.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.h"
#include "host/memory_dataset.h"
#include "host/request_file.h"

namespace cobranca::host {
namespace {

using Cells = std::vector<std::optional<std::string_view>>;

// Moves the dataset's own cursor and leaves it at the end, so a caller that wants a current row
// afterwards must call first() again. Null cells come out as "", the same as empty ones; a test
// that must tell them apart asks is_null.
std::vector<std::string> column_text(Dataset& d, std::string_view column) {
  std::vector<std::string> out;
  const Field f = d.field(column);
  for (d.first(); !d.eof(); d.next()) out.emplace_back(d.text(f));
  return out;
}

// qryRemessaCNAB400 with its declared columns and three rows over two input columns.
class RemessaTable : public ::testing::Test {
 protected:
  // Runs before each test, so each starts from the same three rows. The input columns are set
  // before the first row because they are refused once rows exist. The second and third names
  // differ on purpose: one is null and the other is empty text, which read the same but answer
  // is_null differently.
  void SetUp() override {
    table.set_input_columns({"chave", "Codigo_Banco", "NOME_EMPRESA"});
    table.add_row(Cells{"00000001001", "237", "Peças São João"});
    table.add_row(Cells{"00000001002", "341", std::nullopt});
    table.add_row(Cells{"00000001003", "237", ""});
  }
  // Built with the declared columns, so a column such as VALOR can be looked up although the input
  // lacks it, while a name outside the declaration is refused.
  TextTable table{"qryRemessaCNAB400", declared_columns("qryRemessaCNAB400")};
};

TEST_F(RemessaTable, columns_match_without_regard_to_case) {
  for (std::string_view name : {"CHAVE", "chave", "Chave", "cHaVe"}) {
    SCOPED_TRACE(std::string(name));
    const Field f = table.find_field(name);
    ASSERT_TRUE(f);
    table.first();
    EXPECT_EQ(table.text(f), "00000001001");
  }
  EXPECT_EQ(table.text("codigo_banco"), "237");
  EXPECT_EQ(table.input_columns(), (std::vector<std::string>{"chave", "Codigo_Banco", "NOME_EMPRESA"}));
}

// Walks forward only, one next() per row: a filled name, a null one, an empty one, then past the
// end. The Field handles are looked up once and stay usable on every row, and one more next() at
// the end leaves the table at eof.
TEST_F(RemessaTable, reads_cells_nulls_and_declared_but_absent_columns) {
  const Field nome = table.field("NOME_EMPRESA");
  const Field valor = table.field("VALOR");  // declared, not in the input
  table.first();
  EXPECT_EQ(table.text(nome), "Peças São João");
  EXPECT_FALSE(table.is_null(nome));
  EXPECT_TRUE(table.is_null(valor));
  EXPECT_EQ(table.text(valor), "");
  EXPECT_EQ(table.number(valor), Decimal(0));
  table.next();
  EXPECT_TRUE(table.is_null(nome));  // null cell
  EXPECT_EQ(table.text(nome), "");
  table.next();
  EXPECT_FALSE(table.is_null(nome));  // empty text is not null
  EXPECT_EQ(table.text(nome), "");
  EXPECT_EQ(table.text("CHAVE"), "00000001003");
  table.next();
  EXPECT_TRUE(table.eof());
  EXPECT_TRUE(table.is_null(nome));  // past the end reads null
  table.next();
  EXPECT_TRUE(table.eof());
  EXPECT_EQ(table.row_count(), 3u);
}

TEST_F(RemessaTable, unknown_columns_are_refused) {
  // A fresh table is needed here, since the fixture's already holds rows and would refuse any
  // change of columns for that reason instead.
  TextTable other{"qryRemessaCNAB400", declared_columns("qryRemessaCNAB400")};
  try {
    other.set_input_columns({"CHAVE", "COLUNA_X"});
    FAIL() << "no error";
  } catch (const InputError& e) {
    EXPECT_STREQ(e.what(), "unknown column COLUNA_X in qryRemessaCNAB400");
  }
  // Names are compared without regard to case, so these two are one column given twice.
  EXPECT_THROW(other.set_input_columns({"CHAVE", "chave"}), InputError);
  // reading a column the host does not have
  try {
    table.field("COLUNA_X");
    FAIL() << "no error";
  } catch (const DataError& e) {
    EXPECT_STREQ(e.what(), "qryRemessaCNAB400: Field 'COLUNA_X' not found");
  }
  // columns cannot change once rows exist
  EXPECT_THROW(table.set_input_columns({"CHAVE"}), InputError);
  // more cells than columns
  table.begin_row();
  // The limit is the three input columns, not the longer declared list: three cells fit and the
  // fourth throws.
  table.cell("1");
  table.cell("2");
  table.cell("3");
  EXPECT_THROW(table.cell("4"), InputError);
}

TEST_F(RemessaTable, open_filters_by_the_parameters) {
  // A parameter keeps the rows whose column of the same name holds its value: 237 keeps the first
  // and third rows. Setting it changes nothing until open() is called, which is why the count is
  // still 3 just before.
  table.set_param("codigo_banco", "237");
  EXPECT_EQ(table.param("CODIGO_BANCO"), "237");
  EXPECT_EQ(table.param("OTHER"), std::nullopt);
  // the parameter applies when the dataset is opened
  EXPECT_EQ(table.row_count(), 3u);
  table.open();
  EXPECT_EQ(column_text(table, "CHAVE"), (std::vector<std::string>{"00000001001", "00000001003"}));
  EXPECT_EQ(table.row_count(), 2u);

  table.set_param("CODIGO_BANCO", "341");
  // Each open() filters the full set of rows, not the result of the open before. Otherwise 341
  // would find nothing among the rows kept for 237.
  table.open();
  EXPECT_EQ(column_text(table, "CHAVE"), (std::vector<std::string>{"00000001002"}));

  table.set_param("CODIGO_BANCO", "001");
  table.open();
  EXPECT_TRUE(table.is_empty());
  EXPECT_TRUE(table.eof());

  // Closing drops the filter, so all three rows count again even though the last parameter matched
  // none.
  table.close();
  EXPECT_EQ(table.row_count(), 3u);

  // a parameter that names no column filters nothing
  TextTable t2{"Q_Parametros"};
  t2.set_input_columns({"A"});
  t2.add_row(Cells{"1"});
  t2.set_param("B", "2");
  t2.open();
  EXPECT_EQ(t2.row_count(), 1u);
}

// With no declared columns the table accepts whatever names the input brings, still matched
// without regard to case.
TEST(text_table, open_columns_take_the_input) {
  TextTable t{"Q_Banco"};
  t.set_input_columns({"CODIGO_BANCO", "NOME"});
  t.add_row(Cells{"237", "BRADESCO"});
  t.add_row(Cells{"1"});  // short row: the rest is null
  EXPECT_TRUE(t.find_field("nome"));
  EXPECT_FALSE(t.find_field("OTHER"));
  EXPECT_EQ(column_text(t, "NOME"), (std::vector<std::string>{"BRADESCO", ""}));
  t.first();
  t.next();
  EXPECT_TRUE(t.is_null("NOME"));
  EXPECT_THROW(t.append(), DataError);  // read-only
}

// A row added whole from its text and cuts reads as the same row added cell by cell: the same
// cells, nulls after the last piece, and the same plain flags (ASCII without quote characters),
// for short and long rows, cells across 16- and 64-byte boundaries and more than 64 columns.
TEST(text_table, split_rows_read_as_rows_added_cell_by_cell) {
  const std::string accents = "S\xC3\xA3o Jo\xC3\xA3o";
  const std::vector<std::vector<std::string>> rows = {
      {"1", "", "abc"},
      {accents, "x", "it's", "\"q\"", std::string(15, 'a') + "\xC3\xA9", std::string(16, 'b'), std::string(17, 'c')},
      {std::string(63, 'd'), "\xC3\xA7", std::string(64, 'e'), "'", std::string(65, 'f') + "\"", ""},
      {std::string(5000, 'g'), accents, "z"},  // longer than the row mask: cell by cell
      {std::string(4000, 'h') + "\xC2\xAA", "k", std::string(90, 'i')},
  };
  std::vector<std::string> columns;
  for (int c = 0; c < 70; ++c) columns.push_back("C" + std::to_string(c));
  host::TextTable split("rows"), by_cell("rows");
  split.set_input_columns(columns);
  by_cell.set_input_columns(columns);
  std::vector<std::vector<std::string>> all = rows;
  // A row of 70 cells, every fifth one accented, the one past 64 with a quote.
  std::vector<std::string> wide;
  // Multiples of five are tested first; 66 is not one, so the cell with the quote is reached and
  // lies beyond the first 64 columns.
  for (int c = 0; c < 70; ++c) wide.push_back(c % 5 == 0 ? accents : c == 66 ? "a\"b" : "v" + std::to_string(c));
  all.push_back(wide);
  // Builds each row both ways. A cut is the offset of a separating comma in the joined text, so
  // there is one cut fewer than cells: "1", "", "abc" becomes "1,,abc" with cuts 1 and 2.
  for (const auto& row : all) {
    std::string text;
    std::vector<std::uint32_t> cuts;
    std::vector<std::optional<std::string_view>> cells;
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i) {
        cuts.push_back(static_cast<std::uint32_t>(text.size()));
        text += ',';
      }
      text += row[i];
      cells.emplace_back(row[i]);
    }
    split.add_split_row(text, cuts);
    by_cell.add_row(cells);
  }
  std::vector<Field> fields;
  for (const auto& c : columns) fields.push_back(split.field(c));
  split.first();
  by_cell.first();
  // Both cursors advance together, so the two tables are always compared on the same row.
  for (std::size_t r = 0; r < all.size(); ++r, split.next(), by_cell.next()) {
    SCOPED_TRACE("row " + std::to_string(r));
    RowCells a, b;
    ASSERT_TRUE(split.row_cells(a));
    ASSERT_TRUE(by_cell.row_cells(b));
    EXPECT_EQ(a.plain, b.plain);
    for (std::size_t c = 0; c < columns.size(); ++c) {
      EXPECT_EQ(split.is_null(fields[c]), c >= all[r].size());
      EXPECT_EQ(split.text(fields[c]), by_cell.text(fields[c])) << "column " << c;
    }
    std::vector<std::string_view> ta(fields.size()), tb(fields.size());
    EXPECT_EQ(split.texts(fields.data(), fields.size(), ta.data()), by_cell.texts(fields.data(), fields.size(), tb.data()));
  }
  // Spot checks of the flags themselves.
  split.first();
  RowCells first;
  split.row_cells(first);
  // Bit c of plain stands for column c. The first row's cells are "1", "" and "abc", so the three
  // lowest bits are set: an empty cell counts as plain.
  EXPECT_EQ(first.plain & 0b111, 0b111u);
  split.next();
  RowCells second;
  split.row_cells(second);
  // In the second row cells 0 and 4 hold accents, cell 2 an apostrophe and cell 3 double quotes,
  // so those four bits are clear; either kind of quote character is enough.
  EXPECT_EQ(second.plain & 0x7F, 0b1100010u);  // cells 1, 5 and 6
}

TEST(text_table, typed_reads) {
  TextTable t{"Q"};
  t.set_input_columns({"V"});
  // The two expected values are given or left out together, as integer is dereferenced only when
  // number is set. Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Null, empty
  // and blank text all read as 0, while a decimal comma is an error.
  struct Case {
    std::optional<std::string_view> text;
    std::optional<std::string> number;  // nullopt = DataError
    std::optional<std::int64_t> integer;
  };
  const Case cases[] = {
      {"12.50", "12.5", 12}, {" -3 ", "-3", -3},   {"", "0", 0},         {std::nullopt, "0", 0},
      {"2.5", "2.5", 2},     {"3.5", "3.5", 4},    {"abc", std::nullopt, std::nullopt},
      {"1,5", std::nullopt, std::nullopt},
      // plain digits (read without the general parse) and blanks around them
      {"0", "0", 0},         {"007", "7", 7},      {"   ", "0", 0},       {"\t1\r", "1", 1},
      {"0000000012345", "12345", 12345},           {"12a", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) t.add_row(Cells{c.text});
  // Rows were added in the order of the cases, so one next() per case keeps the current row and
  // the expected values in step.
  const Field v = t.field("V");
  t.first();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.value_or("<null>")));
    if (c.number) {
      EXPECT_EQ(t.number(v).to_string(), *c.number);
      EXPECT_EQ(t.integer(v), *c.integer);
    } else {
      try {
        t.number(v);
        ADD_FAILURE() << "no error";
      } catch (const DataError& e) {
        EXPECT_EQ(std::string(e.what()), "'" + std::string(*c.text) + "' is not a valid floating point value");
      }
      EXPECT_THROW(t.integer(v), DataError);
    }
    t.next();
  }
}

// Year-first text is read with or without a time. Empty and null cells give no value rather than
// an error, but day-first text throws.
TEST(text_table, date_time_reads) {
  TextTable t{"Q"};
  t.set_input_columns({"D"});
  t.add_row(Cells{"2026-12-14"});
  t.add_row(Cells{"2026-12-14 10:20:30"});
  t.add_row(Cells{""});
  t.add_row(Cells{std::nullopt});
  t.add_row(Cells{"14/12/2026"});
  const Field d = t.field("D");
  t.first();
  EXPECT_EQ(t.datetime(d), (DateTime{2026, 12, 14}));
  t.next();
  EXPECT_EQ(t.datetime(d), (DateTime{2026, 12, 14, 10, 20, 30}));
  t.next();
  EXPECT_EQ(t.datetime(d), std::nullopt);
  t.next();
  EXPECT_EQ(t.datetime(d), std::nullopt);
  t.next();
  EXPECT_THROW(t.datetime(d), DataError);
}

class ReturnRows : public ::testing::Test {
 protected:
  // Must stay declared before the Field members: members are initialised in declaration order, and
  // each Field is looked up in this table.
  RowTable rows{"cdsRetorno", {"LINHA", "NOSSO_NUMERO", "VALOR_PAGO", "DATA_CREDITO"}};
  Field linha = rows.field("linha");
  Field nosso = rows.field("NOSSO_NUMERO");
  Field valor = rows.field("VALOR_PAGO");
  Field data = rows.field("DATA_CREDITO");

  // Leaves VALOR_PAGO and DATA_CREDITO unset, so they read null, and leaves the new row posted and
  // current.
  void add(std::int64_t line, std::string nosso_numero) {
    rows.append();
    rows.set_integer(linha, line);
    rows.set_text(nosso, std::move(nosso_numero));
    rows.post();
  }
};

TEST_F(ReturnRows, append_post_and_cancel) {
  EXPECT_TRUE(rows.is_empty());
  EXPECT_TRUE(rows.eof());
  add(2, "00000000011");
  rows.append();
  rows.set_integer(linha, 3);
  EXPECT_FALSE(rows.eof());  // the row being inserted is current
  EXPECT_EQ(rows.integer(linha), 3);
  EXPECT_TRUE(rows.is_null(nosso));
  rows.cancel();
  add(4, "00000000029");
  ASSERT_EQ(rows.row_count(), 2u);
  EXPECT_EQ(rows.integer(linha), 4);  // the posted row is current
  EXPECT_EQ(column_text(rows, "LINHA"), (std::vector<std::string>{"2", "4"}));
  EXPECT_EQ(column_text(rows, "NOSSO_NUMERO"), (std::vector<std::string>{"00000000011", "00000000029"}));
}

TEST_F(ReturnRows, edit_post_and_cancel) {
  add(2, "A");
  add(3, "B");
  rows.first();
  rows.edit();
  // Decimal takes the digits and the number of decimals: 12345 with 2 is 123.45.
  rows.set_number(valor, Decimal(12345, 2));
  rows.set_datetime(data, DateTime{2026, 12, 14});
  rows.post();
  rows.edit();
  rows.set_text(nosso, "changed");
  rows.clear(valor);
  // Undoes both changes made since the second edit(), the new text and the cleared value, and
  // falls back to the row as last posted.
  rows.cancel();
  rows.first();
  EXPECT_EQ(rows.text(nosso), "A");
  EXPECT_EQ(rows.number(valor), Decimal(12345, 2));
  EXPECT_EQ(rows.text(valor), "123.45");
  EXPECT_EQ(rows.datetime(data), (DateTime{2026, 12, 14}));
  // A date set as a typed value reads as day-first text.
  EXPECT_EQ(rows.text(data), "14/12/2026");
  rows.next();
  EXPECT_EQ(rows.text(nosso), "B");
  EXPECT_TRUE(rows.is_null(valor));
}

TEST_F(ReturnRows, refuses_edits_outside_insert_or_edit) {
  EXPECT_THROW(rows.edit(), DataError);  // empty dataset
  EXPECT_THROW(rows.set_text(nosso, "x"), DataError);
  rows.append();
  // find_field answers an unknown name with an empty Field, which set_text then refuses; field()
  // throws at the lookup itself.
  EXPECT_THROW(rows.set_text(rows.find_field("NO_SUCH_COLUMN"), "x"), DataError);
  EXPECT_THROW(rows.field("NO_SUCH_COLUMN"), DataError);
  rows.cancel();
  EXPECT_EQ(rows.row_count(), 0u);
}

TEST_F(ReturnRows, append_while_inserting_posts_the_pending_row) {
  rows.append();
  rows.set_integer(linha, 1);
  // No post() comes before this second append, yet both rows must be kept.
  rows.append();
  rows.set_integer(linha, 2);
  rows.post();
  EXPECT_EQ(column_text(rows, "LINHA"), (std::vector<std::string>{"1", "2"}));
}

TEST_F(ReturnRows, text_of_typed_values_stays_valid_per_column) {
  rows.append();
  rows.set_integer(linha, 12);
  rows.set_number(valor, Decimal(505, 1));
  rows.post();
  // two typed columns read as text at once
  const std::string_view a = rows.text(linha);
  // The first view is still held while the second column is turned into text, so the two texts
  // cannot share one buffer; if they did, the check on "12" would read the other value.
  const std::string_view b = rows.text(valor);
  EXPECT_EQ(a, "12");
  EXPECT_EQ(b, "50.5");
}

TEST_F(ReturnRows, added_columns_extend_every_row) {
  add(1, "A");
  const Field obs = rows.add_column("OBS_IMPORTACAO");
  // Adding a name that exists, in whatever case, returns the existing column instead of making a
  // second one.
  EXPECT_EQ(rows.add_column("obs_importacao").index, obs.index);
  rows.first();
  EXPECT_TRUE(rows.is_null(obs));
  rows.edit();
  rows.set_text(obs, "Título não encontrado");
  rows.post();
  EXPECT_EQ(rows.text("OBS_IMPORTACAO"), "Título não encontrado");
}

}  // namespace
}  // namespace cobranca::host
