// The customer-occurrences report without its window: the query's filters on the demo data, the
// motive list, the customer lookup and the server-clock check; and the dataset-to-JSON maps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/erp_database.h"
#include "library/dados_para_json.h"
#include "library/ocorrencias_cliente.h"
#include "session/session.h"
#include "test_database.h"
#include "unit/test_support.h"

namespace cobranca {
namespace {

using namespace ocorrencias;

DateTime dia(int d) { return *DateTime::make(2026, 12, d); }

class OcorrenciasTest : public ::testing::Test {
 protected:
  // The demo database, embedded or on the test server (a run of its own, see test_database.h).
  static void SetUpTestSuite() {
    tmp = new testing::TempDir();
    database = new testing::TestDatabase(tmp->path(), /*demo=*/true, Settings{"test-role-password", ""});
    session = new Session(Settings{"test-role-password", ""});
    session->connect(parse_connection_block("SERVER NAME=" + database->connection() + "\nDEFAULT COMPANY=1"));
  }
  static void TearDownTestSuite() {
    delete session;
    delete database;
    delete tmp;
  }
  static Filtros dezembro() {
    Filtros f;
    f.data_inicial = dia(1);
    f.data_final = dia(31);
    return f;
  }
  static Filtros todos_os_tipos() {
    Filtros f = dezembro();
    f.serasa = f.sci = f.spc = f.sefaz = f.scpc_boa_vista = true;
    return f;
  }
  // "customer:bureau" of each row, in report order.
  static std::vector<std::string> run(const Filtros& f) {
    std::vector<std::string> out;
    for (const auto& l : ReadRelatorio(session->db(), f))
      out.push_back(std::to_string(l.codigo_cliente) + ":" + l.tipo_consulta);
    return out;
  }

  static inline testing::TempDir* tmp = nullptr;
  static inline testing::TestDatabase* database = nullptr;
  static inline Session* session = nullptr;
};

struct FilterCase {
  const char* name;
  Filtros filtros;
  std::vector<std::string> expected;
};

TEST_F(OcorrenciasTest, filters_select_the_occurrences) {
  Filtros so_bloqueio = todos_os_tipos();
  so_bloqueio.somente_bloqueio = true;
  Filtros so_bloqueio_sem_boa_vista = so_bloqueio;
  so_bloqueio_sem_boa_vista.scpc_boa_vista = false;
  Filtros nenhum_tipo = dezembro();
  nenhum_tipo.scpc_boa_vista = false;
  Filtros um_dia = todos_os_tipos();
  um_dia.data_inicial = um_dia.data_final = dia(4);  // the Sefaz row was recorded at 08:55
  Filtros cliente = todos_os_tipos();
  cliente.codigo_cliente = 502;
  Filtros cliente_inexistente = todos_os_tipos();
  cliente_inexistente.codigo_cliente = 999;
  Filtros motivo = todos_os_tipos();
  motivo.codigo_motivo = 2;
  Filtros fora_do_periodo = todos_os_tipos();
  fora_do_periodo.data_inicial = dia(6);

  const FilterCase cases[] = {
      {"default: SCPC Boa Vista only", dezembro(), {"501:B", "502:B"}},
      {"every box: type O never listed", todos_os_tipos(), {"501:B", "501:E", "502:B", "502:P", "503:Z"}},
      {"no type box checked", nenhum_tipo, {}},
      {"only blocked: Boa Vista rows that blocked", so_bloqueio, {"502:B"}},
      {"only blocked without Boa Vista: other bureaus never", so_bloqueio_sem_boa_vista, {}},
      {"one-day period covers the whole day", um_dia, {"503:Z"}},
      {"one customer", cliente, {"502:B", "502:P"}},
      {"unknown customer", cliente_inexistente, {}},
      {"one motive", motivo, {"502:B"}},
      {"period after every occurrence", fora_do_periodo, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.filtros), c.expected) << c.name;
}

TEST_F(OcorrenciasTest, rows_carry_document_bureau_motive_block_and_rating) {
  const auto linhas = ReadRelatorio(session->db(), todos_os_tipos());
  ASSERT_EQ(linhas.size(), 5u);
  const Linha& bv = linhas[2];  // Distribuidora, Boa Vista, blocked
  EXPECT_EQ(bv.cgc, "98.765.432/0001-10");
  EXPECT_EQ(bv.razao_social, "Distribuidora Boa Esperança S/A");
  EXPECT_EQ(bv.descricao_ocorrencia, "SCPC Boa Vista");
  EXPECT_EQ(bv.codigo_motivo_ocorrencia, 2);
  EXPECT_EQ(bv.descricao_motivo_ocorrencia, "Restrição financeira");
  EXPECT_EQ(bv.historico_bloqueio, 1);
  EXPECT_EQ(bv.bloqueio, "Sim");
  EXPECT_EQ(bv.rating_atual, "D");
  EXPECT_EQ(bv.data_criacao, DateTime::make(2026, 12, 2, 10, 5));
  const Linha& spc = linhas[3];
  EXPECT_EQ(spc.descricao_ocorrencia, "SPC");
  EXPECT_EQ(spc.bloqueio, "Não");
  EXPECT_EQ(spc.rating_atual, "");
  EXPECT_FALSE(spc.codigo_motivo_ocorrencia);
  EXPECT_EQ(linhas[4].cgc, "123.456.789-09");  // a person: CPF
  EXPECT_EQ(linhas[1].descricao_ocorrencia, "Serasa");
}

TEST_F(OcorrenciasTest, motive_list_and_customer_lookup) {
  const auto motivos = ReadMotivos(session->db());
  ASSERT_EQ(motivos.size(), 4u);
  EXPECT_EQ(motivos[0].codigo, 0);
  EXPECT_EQ(motivos[0].descricao, "<Todos>");
  EXPECT_EQ(motivos[3].descricao, "Cheque sem fundos");
  EXPECT_EQ(RazaoSocialCliente(session->db(), 503), "Maria José da Conceição");
  EXPECT_FALSE(RazaoSocialCliente(session->db(), 999));
}

TEST(ocorrencias_relogio, three_hours_apart_is_accepted_one_second_more_is_not) {
  const DateTime local = *DateTime::make(2026, 12, 15, 22, 30, 0);
  EXPECT_TRUE(RelogioAceito(local, local));
  EXPECT_TRUE(RelogioAceito(*DateTime::make(2026, 12, 16, 1, 30, 0), local));    // server 3 h ahead
  EXPECT_FALSE(RelogioAceito(*DateTime::make(2026, 12, 16, 1, 30, 1), local));   // 3 h 1 s ahead
  EXPECT_TRUE(RelogioAceito(*DateTime::make(2026, 12, 15, 19, 30, 0), local));   // 3 h behind
  EXPECT_FALSE(RelogioAceito(*DateTime::make(2026, 12, 15, 19, 29, 59), local)); // 3 h 1 s behind
}

TEST(dados_para_json, maps_are_built_in_order_and_freed) {
  CriaMapasDeDadosParaJSON();
  ASSERT_TRUE(MapaTitulo && MapaTipoImpressao && MapaCedente && MapaConta && MapaConvenio);
  EXPECT_EQ(MapaTitulo->Count(), 58u);
  EXPECT_EQ(MapaTipoImpressao->Count(), 1u);
  EXPECT_EQ(MapaCedente->Count(), 11u);
  EXPECT_EQ(MapaConta->Count(), 10u);
  EXPECT_EQ(MapaConvenio->Count(), 15u);

  const auto& titulo = MapaTitulo->entradas;
  EXPECT_EQ(titulo.front().chave, "LOCAL_PAGAMENTO");
  EXPECT_EQ(titulo.front().dados->NomeColunaAPI(), "TituloLocalPagamento");
  EXPECT_EQ(titulo.back().dados->NomeColunaAPI(), "TituloTipoCobranca");
  EXPECT_EQ(titulo.back().chave, "");
  EXPECT_EQ(titulo[25].dados->NomeColunaAPI(), "TituloCodDesconto");
  EXPECT_EQ(titulo[25].dados->NomeColunaDataSet(), "");
  const TDeDadosParaJSON* valor = MapaTitulo->Find("VALOR");
  ASSERT_NE(valor, nullptr);
  EXPECT_EQ(valor->NomeColunaAPI(), "TituloValor");
  EXPECT_EQ(valor->TipoDoCampoJSON(), TJSONTipoCampo::tpMoney);
  EXPECT_EQ(MapaTitulo->Find("SacadoTelefone")->NomeColunaAPI(), "SacadoTelefone");
  EXPECT_EQ(MapaTitulo->Find("DIAS_PROTESTO")->TipoDoCampoJSON(), TJSONTipoCampo::tpString);

  const auto& tipo = *MapaTipoImpressao->entradas.front().dados;
  EXPECT_EQ(tipo.NomeColunaDataSet(), "TIPO_IMPRESSAO_PLUGBOLETO");
  EXPECT_EQ(tipo.NomeColunaAPI(), "TipoImpressao");
  EXPECT_EQ(tipo.TipoDoCampoJSON(), TJSONTipoCampo::tpInteger);

  EXPECT_EQ(MapaCedente->entradas.back().chave, "CedenteEmail");
  EXPECT_EQ(MapaCedente->Find("CedenteEmail")->NomeColunaAPI(), "");
  EXPECT_EQ(MapaConta->Find("ContaValidacaoAtiva")->TipoDoCampoJSON(), TJSONTipoCampo::tpBoolean);
  EXPECT_EQ(MapaConta->Find("ContaCodigoEmpresa")->TipoDoCampoJSON(), TJSONTipoCampo::tpString);
  EXPECT_EQ(MapaConvenio->Find("Conta")->TipoDoCampoJSON(), TJSONTipoCampo::tpInteger);
  EXPECT_EQ(MapaConvenio->Find("ConvenioDensidaDeRemessa")->TipoDoCampoJSON(), TJSONTipoCampo::tpInteger);
  EXPECT_EQ(MapaConvenio->entradas.back().chave, "ConvenioNossoNumeroBanco");
  EXPECT_EQ(MapaConvenio->entradas.back().dados->TipoDoCampoJSON(), TJSONTipoCampo::tpBoolean);

  LiberaMapasDeDadosParaJSON();
  EXPECT_FALSE(MapaTitulo || MapaTipoImpressao || MapaCedente || MapaConta || MapaConvenio);
  LiberaMapasDeDadosParaJSON();  // nothing left to free
}

}  // namespace
}  // namespace cobranca
