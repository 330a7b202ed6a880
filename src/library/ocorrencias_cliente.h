// FIN102, the customer-occurrences report, without its window: the filters of the form, the
// report query with its bound parameters, the motive list, the customer lookup and the
// server-clock check that guards the modal opening. The form (src/forms) and the command line
// both run the report through these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/datetime.h"
#include "session/database.h"

namespace cobranca::ocorrencias {

inline constexpr std::string_view kTitulo = "Relatório de Ocorrências Cliente";
inline constexpr std::string_view kCodigoRelatorio = "FIN102";
inline constexpr std::string_view kTodos = "< Todos >";
inline constexpr std::string_view kMotivoTodos = "<Todos>";

inline constexpr std::string_view kRelogioDiferente =
    "Data/hora do servidor é muito diferente do computador local.";
inline constexpr std::string_view kClienteNaoLocalizado =
    "Atenção! Cliente não localizado. Por favor verifique.";
inline constexpr std::string_view kSemDados =
    "ATENÇÃO: Não foram encontrados dados para impressão do relatório com os parâmetros informados.";

// The filter controls of the form.
struct Filtros {
  double codigo_cliente = 0;          // EdtCodigoCliente; 0 or less: every customer
  std::optional<DateTime> data_inicial;  // Edt_DataInicial
  std::optional<DateTime> data_final;    // Edt_DataFinal
  bool serasa = false;                // CkB_Serasa        'E'
  bool sci = false;                   // CkB_SCI           'S'
  bool spc = false;                   // CkB_SPC           'P'
  bool sefaz = false;                 // CkB_Sefaz         'Z'
  bool scpc_boa_vista = true;         // CkB_SCPC_Boa_Vista 'B'
  double codigo_motivo = 0;           // LCBx_MotivoOcorrencia; 0: every motive
  bool somente_bloqueio = false;      // CkB_ListarOcorrencia
};

// One row of the report query, its columns in order.
struct Linha {
  std::int64_t codigo_cliente = 0;
  std::string cgc;
  std::string razao_social;
  std::string usuario;
  std::optional<DateTime> data_criacao;
  std::string tipo_ocorrencia;
  std::string tipo_consulta;
  std::string descricao_ocorrencia;
  std::optional<std::int64_t> codigo_motivo_ocorrencia;
  std::string descricao_motivo_ocorrencia;
  int historico_bloqueio = 0;
  std::string bloqueio;  // "Sim" / "Não"
  std::string rating_atual;
  std::string historico;
};

struct Motivo {
  std::int64_t codigo = 0;
  std::string descricao;
};

// Text of the report query Qr_Relatorio.
std::string_view RelatorioSql();

// Binds the report query's parameters from the filters (Qr_RelatorioBeforeOpen): an unchecked
// type box leaves its parameter null, which matches nothing.
void BindRelatorio(Query& query, const Filtros& filtros);

// Runs the report query: the rows ordered by company name, then recording time.
std::vector<Linha> ReadRelatorio(Database& db, const Filtros& filtros);

// Qr_MotivoOcorrencia: every motive of the view by code; an empty description reads "<Todos>".
std::vector<Motivo> ReadMotivos(Database& db);

// Company name of a customer, or none when the code is not found.
std::optional<std::string> RazaoSocialCliente(Database& db, double codigo_cliente);

// The customer search of btnCliente: the statement handed to the global search dialog.
inline constexpr std::string_view kPesquisaClienteSql =
    "SELECT CODIGO_CLIENTE \"Código\", RAZAO_SOCIAL \"Razão Social\" FROM QUIBA_FIN.CLIENTE "
    "ORDER BY RAZAO_SOCIAL ASC";

// The modal opening accepts the server clock when it lies within 3 hours of the local clock,
// both ends included.
bool RelogioAceito(const DateTime& servidor, const DateTime& local);

// Text of the page footer's printing date: "dd/mm/yyyy hh:nn".
std::string TextoEmissao(const DateTime& quando);

}  // namespace cobranca::ocorrencias
