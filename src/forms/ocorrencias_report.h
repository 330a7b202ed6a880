// Rb_Relatorio: the pages of FIN102, "Relatório de Ocorrências Cliente", painted with QPainter on
// Letter paper. Page header with logo, title, filter values and check boxes; one group per
// customer; a detail line per occurrence whose history text stretches it and is never split
// across pages; page footer with the user, the printing date and the page number.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

#include "forms/report.h"
#include "library/ocorrencias_cliente.h"

namespace cobranca::forms {

// What the page header and footer show (filled before the report prints).
struct CabecalhoOcorrencias {
  QImage logo;                   // ppLogo; empty when the company has none
  QString razao_social;          // ppRazaoSocial
  QString periodo;               // ppPeriodo: "dd/mm/yyyy a dd/mm/yyyy"
  bool serasa = false, sci = false, spc = false, sefaz = false, scpc_boa_vista = false;
  QString motivo;                // ppDescricaoMotivoOcorrencia
  bool somente_ocorrencia = false;  // CheckB_SomenteOcorrencia
  QString usuario;               // ppNomeUsuarioSemPeso: "Usuário: " and the database user
  QString emissao;               // printing date and time, "dd/mm/yyyy hh:nn"
};

class RelatorioOcorrencias : public Report {
 public:
  RelatorioOcorrencias(std::vector<ocorrencias::Linha> linhas, CabecalhoOcorrencias cabecalho);

  QString title() const override;
  QPageLayout pageLayout() const override;
  int pageCount() const override { return static_cast<int>(pages_.size()); }
  void paintPage(QPainter& painter, int index) const override;

  const CabecalhoOcorrencias& cabecalho() const { return cabecalho_; }
  void setCabecalho(CabecalhoOcorrencias c) { cabecalho_ = std::move(c); }

 private:
  // A band placed on a page: a customer's group header, or a detail line. Top in mm from the
  // top margin.
  struct Band {
    bool group = false;
    int row = 0;
    double top = 0;
    double height = 0;
  };
  using Page = std::vector<Band>;

  void paginate();
  void paintHeader(QPainter& p) const;
  void paintGroup(QPainter& p, const ocorrencias::Linha& l, double top) const;
  void paintDetail(QPainter& p, int row, double top) const;
  void paintFooter(QPainter& p, int page) const;

  std::vector<ocorrencias::Linha> linhas_;
  std::vector<QStringList> historicos_;  // the history text of each row, wrapped to its width
  CabecalhoOcorrencias cabecalho_;
  std::vector<Page> pages_;
};

}  // namespace cobranca::forms
