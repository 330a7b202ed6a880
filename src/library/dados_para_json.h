// UDeDadosParaJSON: which dataset column feeds each field of the boleto-registration payload,
// and the JSON type of its value. Five fixed maps, built at library load and freed at unload;
// no export reads them (they are data for a payload builder outside the library).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cobranca {

enum class TJSONTipoCampo { tpString, tpNumeric, tpInteger, tpBoolean, tpDate, tpDateTime, tpMoney };

class TDeDadosParaJSON {
 public:
  TDeDadosParaJSON(std::string ANomeColunaDataSet, std::string ANomeColunaAPI,
                   TJSONTipoCampo ATipoDoCampoJSon)
      : nome_coluna_dataset_(std::move(ANomeColunaDataSet)),
        nome_coluna_api_(std::move(ANomeColunaAPI)),
        tipo_(ATipoDoCampoJSon) {}

  const std::string& NomeColunaDataSet() const { return nome_coluna_dataset_; }
  const std::string& NomeColunaAPI() const { return nome_coluna_api_; }
  TJSONTipoCampo TipoDoCampoJSON() const { return tipo_; }
  void NomeColunaDataSet(std::string v) { nome_coluna_dataset_ = std::move(v); }
  void NomeColunaAPI(std::string v) { nome_coluna_api_ = std::move(v); }
  void TipoDoCampoJSON(TJSONTipoCampo v) { tipo_ = v; }

 private:
  std::string nome_coluna_dataset_;  // empty when no column is assigned yet
  std::string nome_coluna_api_;      // empty in the maps keyed by the payload name
  TJSONTipoCampo tipo_;
};

// A string list with objects: each entry is its key and the record it owns, in insertion order.
struct TMapaDeDados {
  struct Entrada {
    std::string chave;
    std::unique_ptr<TDeDadosParaJSON> dados;
  };
  std::vector<Entrada> entradas;

  void Add(std::string chave, std::unique_ptr<TDeDadosParaJSON> dados) {
    entradas.push_back({std::move(chave), std::move(dados)});
  }
  std::size_t Count() const { return entradas.size(); }
  // The record of the first entry with this key, or none.
  const TDeDadosParaJSON* Find(std::string_view chave) const;
};

// The five maps; null before library load and after unload.
extern std::unique_ptr<TMapaDeDados> MapaTitulo;
extern std::unique_ptr<TMapaDeDados> MapaTipoImpressao;
extern std::unique_ptr<TMapaDeDados> MapaCedente;
extern std::unique_ptr<TMapaDeDados> MapaConta;
extern std::unique_ptr<TMapaDeDados> MapaConvenio;

// Library load: builds the five maps in order (once; a second call rebuilds them).
void CriaMapasDeDadosParaJSON();
// Library unload: frees every record of each map that exists, then the map.
void LiberaMapasDeDadosParaJSON();

}  // namespace cobranca
