#include "remessa/caixa/boleto_message.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "common/errors.h"
#include "common/text.h"
#include "remessa/format.h"
#include "session/database.h"

namespace cobranca::remessa {

namespace {

const char kInvoice[] = "<numero nota>";
const char kOrder[] = "<numero pedido>";
const char kCustomer[] = "<codigo cliente>";
const char kAgent[] = "<codigo agente>";
const char kAbatement[] = "<valor abatimento>";

std::size_t find_ignoring_case(std::string_view text, std::string_view what, std::size_t from) {
  if (what.empty() || text.size() < what.size()) return std::string::npos;
  for (std::size_t i = from; i + what.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < what.size() && ascii_upper(text[i + k]) == ascii_upper(what[k])) ++k;
    if (k == what.size()) return i;
  }
  return std::string::npos;
}

// Replaces the placeholder, letter for letter, until none is left. A value that itself holds the
// placeholder is put in once per occurrence, so that the replacement ends.
void replace_placeholder(std::string& text, std::string_view placeholder, std::string_view value) {
  if (value.find(placeholder) != std::string_view::npos) {
    std::size_t at = 0;
    while ((at = text.find(placeholder, at)) != std::string::npos) {
      text.replace(at, placeholder.size(), value);
      at += value.size();
    }
    return;
  }
  std::size_t at;
  while ((at = text.find(placeholder)) != std::string::npos) text.replace(at, placeholder.size(), value);
}

// A look-up keyed by the title; the first row's columns as texts, or nothing when no row.
// DbError of the query passes to the caller; NotConnected too.
std::optional<std::vector<std::string>> look_up(Session& session, std::string_view sql, const Value& title_key) {
  std::unique_ptr<Query> q = session.db().query(sql);
  q->bind("SEQUENCIAL_TITULO_RECEBER", title_key);
  if (!q->next()) return std::nullopt;
  std::vector<std::string> row;
  for (int i = 0; i < q->column_count(); ++i) row.push_back(value_text(q->get(i)));
  return row;
}

// Runs one placeholder step: a failing query leaves the text as it was.
template <class Step>
void step(Step&& s) {
  try {
    s();
  } catch (const NotConnected&) {
    throw;
  } catch (const DbError&) {
  }
}

// "1234567" -> "12.345,67": the digits as an amount with two decimals, Brazilian separators.
std::string brazilian_amount(std::string_view digits) {
  std::string d(digits);
  const std::size_t first = d.find_first_not_of('0');
  d = first == std::string::npos ? std::string() : d.substr(first);
  if (d.size() < 3) d.insert(0, 3 - d.size(), '0');
  const std::string whole = d.substr(0, d.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) out.push_back('.');
    out.push_back(whole[i]);
  }
  return out + "," + d.substr(d.size() - 2);
}

}  // namespace

std::string abatement_phrase(std::string_view abatement) {
  const std::string digits = DigitsOnly(abatement);
  if (digits.find_first_not_of('0') == std::string::npos) return {};
  return " Conceder Abatimento de " + brazilian_amount(digits) + " sobre o Valor do Título";
}

std::string BuildBoletoMessage(Session& session, std::int64_t template_bank, const Value& title_key,
                               std::string_view abatement) {
  std::string text;
  step([&] {
    std::unique_ptr<Query> q =
        session.db().query("SELECT OBSERVACAO_BOLETO FROM QUIBA_FIN.BANCO WHERE CODIGO_BANCO = :CODIGO_BANCO");
    q->bind("CODIGO_BANCO", Value(template_bank));
    if (q->next()) text = value_text(q->get(0));
  });
  step([&] {
    const auto row = look_up(session,
                             "SELECT NS.NOTA_SAIDA"
                             "  FROM QUIBA_FIN.RELACIONAMENTO_TITULO_RECEBER RTR, QUIBA_MAT.NOTA_SAIDA NS"
                             " WHERE NS.SEQUENCIAL_NOTA_SAIDA = RTR.SEQUENCIAL_NOTA_SAIDA"
                             "   AND RTR.SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER"
                             " ORDER BY NS.SEQUENCIAL_NOTA_SAIDA",
                             title_key);
    replace_placeholder(text, kInvoice, row ? (*row)[0] : std::string());
  });
  step([&] {
    const auto row = look_up(session,
                             "SELECT P.NUMERO_PEDIDO"
                             "  FROM QUIBA_FIN.RELACIONAMENTO_TITULO_RECEBER RTR, quiba_ven.PEDIDO P"
                             " WHERE P.SEQUENCIAL_PEDIDO = RTR.SEQUENCIAL_PEDIDO"
                             "   AND RTR.SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER"
                             " ORDER BY P.SEQUENCIAL_PEDIDO",
                             title_key);
    replace_placeholder(text, kOrder, row ? (*row)[0] : std::string());
  });
  step([&] {
    const auto row = look_up(session,
                             "SELECT CODIGO_CLIENTE, CODIGO_REPRESENTANTE FROM QUIBA_FIN.TITULO_RECEBER"
                             " WHERE SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER",
                             title_key);
    replace_placeholder(text, kCustomer, row ? (*row)[0] : std::string());
    replace_placeholder(text, kAgent, row ? (*row)[1] : std::string());
  });
  // The abatement placeholder is looked for letter for letter, like the others; only the
  // replacement ignores letter case: while "<valor abatimento>" is in the text, the first
  // occurrence in any case is replaced. The phrase holds no placeholder, so each pass removes
  // one occurrence and the loop ends.
  const std::string phrase = abatement_phrase(abatement);
  while (text.find(kAbatement) != std::string::npos) {
    const std::size_t at = find_ignoring_case(text, kAbatement, 0);
    text.replace(at, std::string_view(kAbatement).size(), phrase);
  }
  return text;
}

std::string message_on_one_line(std::string_view message) {
  std::string out(message);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

std::vector<std::string> wrap_message(std::string_view message, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;  // the line being filled
  std::size_t line_chars = 0;
  auto flush = [&] {
    if (!line.empty()) lines.push_back(line);
    line.clear();
    line_chars = 0;
  };
  auto add_word = [&](std::string_view word) {
    std::size_t n = utf8_length(word);
    if (n > width) {
      // A word wider than the line starts its own line and breaks at the line's width; the
      // last piece stays open for the words that follow.
      flush();
      while (n > width) {
        const std::size_t cut = utf8_offset(word, width);
        lines.emplace_back(word.substr(0, cut));
        word.remove_prefix(cut);
        n -= width;
      }
      line.assign(word);
      line_chars = n;
      return;
    }
    if (line_chars > 0 && line_chars + 1 + n > width) flush();
    if (line_chars > 0) {
      line.push_back(' ');
      ++line_chars;
    }
    line.append(word);
    line_chars += n;
  };
  std::size_t i = 0;
  while (i <= message.size()) {
    // One paragraph: up to CR LF, CR or LF.
    std::size_t end = message.find_first_of("\r\n", i);
    if (end == std::string_view::npos) end = message.size();
    const std::string_view paragraph = message.substr(i, end - i);
    std::size_t w = 0;
    while (w < paragraph.size()) {
      while (w < paragraph.size() && paragraph[w] == ' ') ++w;
      const std::size_t we = std::min(paragraph.find(' ', w), paragraph.size());
      if (we > w) add_word(paragraph.substr(w, we - w));
      w = we;
    }
    flush();
    if (end == message.size()) break;
    i = end + ((message[end] == '\r' && end + 1 < message.size() && message[end + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

}  // namespace cobranca::remessa
