// Large JSON requests read in runs of rows (simdjson): the request reads exactly as the request
// reader loads it, whatever the text and wherever the reads cut it; a text the chunked reader
// does not take is read by the request reader, with its message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "common/errors.h"
#include "common/text.h"
#include "host/json_chunks.h"
#include "host/request_file.h"
#include "host/row_stream.h"

namespace cobranca {
namespace {

namespace fs = std::filesystem;
using host::JsonFileReader;
using host::RowStreamOptions;

std::string write_temp(const std::string& name, const std::string& text) {
  const auto dir = fs::temp_directory_path() / ("cobranca-chunks-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const auto p = dir / name;
  std::ofstream(p, std::ios::binary) << text;
  return p.string();
}

// Everything a request gives the generators, as text: the layout, every dataset's columns and
// cells ("~" for null), qryRemessaCNAB400's rows and parameter read through the dataset
// interface (streamed or not); or the error.
std::string outcome(host::RemittanceScreen& screen) {
  std::string out = "layout " + std::to_string(screen.layout) + "\n";
  for (auto& [name, table] : screen.datasets) {
    out += name + ":";
    for (const auto& c : table->input_columns()) out += " " + c;
    out += "\n";
    if (iequals(name, "qryRemessaCNAB400")) continue;
    for (table->first(); !table->eof(); table->next()) {
      for (const auto& c : table->input_columns()) {
        const Field f = table->field(c);
        out += table->is_null(f) ? "~|" : std::string(table->text(f)) + "|";
      }
      out += "\n";
    }
  }
  Dataset& rows = screen.dataset("qryRemessaCNAB400");
  out += "qryRemessaCNAB400 rows " + std::to_string(rows.row_count()) + ", CODIGO_BANCO " +
         rows.param("CODIGO_BANCO").value_or("~") + "\n";
  rows.open();
  for (rows.first(); !rows.eof(); rows.next()) {
    for (const auto& c : host::declared_columns("qryRemessaCNAB400")) {
      const Field f = rows.field(c);
      if (!rows.is_null(f)) out += c + "=" + std::string(rows.text(f)) + "|";
    }
    out += "\n";
  }
  return out;
}

std::string loaded(const std::string& path) {
  host::RemittanceScreen screen;
  try {
    host::load_request_json(path, screen);
    return outcome(screen);
  } catch (const InputError& e) {
    return std::string("error: ") + e.what();
  }
}

std::string streamed(const std::string& path, const RowStreamOptions& options) {
  host::RemittanceScreen screen;
  try {
    host::load_request_json_streamed(path, screen, "qryRemessaCNAB400", options);
    return outcome(screen);
  } catch (const InputError& e) {
    return std::string("error: ") + e.what();
  }
}

// Reads of every size from one byte (a cut at every position of the text, and runs of one row)
// to runs of many rows; blocks of one row and of many.
std::vector<RowStreamOptions> read_sizes() {
  std::vector<RowStreamOptions> out;
  for (std::size_t bytes : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 31, 64, 127, 1 << 20}) {
    RowStreamOptions o = bytes % 2 ? RowStreamOptions{1, 1, 1, 1} : RowStreamOptions{2, 3, 1 << 20, 2};
    o.json_read_bytes = bytes;
    out.push_back(o);
  }
  return out;
}

// What the cutting of runs could get wrong: braces, brackets and quotes inside strings, escapes
// of every kind (a backslash run before a quote, \u escapes, surrogate pairs, \u0000), numbers
// in every form the request reader keeps, keys repeated or in any case, and the request's
// shapes around the rows. The chunked reader takes each of them.
TEST(JsonChunks, RowsReadAsTheRequestReaderReadsThem) {
  struct Case {
    const char* id;
    std::string text;
  };
  const Case cases[] = {
      {"structure inside strings",
       R"({"layout_index": 2, "datasets": {"qryRemessaCNAB400": [
           {"CHAVE": "}{", "NOME_EMPRESA": "a [b] {c} ], \"d\": [", "VALOR": "},{"},
           {"CHAVE": "\\", "NOME_EMPRESA": "x\\\"}", "VALOR": "\\\\"},
           {"CHAVE": "\"", "NOME_EMPRESA": "\/\b\f\n\r\t", "VALOR": ""}]}})"},
      {"unicode escapes",
       R"({"datasets": {"qryRemessaCNAB400": [{"CHAVE": "\u0041\u00e7\u20AC", "NOME_EMPRESA": "\ud83d\ude00 ok \uD834\uDD1E",
           "VALOR": "a\u0000b", "N\u0055MERO_TITULO": "\u007d\u005d\u0022"}, {"CHAVE": "São João — Peças"}]}})"},
      {"numbers as written",
       R"({"datasets": {"qryRemessaCNAB400": [{"CHAVE": -0, "VALOR": 1e2, "NUMERO_TITULO": 1.50E-3, "NOME_EMPRESA": -7},
           {"CHAVE": 18446744073709551615, "VALOR": 18446744073709551616, "NUMERO_TITULO": -9223372036854775809,
            "NOME_EMPRESA": 0.0}, {"CHAVE": 1e-400, "VALOR": 123456789012345678901234567890, "NOME_EMPRESA": 0}]}})"},
      {"literals, repeated keys, keys in any case, a key new in a later row, empty rows",
       R"({"datasets": {"qryRemessaCNAB400": [{"CHAVE": "1", "chave": null, "COBRANCA_REGISTRADA": true},
           {}, {"VALOR": false, "CHAVE": "2", "Chave": "3"}, {"NOME_EMPRESA": null}, {"NUMERO_TITULO": "n"}]}})"},
      {"blanks everywhere",
       "\r\n\t {\t\"datasets\"\r\n:\n{ \"qryRemessaCNAB400\" :\t[ {\"CHAVE\" : \"1\" ,\"VALOR\":2 } ,\r\n"
       "{ \"CHAVE\"\t:\"2\"}\n,{} ] } , \"layout_index\" : \"3\" }\n\n"},
      {"object form, parameters after the rows, other datasets around",
       R"({"datasets": {"Q_Banco": [{"CODIGO_BANCO": 237, "NOME": "B\"[{"}, {}],
           "qryRemessaCNAB400": {"rows": [{"CHAVE": "1", "CODIGO_BANCO": "237"}, {"CHAVE": "2", "CODIGO_BANCO": "341"}],
                                 "params": {"CODIGO_BANCO": "237", "X\u0041": null}},
           "Q_BradescoRegistro7": {"params": {"CNPJ": 1.0}, "rows": [{"CNPJ": "x", "UF": "S\u00e3o"}]}},
           "layout_index": 1})"},
      {"given three times, the rows in the last",
       R"({"datasets": {"qryRemessaCNAB400": [], "Q_Banco": [], "QRYREMESSACNAB400": {"params": {}, "rows": []},
           "qryremessacnab400": {"rows": [{"CHAVE": "9"}, {"CHAVE": "10"}]}}})"},
      {"no rows to stream", R"({"datasets": {"qryRemessaCNAB400": [], "Q_Banco": [{"NOME": "x"}]}})"},
      {"a row longer than the room taken for a run",
       R"({"datasets": {"qryRemessaCNAB400": [{"CHAVE": "1"}, {"NOME_EMPRESA": ")" + std::string(9000, 'x') +
           R"(\"}", "CHAVE": "2"}, {"CHAVE": "3"}]}})"},
      {"escaped keys and names", R"({"d\u0061tasets": {"qryRemessa\u0043NAB400": [{"CH\u0041VE": "1"}]}, "layout_\u0069ndex": 1})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string path = write_temp("rows.json", c.text);
    const std::string expected = loaded(path);
    ASSERT_EQ(expected.rfind("error", 0), std::string::npos) << expected;
    for (const auto& options : read_sizes()) {
      SCOPED_TRACE("read " + std::to_string(options.json_read_bytes) + " bytes");
      const std::size_t fallbacks = JsonFileReader::fallbacks();
      EXPECT_EQ(streamed(path, options), expected);
      EXPECT_EQ(JsonFileReader::fallbacks(), fallbacks);  // read by the chunked reader
    }
  }
}

// Texts the chunked reader does not take go to the request reader: the same error, or (for a
// text it takes and the chunked one does not) the same rows.
TEST(JsonChunks, RefusedTextsGetTheRequestReadersOutcome) {
  const std::string head = R"({"datasets": {"qryRemessaCNAB400": [{"CHAVE": "1"}, )";
  struct Case {
    const char* id;
    std::string text;
    bool fails;
  };
  const Case cases[] = {
      {"control character in a string", head + "{\"CHAVE\": \"a\tb\"}]}}", true},
      {"lone high surrogate", head + R"({"CHAVE": "\ud800"}]}})", true},
      {"lone low surrogate", head + R"({"CHAVE": "\udc00x"}]}})", true},
      {"high surrogate before a letter", head + R"({"CHAVE": "\ud800\u0041"}]}})", true},
      {"bad escape", head + R"({"CHAVE": "\x"}]}})", true},
      {"ill-formed UTF-8", head + "{\"CHAVE\": \"\xC3\x28\"}]}}", true},
      {"UTF-8 surrogate", head + "{\"CHAVE\": \"\xED\xA0\x80\"}]}}", true},
      {"leading zero", head + R"({"CHAVE": 01}]}})", true},
      {"no digit after the point", head + R"({"CHAVE": 1.}]}})", true},
      {"letter after a number", head + R"({"CHAVE": 1x}]}})", true},
      {"number beyond a double", head + R"({"CHAVE": 1e400}]}})", true},
      {"whole number beyond a double", head + R"({"CHAVE": 1)" + std::string(400, '0') + "}]}}", true},
      {"plus sign", head + R"({"CHAVE": +1}]}})", true},
      {"short literal", head + R"({"CHAVE": tru}]}})", true},
      {"long literal", head + R"({"CHAVE": nullx}]}})", true},
      {"missing comma in a row", head + R"({"CHAVE": "2" "VALOR": "3"}]}})", true},
      {"missing colon", head + R"({"CHAVE" "2"}]}})", true},
      {"comma before the end of a row", head + R"({"CHAVE": "2",}]}})", true},
      {"comma before the end of the rows", head + R"({"CHAVE": "2"},]}})", true},
      {"missing comma between rows", head + R"({"CHAVE": "2"} {"CHAVE": "3"}]}})", true},
      {"object in a row", head + R"({"CHAVE": {"a": "}"}}]}})", true},
      {"array in a row", head + R"({"CHAVE": ["]"]}]}})", true},
      {"value among the rows", head + R"("CHAVE"]}})", true},
      {"array among the rows", head + R"([]]}})", true},
      {"unknown column in a later row", head + R"({"CHAVE": "2"}, {"COLUNA_X": "3"}]}})", true},
      {"dataset given twice with rows", head + R"({"CHAVE": "2"}], "qryRemessaCNAB400": [{"CHAVE": "3"}]}})", true},
      {"text after the request", head + R"({"CHAVE": "2"}]}} x)", true},
      {"second request", head + R"({"CHAVE": "2"}]}} {})", true},
      {"ends in a row", head + R"({"CHAVE": "2")", true},
      {"ends in a string", head + R"({"CHAVE": "2)", true},
      {"ends after a backslash", head + R"({"CHAVE": "2\)", true},
      {"deep nesting", head + std::string(5000, '[') + std::string(5000, ']') + "]}}", true},
      {"empty file", "", true},
      {"not an object", "[]", true},
      {"byte order mark", "\xEF\xBB\xBF" + head + R"({"CHAVE": "2"}]}})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string path = write_temp("refused.json", c.text);
    const std::string expected = loaded(path);
    EXPECT_EQ(expected.rfind("error: ", 0) == 0, c.fails) << expected;
    for (const std::size_t bytes : {std::size_t{1}, std::size_t{7}, JsonFileReader::kDefaultReadBytes}) {
      RowStreamOptions options{1, 1, 1, 1};
      options.json_read_bytes = bytes;
      const std::size_t fallbacks = JsonFileReader::fallbacks();
      EXPECT_EQ(streamed(path, options), expected);
      EXPECT_GT(JsonFileReader::fallbacks(), fallbacks);
    }
  }
}

// The rows' reader refusing part-way (the request changed under the walk to a shape the
// request reader passes over there) goes on with the request reader after the rows it gave.
TEST(JsonChunks, RowsReaderGoesOnWithTheRequestReaderPartWay) {
  std::string text = R"({"datasets": {"qryRemessaCNAB400": [)";
  for (int i = 1; i <= 60; ++i)
    text += std::string(i > 1 ? ",\n" : "") + R"({"CHAVE": ")" + std::to_string(i) + R"(", "NOME_EMPRESA": "aaaaa"})";
  text += "]}}";
  const std::string path = write_temp("changed.json", text);
  RowStreamOptions options{1, 1, 1, 1};
  options.json_read_bytes = 64;
  host::RemittanceScreen screen;
  ASSERT_TRUE(host::load_request_json_streamed(path, screen, "qryRemessaCNAB400", options));
  const std::size_t fallbacks = JsonFileReader::fallbacks();
  // The reader thread holds a few rows at most: row 50 is still in the file only.
  {
    const std::string row = R"({"CHAVE": "50", "NOME_EMPRESA": "aaaaa"})";
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(text.find(row) + row.find("\"aaaaa\"")));
    f << R"({"a":1})";
  }
  Dataset& rows = screen.dataset("qryRemessaCNAB400");
  const Field key = rows.field("CHAVE"), name = rows.field("NOME_EMPRESA");
  int n = 0;
  for (rows.first(); !rows.eof(); rows.next()) {
    ++n;
    EXPECT_EQ(rows.text(key), std::to_string(n));
    EXPECT_EQ(rows.is_null(name), n == 50) << n;
  }
  EXPECT_EQ(n, 60);
  EXPECT_GT(JsonFileReader::fallbacks(), fallbacks);
}

// Random edits of a request (bytes that matter to JSON put in, taken out or changed): the
// streamed reading always ends as the loaded one, rows or error.
TEST(JsonChunks, EditedRequestsReadAsLoaded) {
  const std::string seed =
      R"({"layout_index": 1, "datasets": {"Q_Banco": [{"CODIGO_BANCO": 237}], "qryRemessaCNAB400": )"
      R"({"params": {"CODIGO_BANCO": "237"}, "rows": [{"CHAVE": "1", "VALOR": 1.5e3, "CODIGO_BANCO": "237"},)"
      R"( {"CHAVE": "a\"}{\\", "NOME_EMPRESA": "\u00e7\ud83d\ude00", "CODIGO_BANCO": "237", "VALOR": -0},)"
      R"( {"CHAVE": null, "COBRANCA_REGISTRADA": true, "CODIGO_BANCO": "341"}]}}})";
  const std::string alphabet = "{}[]\",:\\ 0123456789-+.eEtrufalsn\t\nu\xC3\xA7\x01";
  std::mt19937 random(20261215);
  int read_whole = 0;
  for (int i = 0; i < 600; ++i) {
    std::string text = seed;
    for (int edits = 1 + static_cast<int>(random() % 3); edits > 0; --edits) {
      const std::size_t at = random() % (text.size() + 1);
      const char c = alphabet[random() % alphabet.size()];
      switch (random() % 3) {
        case 0: text.insert(at, 1, c); break;
        case 1: if (at < text.size()) text.erase(at, 1); break;
        default: if (at < text.size()) text[at] = c; break;
      }
    }
    SCOPED_TRACE(text);
    const std::string path = write_temp("edited.json", text);
    const std::string expected = loaded(path);
    read_whole += expected.rfind("error", 0) != 0;
    RowStreamOptions options{1, 1, 1, 1};
    options.json_read_bytes = 1 + random() % 40;
    ASSERT_EQ(streamed(path, options), expected);
  }
  EXPECT_GT(read_whole, 50);
}

}  // namespace
}  // namespace cobranca
