/*
 * Builds and frees five global lookup maps that give payload fields their JSON type and, for two
 * of the maps, the dataset column. Constant tables hold the content; the build step turns each row
 * into a record owned by its map, and Find reads it back by key. Two maps are keyed by dataset
 * column, the other three by payload field name. The maps are plain globals with no lock here, so
 * building and freeing must not overlap with reads.
 */
#include "library/dados_para_json.h"

#include <utility>

namespace cobranca {

std::unique_ptr<TMapaDeDados> MapaTitulo;
std::unique_ptr<TMapaDeDados> MapaTipoImpressao;
std::unique_ptr<TMapaDeDados> MapaCedente;
std::unique_ptr<TMapaDeDados> MapaConta;
std::unique_ptr<TMapaDeDados> MapaConvenio;

// Walks the entries in insertion order and compares whole keys, case included. Add accepts
// repeated keys, so the first one added wins and later ones are reachable only by walking
// entradas. The pointer stays owned by the map and dangles once the map is rebuilt or freed; null
// means no such key.
const TDeDadosParaJSON* TMapaDeDados::Find(std::string_view chave) const {
  for (const auto& e : entradas)
    if (e.chave == chave) return e.dados.get();
  return nullptr;
}

namespace {

using enum TJSONTipoCampo;

// Payload field and the dataset column that feeds it ("" = none yet); the column is also the key.
struct CampoTitulo {
  const char* api;
  const char* coluna;
};

// In the order of the payload.
constexpr CampoTitulo kCamposTitulo[] = {
    {"TituloLocalPagamento", "LOCAL_PAGAMENTO"},
    {"CedenteContaNumero", "CONTA_CORRENTE_DEFAULT"},
    {"CedenteContaNumeroDV", "DIGITO_CONTA_CORRENTE_DEFAULT"},
    {"CedenteConvenioNumero", "ID_ESPECIE_COBRANCA"},
    {"CedenteContaCodigoBanco", "CODIGO_BANCO"},
    {"SacadoCPFCNPJ", "CNPJ_CLIENTE"},
    {"SacadoEmail", "EMAIL_FINANCEIRO"},
    {"SacadoEnderecoNumero", "ENDERECO_NUMERO_PLUGBOLETO"},
    {"SacadoEnderecoBairro", "BAIRRO"},
    {"SacadoEnderecoCep", "CEP"},
    {"SacadoEnderecoCidade", "CIDADE"},
    {"SacadoEnderecoComplemento", "COMPLEMENTO_CEDENTE"},
    {"SacadoEnderecoLogradouro", "ENDERECO"},
    {"SacadoEnderecoPais", "SacadoEnderecoPais"},
    {"SacadoEnderecoUf", "UF"},
    {"SacadoNome", "NOME_CLIENTE"},
    {"SacadoTelefone", "SacadoTelefone"},
    {"SacadoCelular", "SacadoCelular"},
    {"TituloDataEmissao", "DATA_EMISSAO"},
    {"TituloDataVencimento", "DATA_VENCIMENTO"},
    {"TituloNossoNumero", "NUMERO_TITULO_BANCO"},
    {"TituloNumeroDocumento", "NUMERO_TITULO"},
    {"TituloValor", "VALOR"},
    {"TituloAceite", "ACEITE_COBRANCA"},
    {"TituloDocEspecie", "TituloDocEspecie"},
    {"TituloCodDesconto", ""},
    {"TituloDataDesconto", "DATA_DESCONTO"},
    {"TituloValorDescontoTaxa", "DESCONTO"},
    {"TituloCodDesconto2", ""},
    {"TituloDataDesconto2", ""},
    {"TituloValorDescontoTaxa2", ""},
    {"TituloCodigoJuros", ""},
    {"TituloDataJuros", ""},
    {"TituloValorJuros", ""},
    {"TituloCodigoMulta", "TituloCodigoMulta"},
    {"TituloDataMulta", "TituloDataMulta"},
    {"TituloValorMultaTaxa", "MULTA"},
    {"TituloCodProtesto", "TituloCodProtesto"},
    {"TituloPrazoProtesto", "DIAS_PROTESTO"},
    {"TituloCodBaixaDevolucao", ""},
    {"TituloPrazoBaixa", ""},
    {"TituloSacadorAvalista", ""},
    {"TituloSacadorAvalistaEndereco", ""},
    {"TituloSacadorAvalistaCidade", ""},
    {"TituloSacadorAvalistaCEP", ""},
    {"TituloSacadorAvalistaUF", ""},
    {"TituloInscricaoSacadorAvalista", ""},
    {"TituloEmissaoBoleto", ""},
    {"TituloCategoria", ""},
    {"TituloPostagemBoleto", ""},
    {"TituloCodEmissaoBloqueto", ""},
    {"TituloOutrosAcrescimos", ""},
    {"TituloInformacoesAdicionais", ""},
    {"TituloInstrucoes", ""},
    {"TituloParcela", ""},
    {"TituloVariacaoCarteira", ""},
    {"TituloCodigoReferencia", ""},
    {"TituloTipoCobranca", ""},
};

// Maps keyed by the payload field: column and payload name empty.
struct CampoPorNome {
  const char* chave;
  TJSONTipoCampo tipo;
};

// Row order becomes entry order in the map, and each name is the exact key Find expects.
constexpr CampoPorNome kCamposCedente[] = {
    {"CedenteRazaoSocial", tpString},         {"CedenteNomeFantasia", tpString},
    {"CedenteCPFCNPJ", tpString},             {"CedenteEnderecoLogradouro", tpString},
    {"CedenteEnderecoNumero", tpString},      {"CedenteEnderecoComplemento", tpString},
    {"CedenteEnderecoBairro", tpString},      {"CedenteEnderecoCEP", tpString},
    {"CedenteEnderecoCidadeIBGE", tpString},  {"CedenteTelefone", tpString},
    {"CedenteEmail", tpString},
};

constexpr CampoPorNome kCamposConta[] = {
    {"ContaCodigoBanco", tpString},          {"ContaAgencia", tpString},
    {"ContaAgenciaDV", tpString},            {"ContaNumero", tpString},
    {"ContaNumeroDV", tpString},             {"ContaTipo", tpString},
    {"ContaCodigoBeneficiario", tpString},   {"ContaCodigoEmpresa", tpString},
    {"ContaValidacaoAtiva", tpBoolean},      {"ContaImpressaoAtualizada", tpBoolean},
};

// The types are mixed here: flags are tpBoolean, while Conta and ConvenioDensidaDeRemessa are
// tpInteger, so a new row needs its type chosen and not copied from its neighbour.
constexpr CampoPorNome kCamposConvenio[] = {
    {"ConvenioNumero", tpString},
    {"ConvenioDescricao", tpString},
    {"ConvenioCarteira", tpString},
    {"ConvenioEspecie", tpString},
    {"ConvenioPadraoCNAB", tpString},
    {"ConvenioReiniciarDiariamente", tpBoolean},
    {"ConvenioNumeroRemessa", tpString},
    {"ConvenioUtilizaVan", tpBoolean},
    {"Conta", tpInteger},
    {"ConvenioDensidaDeRemessa", tpInteger},
    {"ConvenioApiId", tpString},
    {"ConvenioApiKey", tpString},
    {"ConvenioApiSecret", tpString},
    {"ConvenioEstacao", tpString},
    {"ConvenioNossoNumeroBanco", tpBoolean},
};

// N is deduced from the array, so a table can gain rows without a count to update; kCamposCedente
// gives N = 11 and a map of 11 entries.
template <std::size_t N>
std::unique_ptr<TMapaDeDados> por_nome(const CampoPorNome (&campos)[N]) {
  auto mapa = std::make_unique<TMapaDeDados>();
  for (const auto& c : campos) mapa->Add(c.chave, std::make_unique<TDeDadosParaJSON>("", "", c.tipo));
  return mapa;
}

// Takes the global by reference so that it is null afterwards, which makes a repeated call do
// nothing.
void libera(std::unique_ptr<TMapaDeDados>& mapa) {
  if (!mapa) return;
  // Records go before the map itself; during this loop the entries keep their keys but hold null
  // records, so the map must not be read meanwhile.
  for (auto& e : mapa->entradas) {
    try {
      e.dados.reset();
    } catch (...) {
      // a record that fails to free is left behind; the next one is freed
    }
  }
  mapa.reset();
}

}  // namespace

void CriaMapasDeDadosParaJSON() {
  // Assigning a new map destroys the previous one with its records, so pointers obtained from Find
  // before a rebuild are no longer valid.
  MapaTitulo = std::make_unique<TMapaDeDados>();
  for (const auto& c : kCamposTitulo) {
    // The string_view makes this a comparison of characters; two const char* would compare
    // addresses. The match is on the whole name: TituloValor becomes tpMoney, while
    // TituloValorJuros and TituloValorMultaTaxa stay tpString.
    const TJSONTipoCampo tipo = std::string_view(c.api) == "TituloValor" ? tpMoney : tpString;
    // The column serves as key and as the record's own column name, so Find("VALOR") gives the
    // record with TituloValor and tpMoney.
    MapaTitulo->Add(c.coluna, std::make_unique<TDeDadosParaJSON>(c.coluna, c.api, tipo));
  }
  MapaTipoImpressao = std::make_unique<TMapaDeDados>();
  MapaTipoImpressao->Add("TIPO_IMPRESSAO_PLUGBOLETO",
                         std::make_unique<TDeDadosParaJSON>("TIPO_IMPRESSAO_PLUGBOLETO",
                                                            "TipoImpressao", tpInteger));
  MapaCedente = por_nome(kCamposCedente);
  MapaConta = por_nome(kCamposConta);
  MapaConvenio = por_nome(kCamposConvenio);
}

void LiberaMapasDeDadosParaJSON() {
  libera(MapaTitulo);
  libera(MapaTipoImpressao);
  libera(MapaCedente);
  libera(MapaConta);
  libera(MapaConvenio);
}

}  // namespace cobranca
