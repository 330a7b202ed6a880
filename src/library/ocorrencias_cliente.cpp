/*
 * Runs the customer-occurrences report and its small lookups against the database, turning loosely
 * typed query values into plain structs. ReadRelatorio() opens the fixed SQL, has BindRelatorio()
 * translate the filters into parameters, then copies each row into a Linha. The small converters
 * at the top serve both directions: numero, tipo and data build parameters, while data_de and
 * inteiro_de read columns whose value may arrive in more than one type. The clock check and the
 * footer text need no database.
 */
#include "library/ocorrencias_cliente.h"

#include <variant>

#include "common/decimal.h"
#include "library/value.h"

namespace cobranca::ocorrencias {
namespace {

// Two selections: the Boa Vista occurrences that a bureau return produced (with the item's
// rating and whether the integration row caused a block), and every other occurrence.
constexpr std::string_view kRelatorioSql = R"(SELECT o.codigo_cliente,
       CASE WHEN c.tipo_pessoa = 'J' THEN quiba.formata_cnpj(c.cgc)
            ELSE quiba.formata_cpf(c.cgc) END cgc,
       c.razao_social,
       o.usuario,
       o.data_criacao,
       o.tipo_ocorrencia,
       o.tipo_consulta,
       CASE o.tipo_consulta WHEN 'E' THEN 'Serasa' WHEN 'S' THEN 'SCI' WHEN 'P' THEN 'SPC'
                            WHEN 'O' THEN 'Outras' WHEN 'Z' THEN 'Sefaz'
                            WHEN 'B' THEN 'SCPC Boa Vista' ELSE '' END descricao_ocorrencia,
       m.codigo_motivo_ocorrencia,
       m.descricao_motivo_ocorrencia,
       CASE WHEN i.id_historico_bloqueio IS NOT NULL THEN 1 ELSE 0 END historico_bloqueio,
       CASE WHEN i.id_historico_bloqueio IS NOT NULL THEN 'Sim' ELSE 'Não' END bloqueio,
       it.rating rating_atual,
       o.historico
  FROM quiba_fin.retorno_boa_vista r
  JOIN quiba_fin.item_retorno_boa_vista it ON it.id_retorno_boa_vista = r.id_retorno_boa_vista
  JOIN quiba_fin.item_boa_vista_integracao i ON i.id_item_retorno_boa_vista = it.id_item_retorno_boa_vista
  JOIN quiba_fin.cliente c ON c.codigo_cliente = it.codigo_cliente
  JOIN quiba_fin.ocorrencia_cliente o ON o.sequencial_ocorrencia_cliente = i.sequencial_ocorrencia_cliente
  LEFT JOIN quiba_fin.v_motivo_ocorrencia_scpc_bv m ON m.codigo_motivo_ocorrencia = o.bv_motivo_ocorrencia
 WHERE (COALESCE(:codigo_motivo_ocorrencia, 0) = 0 OR o.bv_motivo_ocorrencia = :codigo_motivo_ocorrencia)
   AND (COALESCE(:codigo_cliente, 0) = 0 OR o.codigo_cliente = :codigo_cliente)
   AND o.tipo_consulta = :scpc_boa_vista
   AND TRUNC(o.data) BETWEEN :data_inicio AND :data_final
   AND (:listar_ocorrencia = 'N' OR (:listar_ocorrencia = 'S' AND i.id_historico_bloqueio IS NOT NULL))
UNION ALL
SELECT o.codigo_cliente,
       CASE WHEN c.tipo_pessoa = 'J' THEN quiba.formata_cnpj(c.cgc)
            ELSE quiba.formata_cpf(c.cgc) END cgc,
       c.razao_social,
       o.usuario,
       o.data_criacao,
       o.tipo_ocorrencia,
       o.tipo_consulta,
       CASE o.tipo_consulta WHEN 'E' THEN 'Serasa' WHEN 'S' THEN 'SCI' WHEN 'P' THEN 'SPC'
                            WHEN 'O' THEN 'Outras' WHEN 'Z' THEN 'Sefaz'
                            WHEN 'B' THEN 'SCPC Boa Vista' ELSE '' END descricao_ocorrencia,
       m.codigo_motivo_ocorrencia,
       m.descricao_motivo_ocorrencia,
       0 historico_bloqueio,
       'Não' bloqueio,
       NULL rating_atual,
       o.historico
  FROM quiba_fin.ocorrencia_cliente o
  JOIN quiba_fin.cliente c ON c.codigo_cliente = o.codigo_cliente
  LEFT JOIN quiba_fin.v_motivo_ocorrencia_scpc_bv m ON m.codigo_motivo_ocorrencia = o.bv_motivo_ocorrencia
 WHERE (COALESCE(:codigo_motivo_ocorrencia, 0) = 0 OR o.bv_motivo_ocorrencia = :codigo_motivo_ocorrencia)
   AND (COALESCE(:codigo_cliente, 0) = 0 OR o.codigo_cliente = :codigo_cliente)
   AND o.tipo_consulta IN (:serasa, :sci, :spc, :sefaz)
   AND o.tipo_consulta <> 'B'
   AND TRUNC(o.data) BETWEEN :data_inicio AND :data_final
   AND :listar_ocorrencia = 'N'
 ORDER BY razao_social, data_criacao)";

// Goes through decimal text with six places, so 1234 becomes "1234.000000" before parsing. If the
// text does not parse, the result is 0, which the report query takes as no filter.
Value numero(double v) {
  return Decimal::parse(std::to_string(v)).value_or(Decimal());
}

// In the IN list of the second selection a null adds no match and leaves the other checked types
// working. With all four of those boxes clear, that selection returns nothing.
Value tipo(bool marcado, const char* codigo) {
  return marcado ? Value(std::string(codigo)) : Value();
}

// The time is dropped because the query compares whole days, TRUNC(o.data) BETWEEN the two bounds.
// A missing date becomes null, and a BETWEEN with a null bound is not true for any row.
Value data(const std::optional<DateTime>& d) { return d ? Value(d->date_only()) : Value(); }

// Accepts a native date-time or ISO text; null and other types give none.
std::optional<DateTime> data_de(const Value& v) {
  if (const auto* t = std::get_if<DateTime>(&v)) return *t;
  if (const auto* s = std::get_if<std::string>(&v)) return DateTime::parse_iso(*s);
  return std::nullopt;
}

std::optional<std::int64_t> inteiro_de(const Value& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
  if (const auto* d = std::get_if<Decimal>(&v)) return d->round_half_even(0).units();
  return std::nullopt;
}

// Counting days as well as time lets two clocks be subtracted across midnight: 23:30 and 00:30 on
// the next day are 3600 seconds apart.
std::int64_t segundos(const DateTime& t) {
  return t.day_number() * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

}  // namespace

std::string_view RelatorioSql() { return kRelatorioSql; }

void BindRelatorio(Query& query, const Filtros& f) {
  query.bind("CODIGO_CLIENTE", numero(f.codigo_cliente));
  query.bind("DATA_INICIO", data(f.data_inicial));
  query.bind("DATA_FINAL", data(f.data_final));
  query.bind("SERASA", tipo(f.serasa, "E"));
  query.bind("SCI", tipo(f.sci, "S"));
  query.bind("SPC", tipo(f.spc, "P"));
  query.bind("SEFAZ", tipo(f.sefaz, "Z"));
  query.bind("SCPC_BOA_VISTA", tipo(f.scpc_boa_vista, "B"));
  query.bind("CODIGO_MOTIVO_OCORRENCIA", numero(f.codigo_motivo));
  // "S" keeps just the first selection's rows that have a block history, and empties the second
  // selection, which demands 'N'. The Serasa, SCI, SPC and Sefaz boxes then have no effect.
  query.bind("LISTAR_OCORRENCIA", Value(std::string(f.somente_bloqueio ? "S" : "N")));
}

std::vector<Linha> ReadRelatorio(Database& db, const Filtros& filtros) {
  auto q = db.query(kRelatorioSql);
  // Parameters are bound before the first next(), since the rows depend on them.
  BindRelatorio(*q, filtros);
  std::vector<Linha> linhas;
  while (q->next()) {
    Linha l;
    l.codigo_cliente = inteiro_de(q->get("codigo_cliente")).value_or(0);
    l.cgc = value_text(q->get("cgc"));
    l.razao_social = value_text(q->get("razao_social"));
    l.usuario = value_text(q->get("usuario"));
    l.data_criacao = data_de(q->get("data_criacao"));
    l.tipo_ocorrencia = value_text(q->get("tipo_ocorrencia"));
    l.tipo_consulta = value_text(q->get("tipo_consulta"));
    l.descricao_ocorrencia = value_text(q->get("descricao_ocorrencia"));
    // Stays optional, unlike the customer code above: the LEFT JOIN yields null when an occurrence
    // has no matching motive, and that must not be confused with code 0.
    l.codigo_motivo_ocorrencia = inteiro_de(q->get("codigo_motivo_ocorrencia"));
    l.descricao_motivo_ocorrencia = value_text(q->get("descricao_motivo_ocorrencia"));
    // The query computes this column as 1 or 0, so narrowing to int loses nothing.
    l.historico_bloqueio = static_cast<int>(inteiro_de(q->get("historico_bloqueio")).value_or(0));
    l.bloqueio = value_text(q->get("bloqueio"));
    l.rating_atual = value_text(q->get("rating_atual"));
    l.historico = value_text(q->get("historico"));
    linhas.push_back(std::move(l));
  }
  return linhas;
}

std::vector<Motivo> ReadMotivos(Database& db) {
  auto q = db.query(
      "SELECT codigo_motivo_ocorrencia, "
      "COALESCE(descricao_motivo_ocorrencia, '<Todos>') descricao_motivo_ocorrencia "
      "FROM quiba_fin.v_motivo_ocorrencia_scpc_bv ORDER BY codigo_motivo_ocorrencia");
  std::vector<Motivo> motivos;
  while (q->next()) {
    Motivo m;
    // A null code becomes 0, the same value that the report filter reads as every motive.
    m.codigo = inteiro_de(q->get(0)).value_or(0);
    m.descricao = value_text(q->get(1));
    // COALESCE in the query replaces a null description; this covers one that arrives as empty
    // text.
    if (m.descricao.empty()) m.descricao = kMotivoTodos;
    motivos.push_back(std::move(m));
  }
  return motivos;
}

// An unknown code gives no value, which callers can tell apart from a customer whose name is
// empty. Only the first row is read.
std::optional<std::string> RazaoSocialCliente(Database& db, double codigo_cliente) {
  auto q = db.query(
      "SELECT RAZAO_SOCIAL, CODIGO_CLIENTE FROM QUIBA_FIN.CLIENTE "
      "WHERE CODIGO_CLIENTE = :CODIGO_CLIENTE");
  q->bind("CODIGO_CLIENTE", numero(codigo_cliente));
  if (!q->next()) return std::nullopt;
  return value_text(q->get(0));
}

bool RelogioAceito(const DateTime& servidor, const DateTime& local) {
  constexpr std::int64_t kTresHoras = 3 * 3600;
  const std::int64_t s = segundos(servidor), l = segundos(local);
  // Both comparisons are strict, so the limit itself passes. With the server at 12:00:00, a local
  // clock at 09:00:00 or 15:00:00 is accepted, while 08:59:59 or 15:00:01 is refused.
  return !(s - kTresHoras > l || s + kTresHoras < l);
}

std::string TextoEmissao(const DateTime& quando) { return quando.format("dd/mm/yyyy hh:nn"); }

}  // namespace cobranca::ocorrencias
