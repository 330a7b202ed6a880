/*
 * Turns detail lines of CNAB 400 return files from two banks, Votorantim (655) and UBS Pactual
 * (208), into rows of the import. One fill routine does the work for both banks, and a constant
 * Detail record tells it where the layouts differ and which function words the motives. Each
 * bank's import hands RunReturnImport a set of layout rules whose detail callback calls fill with
 * that record. Motive texts come from constant tables keyed by occurrence and code. The last
 * function publishes the same column positions and lookups as descriptions, so a change to what
 * fill reads has to be repeated there.
 */
#include "retorno/votorantim_ubs.h"

#include "retorno/explain.h"

namespace cobranca::retorno {
namespace {

// Votorantim motives with two-character codes.
constexpr MotiveRow kVotorantimMotives[] = {
    // Occurrence 3: entry rejected.
    {3, "03", "NÃO FOI POSSÍVEL ATRIBUIR A AGÊNCIA PELO CEP OU CEP INVÁLIDO"},
    {3, "04", "ESTADO SIGLA DO ESTADO INVÁLIDA"},
    {3, "05", "PRAZO DA OPERAÇÃO MENOR QUE PRAZO MÍNIMO OU MAIOR QUE O MÁXIMO"},
    {3, "07", "VALOR DO TÍTULO MAIOR QUE 10.000.000,00"},
    {3, "08", "NOME DO SACADO NÃO INFORMADO OU DESLOCADO"},
    {3, "09", "AGENCIA/CONTA ENCERRADA"},
    {3, "10", "LOGRADOURO NÃO INFORMADO OU DESLOCADO"},
    {3, "11", "CEP CEP NÃO NUMÉRICO"},
    {3, "12", "SACADOR/AVALISTA NOME NÃO INFORMADO OU DESLOCADO (BANCOS CORRESPONDENTES)"},
    {3, "13", "ESTADO/CEP CEP INCOMPATÍVEL COM A SIGLA DO ESTADO"},
    {3, "14", "NOSSO NÚMERO JÁ REGISTRADO NO CADASTRO DO BANCO OU FORA DA FAIXA"},
    {3, "15", "NOSSO NÚMERO EM DUPLICIDADE NO MESMO MOVIMENTO"},
    {3, "18", "DATA DE ENTRADA INVÁLIDA PARA OPERAR COM ESTA CARTEIRA"},
    {3, "19", "OCORRÊNCIA INVÁLIDA"},
    {3, "21", "• CARTEIRA NÃO ACEITA DEPOSITÁRIA CORRESPONDENTE • ESTADO DA AGÊNCIA DIFERENTE DO ESTADO DO SACADO • AG. COBRADORA NÃO CONSTA NO CADASTRO OU ENCERRANDO"},
    {3, "22", "CARTEIRA NÃO PERMITIDA (NECESSÁRIO CADASTRAR FAIXA LIVRE)"},
    {3, "27", "CNPJ DO CEDENTE INAPTO"},
    {3, "29", "CATEGORIA DA CONTA INVÁLIDA"},
    {3, "35", "VALOR DO IOF IOF MAIOR QUE 5%"},
    {3, "36", "QUANTIDADE DE MOEDA INCOMPATÍVEL COM VALOR DO TÍTULO"},
    {3, "37", "CNPJ/CPF DO SACADO NÃO NUMÉRICO OU IGUAL A ZEROS"},
    {3, "42", "NOSSO NÚMERO FORA DE FAIXA"},
    {3, "52", "AG. COBRADORA EMPRESA NÃO ACEITA BANCO CORRESPONDENTE"},
    {3, "53", "AG. COBRADORA EMPRESA NÃO ACEITA BANCO CORRESPONDENTE - COBRANÇA MENSAGEM"},
    {3, "54", "DATA DE VENCTO BANCO CORRESPONDENTE - TÍTULO COM VENCIMENTO INFERIOR A 15 DIAS"},
    {3, "55", "CEP NÃO PERTENCE À DEPOSITÁRIA INFORMADA"},
    {3, "56", "VENCTO SUPERIOR A 180 DIAS DA DATA DE ENTRADA"},
    {3, "57", "CEP SÓ DEPOSITÁRIA BCO DO BRASIL COM VENCTO INFERIOR A 8 DIAS"},
    {3, "60", "VALOR DO ABATIMENTO INVÁLIDO"},
    {3, "61", "JUROS DE MORA MAIOR QUE O PERMITIDO"},
    {3, "65", "TAXA FINANCTO INVÁLIDA (VENDOR)"},
    {3, "66", "DATA DE VENCTO INVALIDA/FORA DE PRAZO DE OPERAÇÃO (MÍNIMO OU MÁXIMO)"},
    {3, "67", "VALOR DO TÍTULO/QUANTIDADE DE MOEDA INVÁLIDO"},
    {3, "68", "CARTEIRA INVÁLIDA"},
    {3, "98", "REGISTRO MENSAGEM SEM FLASH CADASTRADO OU FLASH INFORMADO DIFERENTE DO CADASTRADO"},
    {3, "99", "CONTA DE COBRANÇA COM FLASH CADASTRADO E SEM REGISTRO DE MENSAGEM CORRESPONDENTE"},
    // Occurrence 17: change of data rejected.
    {17, "02", "AGÊNCIA COBRADORA INVÁLIDA OU COM O MESMO CONTEÚDO"},
    {17, "04", "SIGLA DO ESTADO INVÁLIDA"},
    {17, "05", "DATA DE VENCIMENTO INVÁLIDA OU COM O MESMO CONTEÚDO"},
    {17, "06", "VALOR DO TÍTULO COM OUTRA ALTERAÇÃO SIMULTÂNEA"},
    {17, "08", "NOME DO SACADO COM O MESMO CONTEÚDO"},
    {17, "09", "AGÊNCIA/CONTA INCORRETA"},
    {17, "11", "CEP INVÁLIDO"},
    {17, "13", "SEU NÚMERO COM O MESMO CONTEÚDO"},
    {17, "16", "ABATIMENTO/ALTERAÇÃO DO VALOR DO TÍTULO OU SOLICITAÇÃO DE BAIXA BLOQUEADA"},
    {17, "20", "ESPÉCIE INVÁLIDA"},
    {17, "21", "AGÊNCIA COBRADORA NÃO CONSTA NO CADASTRO DE DEPOSITÁRIA OU EM ENCERRAMENTO"},
    {17, "23", "DATA DE EMISSÃO DO TÍTULO INVÁLIDA OU COM MESMO CONTEÚDO"},
    {17, "41", "CAMPO ACEITE INVÁLIDO OU COM MESMO CONTEÚDO"},
    {17, "53", "INSTRUÇÃO COM O MESMO CONTEÚDO"},
    {17, "54", "DATA VENCIMENTO PARA BANCOS CORRESPONDENTES INFERIOR AO ACEITO PELO BANCO"},
    {17, "55", "ALTERAÇÕES IGUAIS PARA O MESMO CONTROLE (AGÊNCIA/CONTA/CARTEIRA/NOSSO NÚMERO)"},
    {17, "56", "CNPJ/CPF INVÁLIDO NÃO NUMÉRICO OU ZERADO"},
    {17, "57", "PRAZO DE VENCIMENTO INFERIOR A 15 DIAS"},
    {17, "60", "VALOR DE IOF - ALTERAÇÃO NÃO PERMITIDA PARA CARTEIRAS DE N.S. - MOEDA VARIÁVEL"},
    {17, "61", "TÍTULO JÁ BAIXADO OU LIQUIDADO OU NÃO EXISTE TÍTULO CORRESPONDENTE NO SISTEMA"},
    {17, "66", "ALTERAÇÃO NÃO PERMITIDA PARA CARTEIRAS DE NOTAS DE SEGUROS - MOEDA VARIÁVEL"},
    {17, "81", "ALTERAÇÃO BLOQUEADA - TÍTULO COM PROTESTO"},
    // Occurrence 16: instruction rejected.
    {16, "01", "INSTRUÇÃO/OCORRÊNCIA NÃO EXISTENTE"},
    {16, "06", "NOSSO NÚMERO IGUAL A ZEROS"},
    {16, "09", "CNPJ/CPF DO SACADOR/AVALISTA INVÁLIDO"},
    {16, "10", "VALOR DO ABATIMENTO IGUAL OU MAIOR QUE O VALOR DO TÍTULO"},
    {16, "14", "REGISTRO EM DUPLICIDADE"},
    {16, "15", "CNPJ/CPF INFORMADO SEM NOME DO SACADOR/AVALISTA"},
    {16, "21", "TÍTULO NÃO REGISTRADO NO SISTEMA"},
    {16, "22", "TÍTULO BAIXADO OU LIQUIDADO"},
    {16, "23", "INSTRUÇÃO NÃO ACEITA POR TER SIDO EMITIDO ÚLTIMO AVISO AO SACADO"},
    {16, "24", "INSTRUÇÃO INCOMPATÍVEL - EXISTE INSTRUÇÃO DE PROTESTO PARA O TÍTULO"},
    {16, "25", "INSTRUÇÃO INCOMPATÍVEL – NÃO EXISTE INSTRUÇÃO DE PROTESTO PARA O TÍTULO"},
    {16, "26", "INSTRUÇÃO NÃO ACEITA POR JÁ TER SIDO EMITIDA A ORDEM DE PROTESTO AO CARTÓRIO"},
    {16, "27", "INSTRUÇÃO NÃO ACEITA POR NÃO TER SIDO EMITIDA A ORDEM DE PROTESTO AO CARTÓRIO"},
    {16, "28", "JÁ EXISTE UMA MESMA INSTRUÇÃO CADASTRADA ANTERIORMENTE PARA O TÍTULO"},
    {16, "29", "VALOR LÍQUIDO + VALOR DO ABATIMENTO DIFERENTE DO VALOR DO TÍTULO REGISTRADO, OU VALOR DOABATIMENTO MAIOR QUE 90% DO VALOR DO TÍTULO."},
    {16, "30", "EXISTE UMA INSTRUÇÃO DE NÃO PROTESTAR ATIVA PARA O TÍTULO"},
    {16, "31", "EXISTE UMA OCORRÊNCIA DO SACADO QUE BLOQUEIA A INSTRUÇÃO"},
    {16, "32", "DEPOSITÁRIA DO TÍTULO = 9999 OU CARTEIRA NÃO ACEITA PROTESTO"},
    {16, "33", "ALTERAÇÃO DE VENCIMENTO IGUAL À REGISTRADA NO SISTEMA OU QUE TORNA O TÍTULO VENCIDO"},
    {16, "34", "INSTRUÇÃO DE EMISSÃO DE AVISO DE COBRANÇA PARA TÍTULO VENCIDO ANTES DO VENCIMENTO"},
    {16, "35", "SOLICITAÇÃO DE CANCELAMENTO DE INSTRUÇÃO INEXISTENTE"},
    {16, "36", "TÍTULO SOFRENDO ALTERAÇÃO DE CONTROLE (AGÊNCIA/CONTA/CARTEIRA/NOSSO NÚMERO)"},
    {16, "37", "INSTRUÇÃO NÃO PERMITIDA PARA A CARTEIRA"},
    // Occurrence 15: write-off rejected.
    {15, "01", "CARTEIRA/Nº NÚMERO NÃO NUMÉRICO"},
    {15, "04", "NOSSO NÚMERO EM DUPLICIDADE NUM MESMO MOVIMENTO"},
    {15, "05", "SOLICITAÇÃO DE BAIXA PARA TÍTULO JÁ BAIXADO OU LIQUIDADO"},
    {15, "06", "SOLICITAÇÃO DE BAIXA PARA TÍTULO NÃO REGISTRADO NO SISTEMA"},
    {15, "07", "COBRANÇA PRAZO CURTO - SOLICITAÇÃO DE BAIXA P/ TÍTULO NÃO REGISTRADO NO SISTEMA"},
    {15, "08", "SOLICITAÇÃO DE BAIXA PARA TÍTULO EM FLOATING"},
    {15, "10", "VALOR DO TITULO FAZ PARTE DE GARANTIA DE EMPRESTIMO"},
    // Occurrence 18: write-off or change blocked.
    {18, "16", "ABATIMENTO/ALTERAÇÃO DO VALOR DO TÍTULO OU SOLICITAÇÃO DE BAIXA BLOQUEADOS"},
};

// Votorantim motives with four-character codes, read in a second pass over the same field.
constexpr MotiveRow kVotorantimLongMotives[] = {
    // Occurrence 25: the drawee's answer.
    {25, "1313", "SOLICITA A PRORROGAÇÃO DO VENCIMENTO PARA:"},
    {25, "1321", "SOLICITA A DISPENSA DOS JUROS DE MORA"},
    {25, "1339", "NÃO RECEBEU A MERCADORIA"},
    {25, "1347", "A MERCADORIA CHEGOU ATRASADA"},
    {25, "1354", "A MERCADORIA CHEGOU AVARIADA"},
    {25, "1362", "A MERCADORIA CHEGOU INCOMPLETA"},
    {25, "1370", "A MERCADORIA NÃO CONFERE COM O PEDIDO"},
    {25, "1388", "A MERCADORIA ESTÁ À DISPOSIÇÃO"},
    {25, "1396", "DEVOLVEU A MERCADORIA"},
    {25, "1404", "NÃO RECEBEU A FATURA"},
    {25, "1412", "A FATURA ESTÁ EM DESACORDO COM A NOTA FISCAL"},
    {25, "1420", "PEDIDO DE COMPRA FOI CANCELADO"},
    {25, "1438", "A DUPLICATA FOI CANCELADA"},
    {25, "1446", "QUE NADA DEVE OU COMPROU"},
    {25, "1453", "QUE MANTÉM ENTENDIMENTOS COM O SACADOR"},
    {25, "1461", "QUE PAGARÁ O TÍTULO EM:"},
    {25, "1479", "QUE PAGOU O TÍTULO DIRETAMENTE AO CEDENTE EM:"},
    {25, "1487", "QUE PAGARÁ O TÍTULO DIRETAMENTE AO CEDENTE EM:"},
    {25, "1495", "QUE O VENCIMENTO CORRETO É:"},
    {25, "1503", "QUE TEM DESCONTO OU ABATIMENTO DE:"},
    {25, "1719", "SACADO NÃO FOI LOCALIZADO; CONFIRMAR ENDEREÇO"},
    {25, "1727", "SACADO ESTÁ EM REGIME DE CONCORDATA"},
    {25, "1735", "SACADO ESTÁ EM REGIME DE FALÊNCIA"},
    {25, "1750", "SACADO SE RECUSA A PAGAR JUROS BANCÁRIOS"},
    {25, "1768", "SACADO SE RECUSA A PAGAR COMISSÃO DE PERMANÊNCIA"},
    {25, "1776", "NÃO FOI POSSÍVEL A ENTREGA DO BLOQUETO AO SACADO"},
    {25, "1784", "BLOQUETO NÃO ENTREGUE, MUDOU-SE/DESCONHECIDO"},
    {25, "1792", "BLOQUETO NÃO ENTREGUE, CEP ERRADO/INCOMPLETO"},
    {25, "1800", "BLOQUETO NÃO ENTREGUE, NÚMERO NÃO EXISTE/ENDEREÇO INCOMPLETO"},
    {25, "1818", "BLOQUETO NÃO RETIRADO PELO SACADO. REENVIADO PELO CORREIO"},
    {25, "1826", "ENDEREÇO DE E-MAIL INVÁLIDO. BLOQUETO ENVIADO PELO CORREIO"},
    // Occurrence 24: protest office's answer.
    {24, "1313", "SOLICITA A PRORROGAÇÃO DO VENCIMENTO PARA:"},
    {24, "1610", "DOCUMENTAÇÃO SOLICITADA AO CEDENTE"},
    {24, "3111", "SUSTAÇÃO SOLICITADA AG. CEDENTE"},
    {24, "3160", "NOME DO SACADO INCOMPLETO/INCORRETO"},
    {24, "3186", "NOME DO SACADOR INCOMPLETO/INCORRETO"},
    {24, "3228", "ATOS DA CORREGEDORIA ESTADUAL"},
    {24, "3244", "PROTESTO SUSTADO / CEDENTE NÃO ENTREGOU A DOCUMENTAÇÃO"},
    {24, "3269", "DATA DE EMISSÃO DO TÍTULO INVÁLIDA/IRREGULAR"},
    {24, "3285", "PRAÇA NÃO ATENDIDA PELA REDE BANCÁRIA"},
    {24, "3301", "CNPJ/CPF DO SACADO INVÁLIDO/INCORRETO"},
    {24, "3319", "SACADOR/AVALISTA E PESSOA FÍSICA"},
    {24, "3327", "CEP DO SACADO INCORRETO"},
    {24, "3335", "DEPOSITÁRIA INCOMPATÍVEL COM CEP DO SACADO"},
    {24, "3343", "CNPJ/CPF SACADOR INVALIDO/INCORRETO"},
    {24, "3350", "ENDEREÇO DO SACADO INSUFICIENTE"},
    {24, "3368", "PRAÇA PAGTO INCOMPATÍVEL COM ENDEREÇO"},
    {24, "3376", "FALTA NÚMERO/ESPÉCIE DO TÍTULO"},
    {24, "3384", "TÍTULO ACEITO S/ ASSINATURA DO SACADOR"},
    {24, "3392", "TÍTULO ACEITO S/ ENDOSSO CEDENTE OU IRREGULAR"},
    {24, "3400", "TÍTULO SEM LOCAL OU DATA DE EMISSÃO"},
    {24, "3418", "TÍTULO ACEITO COM VALOR EXTENSO DIFERENTE DO NUMÉRICO"},
    {24, "3822", "SACADO IRÁ NEGOCIAR DIRETAMENTE COM O CEDENTE"},
    {24, "3426", "TÍTULO ACEITO DEFINIR ESPÉCIE DA DUPLICATA"},
    {24, "3434", "DATA EMISSÃO POSTERIOR AO VENCIMENTO"},
    {24, "3442", "TÍTULO ACEITO DOCUMENTO NÃO PROSTESTÁVEL"},
    {24, "3459", "TÍTULO ACEITO EXTENSO VENCIMENTO IRREGULAR"},
    {24, "3467", "TÍTULO ACEITO FALTA NOME FAVORECIDO"},
    {24, "3475", "TÍTULO ACEITO FALTA PRAÇA DE PAGAMENTO"},
    {24, "3483", "TÍTULO ACEITO FALTA CPF ASSINANTE CHEQUE"},
    {24, "3491", "FALTA NÚMERO DO TÍTULO (SEU NÚMERO)"},
    {24, "3509", "CARTÓRIO DA PRAÇA COM ATIVIDADE SUSPENSA"},
    // Occurrence 57: instruction answered.
    {57, "1156", "NÃO PROTESTAR"},
    {57, "2261", "DISPENSAR JUROS/COMISSÃO DE PERMANÊNCIA"},
};

// UBS Pactual motives, all with two-character codes, so one pass over the field is enough. A code
// has meaning only together with its occurrence: "09" is a closed account under 3, a wrong account
// under 17 and an invalid CGC/CPF under 16. The table is separate from Votorantim's because the
// sets differ: 62 to 64 and 91 to 96 under occurrence 3 exist only here, while occurrences 15 and
// 18 have no rows. Rows are not sorted, since 91 to 96 come after 99 and occurrence 17 comes
// before 16.
constexpr MotiveRow kUbsPactualMotives[] = {
    // Occurrence 3: entry rejected.
    {3, "03", "NÃO FOI POSSÍVEL ATRIBUIR A AGÊNCIA PELO CEP OU CEP INVÁLIDO"},
    {3, "04", "SIGLA DO ESTADO INVÁLIDA"},
    {3, "05", "PRAZO DA OPERAÇÃO MENOR QUE PRAZO MÍNIMO OU MAIOR QUE O MÁXIMO"},
    {3, "07", "VALOR DO TÍTULO MAIOR QUE 10.000.000,00"},
    {3, "08", "NOME DO SACADO NÃO INFORMADO OU DESLOCADO "},
    {3, "09", "AGÊNCIA/CONTA ENCERRADA "},
    {3, "10", "LOGRADOURO NÃO INFORMADO OU DESLOCADO"},
    {3, "11", "CEP NÃO NUMÉRICO"},
    {3, "12", "SACADOR/AVALISTA NOME NÃO INFORMADO OU DESLOCADO (BANCOS CORRESPONDENTES)"},
    {3, "13", "CEP INCOMPATÍVEL COM A SIGLA DO ESTADO"},
    {3, "14", "NOSSO NÚMERO JÁ REGISTRADO NO CADASTRO DO BANCO OU FORA DA FAIXA"},
    {3, "15", "NOSSO NÚMERO EM DUPLICIDADE NO MESMO MOVIMENTO"},
    {3, "18", "DATA DE ENTRADA INVÁLIDA PARA OPERAR COM ESTA CARTEIRA"},
    {3, "19", "OCORRÊNCIA INVÁLIDA"},
    {3, "21", "AG. COBRADORA"},
    {3, "22", "CARTEIRA NÃO PERMITIDA (NECESSÁRIO CADASTRAR FAIXA LIVRE)"},
    {3, "27", "CGC DO CEDENTE INAPTO"},
    {3, "29", "CATEGORIA DA CONTA INVÁLIDA "},
    {3, "35", "IOF MAIOR QUE 5%"},
    {3, "36", "QUANTIDADE DE MOEDA INCOMPATÍVEL COM VALOR DO TÍTULO"},
    {3, "37", "NÃO NUMÉRICO OU IGUAL A ZEROS"},
    {3, "42", "NOSSO NÚMERO FORA DE FAIXA"},
    {3, "52", "EMPRESA NÃO ACEITA BANCO CORRESPONDENTE"},
    {3, "53", "EMPRESA NÃO ACEITA BANCO CORRESPONDENTE  - COBRANÇA MENSAGEM"},
    {3, "54", "BANCO CORRESPONDENTE - TÍTULO COM VENCIMENTO INFERIOR A 15 DIAS"},
    {3, "55", "CEP NÃO PERTENCE A DEPOSITÁRIA INFORMADA"},
    {3, "56", "VENCTO SUPERIOR A 180 DIAS DA DATA DE ENTRADA"},
    {3, "57", "CEP SÓ DEPOSITÁRIA BCO DO BRASIL COM VENCTO INFERIOR A 8 DIAS"},
    {3, "60", "VALOR DO ABATIMENTO INVÁLIDO"},
    {3, "61", "JUROS DE MORA MAIOR QUE O PERMITIDO"},
    {3, "62", "VALOR DO DESCONTO MAIOR QUE O VALOR DO TÍTULO"},
    {3, "63", "IMPORTÂNCIA POR DIA DE DESCONTO NÃO PERMITIDO"},
    {3, "64", "DATA DE EMISSÃO DO TÍTULO INVÁLIDA (VENDOR)"},
    {3, "65", "TAXA INVÁLIDA (VENDOR)"},
    {3, "66", "INVALIDA/FORA DE PRAZO DE OPERAÇÃO (MÍNIMO OU MÁXIMO)"},
    {3, "67", "VALOR DO TÍTULO/QUANTIDADE DE MOEDA INVÁLIDO"},
    {3, "68", "CARTEIRA INVÁLIDA"},
    {3, "98", "REGISTRO MENSAGEM SEM FLASH CADASTRADO OU FLASH INFORMADO DIFERENTE DO CADASTRADO"},
    {3, "99", "CONTA DE COBRANÇA COM FLASH CADASTRADO E SEM REGISTRO DE MENSAGEM CORRESPONDENTE"},
    {3, "91", "DAC AGÊNCIA / CONTA CORRENTE INVÁLIDO"},
    {3, "92", "DAC AGÊNCIA/CONTA/CARTEIRA/NOSSO NÚMERO INVÁLIDO"},
    {3, "93", "SIGLA ESTADO INVÁLIDA"},
    {3, "94", "SIGLA ESTADO INCOMPATÍVEL COM CEP DO SACADO"},
    {3, "95", "CEP DO SACADO NÃO NUMÉRICO OU INVÁLIDO"},
    {3, "96", "ENDEREÇO / NOME / CIDADE SACADO INVÁLIDO"},
    // Occurrence 17: change of data rejected.
    {17, "02", "AGÊNCIA COBRADORA INVÁLIDA OU COM O MESMO CONTEÚDO"},
    {17, "04", "SIGLA DO ESTADO INVÁLIDA"},
    {17, "05", "DATA DE VENCIMENTO INVÁLIDA OU COM O MESMO CONTEÚDO"},
    {17, "06", "VALOR DO TÍTULO COM OUTRA ALTERAÇÃO SIMULTÂNEA"},
    {17, "08", "NOME DO SACADO COM O MESMO CONTEÚDO"},
    {17, "09", "AGÊNCIA/CONTA INCORRETA"},
    {17, "11", "CEP INVÁLIDO "},
    {17, "13", "SEU NÚMERO COM O MESMO CONTEÚDO "},
    {17, "16", "ABATIMENTO/ALTERAÇÃO DO VALOR DO TÍTULO OU SOLICITAÇÃO DE BAIXA BLOQUEADA"},
    {17, "21", "AGÊNCIA COBRADORA NÃO CONSTA NO CADASTRO DE DEPOSITÁRIA OU EM ENCERRAMENTO "},
    {17, "53", "INSTRUÇÃO COM O MESMO CONTEÚDO"},
    {17, "54", "DATA VENCIMENTO PARA BANCOS CORRESPONDENTES INFERIOR AO ACEITO PELO BANCO"},
    {17, "55", "ALTERAÇÕES IGUAIS PARA O MESMO CONTROLE (AGÊNCIA/CONTA/CARTEIRA/NOSSO NÚMERO)"},
    {17, "56", "CGC/CPF INVÁLIDO NÃO NUMÉRICO OU ZERADO"},
    {17, "57", "PRAZO DE VENCIMENTO INFERIOR A 15 DIAS"},
    {17, "60", "VALOR DE IOF - ALTERAÇÃO NÃO PERMITIDA PARA CARTEIRAS DE N.S. - MOEDA VARIÁVEL"},
    {17, "61", "TÍTULO JÁ BAIXADO OU LIQUIDADO OU NÃO EXISTE TÍTULO CORRESPONDENTE NO SISTEMA"},
    {17, "66", "ALTERAÇÃO NÃO PERMITIDA PARA CARTEIRAS DE NOTAS DE SEGUROS - MOEDA VARIÁVEL"},
    {17, "81", "ALTERAÇÃO BLOQUEADA - TÍTULO COM PROTESTO"},
    // Occurrence 16: instruction rejected.
    {16, "01", "INSTRUÇÃO/OCORRÊNCIA NÃO EXISTENTE"},
    {16, "06", "NOSSO NÚMERO IGUAL A ZEROS "},
    {16, "09", "CGC/CPF  DO SACADOR/AVALISTA INVÁLIDO "},
    {16, "10", "VALOR DO ABATIMENTO IGUAL OU MAIOR QUE O VALOR DO TÍTULO"},
    {16, "14", "REGISTRO EM DUPLICIDADE"},
    {16, "15", "CGC/CPF INFORMADO SEM NOME DO SACADOR/AVALISTA"},
    {16, "21", "TÍTULO NÃO REGISTRADO NO SISTEMA"},
    {16, "22", "TÍTULO BAIXADO OU LIQUIDADO"},
    {16, "23", "INSTRUÇÃO NÃO ACEITA POR TER SIDO EMITIDO ÚLTIMO AVISO AO SACADO"},
    {16, "24", "INSTRUÇÃO INCOMPATÍVEL - EXISTE INSTRUÇÃO DE PROTESTO PARA O TÍTULO"},
    {16, "25", "INSTRUÇÃO INCOMPATÍVEL - NÃO EXISTE INSTRUÇÃO DE PROTESTO PARA O TÍTULO"},
    {16, "26", "INSTRUÇÃO NÃO ACEITA POR TER SIDO EMITIDO ÚLTIMO AVISO AO SACADO"},
    {16, "27", "INSTRUÇÃO NÃO ACEITA POR NÃO TER SIDO EMITIDA A ORDEM DE PROTESTO AO CARTÓRIO  "},
    {16, "28", "JÁ EXISTE UMA MESMA INSTRUÇÃO CADASTRADA ANTERIORMENTE PARA O TÍTULO"},
    {16, "29", "VALOR LÍQUIDO + VALOR DO ABATIMENTO DIFERENTE DO VALOR DO TÍTULO REGISTRADO, OU VALOR DO ABATIMENTO MAIOR QUE 90% DO VALOR DO TÍTULO"},
    {16, "30", "EXISTE UMA INSTRUÇÃO DE NÃO PROTESTAR ATIVA PARA O TÍTULO"},
    {16, "31", "EXISTE UMA OCORRÊNCIA DO SACADO QUE BLOQUEIA A INSTRUÇÃO"},
    {16, "32", "DEPOSITÁRIA DO TÍTULO = 9999 OU CARTEIRA NÃO ACEITA PROTESTO"},
    {16, "33", "ALTERAÇÃO DE VENCIMENTO IGUAL À REGISTRADA NO SISTEMA OU QUE TORNA O TÍTULO VENCIDO"},
    {16, "34", "INSTRUÇÃO DE EMISSÃO DE AVISO DE COBRANÇA PARA TÍTULO VENCIDO ANTES DO VENCIMENTO "},
    {16, "35", "SOLICITAÇÃO DE CANCELAMENTO DE INSTRUÇÃO INEXISTENTE"},
    {16, "36", "TÍTULO SOFRENDO ALTERAÇÃO DE CONTROLE (AGÊNCIA/CONTA/CARTEIRA/NOSSO NÚMERO)"},
    {16, "37", "INSTRUÇÃO NÃO PERMITIDA PARA A CARTEIRA "},
};

// Positions count from 1 and include both ends, so 38 to 47 is ten columns. With the title
// candidate it divides columns 38 to 62 into two numbers: "0000000012" followed by
// "000000000000345" gives account 12 and title 345. Both banks are read this way.
inline constexpr Slice kAccountCandidate{"account key candidate", 38, 47, Conversion::number};
// The remaining fifteen columns of the same 25-column area. The value is only a hint handed to the
// title search together with the NOSSO_NUMERO; it is not stored as the title key itself.
inline constexpr Slice kTitleCandidate{"title key candidate", 48, 62, Conversion::number};
// Ten columns for Votorantim against eight for UBS Pactual, from the same start. Using the wrong
// one would cut off two characters or take in two that belong to the next columns, and the title
// search would get a different text.
inline constexpr Slice kNossoNumeroVotorantim{"NOSSO_NUMERO", 63, 72, Conversion::text};
inline constexpr Slice kNossoNumeroUbs{"NOSSO_NUMERO", 63, 70, Conversion::text};
// For Votorantim this is the very area that also yields the two key candidates, read here as one
// text.
inline constexpr Slice kSeuNumeroVotorantim{"SEU_NUMERO", 38, 62, Conversion::text};
// UBS Pactual's SEU_NUMERO lies outside columns 38 to 62, so for this bank the stored text and the
// two key candidates come from different parts of the line.
inline constexpr Slice kSeuNumeroUbs{"SEU_NUMERO", 117, 126, Conversion::text};
// Read only when Detail::company is true, which is the case for UBS Pactual alone.
inline constexpr Slice kCompanyUbs{"company identification", 18, 29, Conversion::text};
// The two banks report the occurrence in different columns. It is read as a number, so "03"
// becomes 3 and matches the integer keys of the motive tables.
inline constexpr Slice kOccurrenceVotorantim{"CODIGO_OCORRENCIA", 101, 102, Conversion::number};
inline constexpr Slice kOccurrenceUbs{"CODIGO_OCORRENCIA", 109, 110, Conversion::number};
// Shared by both banks. It fills DATA_MOVIMENTO and, for pledged accounts, DATA_CREDITO as well.
inline constexpr Slice kMovementDate{"DATA_MOVIMENTO", 111, 116, Conversion::date6};
inline constexpr Slice kExpense1{"VALOR_DESPESA, first part", 176, 188, Conversion::amount};
// Follows directly after the first part, with the same width of thirteen columns. It counts only
// where Detail::expense_second_part is set.
inline constexpr Slice kExpense2{"VALOR_DESPESA, second part", 189, 201, Conversion::amount};
inline constexpr Slice kPaid{"VALOR_PAGO", 254, 266, Conversion::amount};
inline constexpr Slice kCreditDate{"DATA_CREDITO", 296, 301, Conversion::date6};
// Eight columns, which hold four codes of two characters or two codes of four. Votorantim's text
// function tries both readings of this one field.
inline constexpr Slice kMotivesVotorantim{"motive codes", 367, 374, Conversion::text};
inline constexpr Slice kMotivesUbs{"motive codes", 378, 385, Conversion::text};
inline constexpr Slice kLine{"LINHA", 395, 400, Conversion::number};

// Bank codes used twice for each bank: in the Detail record, for the title and account searches,
// and in the layout rules given to RunReturnImport. Sharing the constant keeps the two uses equal.
constexpr std::int64_t kVotorantim = 655;
constexpr std::int64_t kUbsPactual = 208;

// What differs between the two banks' detail lines; everything else fill reads is at fixed
// positions common to both. The constants below fill this struct by position, so a field added or
// moved here must be added or moved in both of them in the same order.
struct Detail {
  std::int64_t bank;
  Slice seu_numero;
  Slice nosso_numero;
  bool company;  // false: an empty company identification for the account search
  Slice occurrence;
  // When true, VALOR_DESPESA is the sum of two amounts in the line; when false, the second amount
  // is ignored.
  bool expense_second_part;
  Slice motives;
  // A plain function pointer taking the whole motive field, not one code, because the way the
  // field is cut into codes depends on the bank.
  std::string (*motive_text)(std::int64_t occurrence, std::string_view field);
};

// Fills one row from one detail line. The order matters: the title is searched first because the
// account resolution takes it, the account resolution comes before the credit date because it
// decides which date applies, and the occurrence is stored before the motives because it is read
// back to look them up.
void fill(const Detail& d, ReturnImport& r, std::string_view line) {
  r.set_text(Col::SEU_NUMERO, SliceText(line, d.seu_numero));
  const std::int64_t candidate = SliceInteger(line, kTitleCandidate);
  // Kept in a variable because the same text is both stored in the row and used as the search key.
  const std::string nosso = SliceText(line, d.nosso_numero);
  r.set_text(Col::NOSSO_NUMERO, nosso);
  // The title is looked for by NOSSO_NUMERO within the given bank, with the number from columns 48
  // to 62 as a candidate. The result goes into the row without a test here and is passed on to the
  // account resolution and to the completion of the row.
  const std::int64_t title = r.FindTitleByNossoNumero(nosso, 0, candidate, d.bank);
  r.set_integer(Col::SEQUENCIAL_TITULO_RECEBER, title);

  // Starts as the candidate taken from the line and is passed to ResolveAccount; what is stored
  // afterwards is the variable as that call leaves it. Storing it before the call would record the
  // raw candidate.
  std::int64_t account = SliceInteger(line, kAccountCandidate);
  std::int64_t registered = 0;
  // Stays 0 unless the account resolution sets it. Exactly 1 makes DATA_CREDITO come from columns
  // 111 to 116, the movement date; with another value it comes from columns 296 to 301.
  int pledged = 0;
  // Votorantim passes an empty company identification, so its account has to be settled from the
  // other arguments: the candidate, the title and the bank. UBS Pactual adds the text of columns
  // 18 to 29.
  r.ResolveAccount(d.company ? SliceText(line, kCompanyUbs) : std::string(), account, 0, pledged, registered,
                   title, 0, d.bank);
  r.set_integer(Col::SEQUENCIAL_CONTA_CORRENTE, account);
  // The registered account is kept in a column of its own beside the resolved one, and both are
  // handed to CompleteReturnRow at the end.
  r.set_integer(Col::SEQUENCIAL_CONTA_ORIGINAL, registered);

  r.set_number(Col::CODIGO_OCORRENCIA, SliceNumber(line, d.occurrence));
  SetDate(r, Col::DATA_MOVIMENTO, SliceText(line, kMovementDate));
  Decimal expense = SliceNumber(line, kExpense1);
  // Both parts are converted before they are added. With 3.50 in the first part and 1.20 in the
  // second, Votorantim's row gets 4.70; UBS Pactual's row would get 3.50.
  if (d.expense_second_part) expense = expense + SliceNumber(line, kExpense2);
  r.set_number(Col::VALOR_DESPESA, expense);
  r.set_number(Col::VALOR_PAGO, SliceNumber(line, kPaid));
  // Pledged accounts are credited on the occurrence date; no header date stands in.
  SetDate(r, Col::DATA_CREDITO, SliceText(line, pledged == 1 ? kMovementDate : kCreditDate));
  // Read back from the row as an integer, so it depends on CODIGO_OCORRENCIA having been set above
  // for this same line. Moved before that assignment, it would look up motives under whatever the
  // column held until then.
  const std::int64_t occurrence = r.rows().integer(r.col(Col::CODIGO_OCORRENCIA));
  r.set_text(Col::MOTIVO_REJEICAO, d.motive_text(occurrence, SliceText(line, d.motives)));
  r.set_number(Col::LINHA, SliceNumber(line, kLine));
  // Called last, once the columns above are in the row, with the title and both accounts that were
  // found for it.
  r.CompleteReturnRow(title, registered, account);
}

// Occurrence at 101 to 102, two expense parts, motives at 367 to 374 and no company
// identification. MotiveText is defined further down, so its declaration in the header is what
// makes its address available here.
const Detail kVotorantimDetail{kVotorantim, kSeuNumeroVotorantim, kNossoNumeroVotorantim, false,
                               kOccurrenceVotorantim, true, kMotivesVotorantim, &votorantim::MotiveText};
// Occurrence at 109 to 110, a single expense part, motives at 378 to 385, and a company
// identification that takes part in the account search.
const Detail kUbsPactualDetail{kUbsPactual, kSeuNumeroUbs, kNossoNumeroUbs, true,
                               kOccurrenceUbs, false, kMotivesUbs, &ubspactual::MotiveText};

}  // namespace

namespace votorantim {

// Reads the field twice, first in groups of two characters and then in groups of four, adding to
// the same text. With occurrence 3 and "03040000" the first pass finds rows for 03 and 04. With
// occurrence 25 and "13130000" it finds none, and the second pass finds 1313.
std::string MotiveText(std::int64_t occurrence, std::string_view field) {
  std::string text;
  AppendMotiveGroups(text, field, 2, [&](std::string_view code) {
    return FindMotive(kVotorantimMotives, occurrence, code);
  });
  // The two passes do not compete: the short table has rows for occurrences 3, 15, 16, 17 and 18,
  // the long one for 24, 25 and 57. A long code added under an occurrence of the short table would
  // end that separation, because its halves could then match as short codes too.
  AppendMotiveGroups(text, field, 4, [&](std::string_view code) {
    return FindMotive(kVotorantimLongMotives, occurrence, code);
  });
  return text;
}

// The rules are built on the first call and reused by later ones, as a function-local static is
// initialised once, even with concurrent callers. They must therefore hold nothing that belongs to
// a single request or session; those two travel as separate arguments.
void import(ReturnRequest& request, Session& session) {
  static const ReturnLayoutRules layout = [] {
    ReturnLayoutRules l;
    l.bank_code = kVotorantim;
    l.file_name_message =
        "Nome do arquivo fora do padrão para o Banco Votorantim.\rVerifique os prefixos e extensões de "
        "retorno, cadastrados no Banco.";
    l.cnab240_message = "Layout \"CNAB240\" não disponível para o Votorantim.";
    // Binds the shared routine to this bank. The lambda needs no capture because the Detail record
    // is a namespace-scope constant that outlives the calls made through the static rules.
    l.fill_detail = [](ReturnImport& r, std::string_view line) { fill(kVotorantimDetail, r, line); };
    l.accepts_cnab444 = false;
    return l;
  }();
  RunReturnImport(request, session, layout);
}

}  // namespace votorantim

namespace ubspactual {

// One pass in groups of two, since this bank has no table of longer codes. With occurrence 3 and
// "03910000" it finds the rows for 03 and 91; "00" has no row.
std::string MotiveText(std::int64_t occurrence, std::string_view field) {
  std::string text;
  AppendMotiveGroups(text, field, 2, [&](std::string_view code) {
    return FindMotive(kUbsPactualMotives, occurrence, code);
  });
  return text;
}

// Built once like Votorantim's rules, but with a settlement test of its own. Votorantim leaves
// that member as ReturnLayoutRules initialises it.
void import(ReturnRequest& request, Session& session) {
  static const ReturnLayoutRules layout = [] {
    ReturnLayoutRules l;
    l.bank_code = kUbsPactual;
    l.file_name_message =
        "Nome do arquivo fora do padrão para o Banco Ubs Pactual.\rVerifique os prefixos e extensões de "
        "retorno, cadastrados no Banco.";
    l.cnab240_message = "Layout \"CNAB240\" não disponível para o Ubs Pactual.";
    l.fill_detail = [](ReturnImport& r, std::string_view line) { fill(kUbsPactualDetail, r, line); };
    // Settled and settled in the protest office; the database is not asked.
    l.settles = [](std::int64_t occurrence) { return occurrence == 6 || occurrence == 8; };
    l.accepts_cnab444 = false;
    return l;
  }();
  RunReturnImport(request, session, layout);
}

}  // namespace ubspactual

// Describes both layouts from the same Slice constants and Detail records that fill uses, so a
// changed position shows up in both places. The list of slices is written out by hand, however: a
// field newly read by fill appears in the description only if it is added here too.
void describe_votorantim_ubs_returns() {
  const auto description = [](std::string_view suffix, const Detail& d) {
    std::vector<Slice> detail{d.seu_numero, kAccountCandidate, kTitleCandidate, d.nosso_numero, d.occurrence,
                              kMovementDate, kExpense1, kPaid, kCreditDate, d.motives, kLine};
    // The two optional fields follow the same flags that fill tests, so a bank's description names
    // them only if its lines are read for them. They are appended at the end, which means the list
    // is not in column order.
    if (d.company) detail.push_back(kCompanyUbs);
    if (d.expense_second_part) detail.push_back(kExpense2);
    ReturnDescription out = cnab400_return(suffix, {}, "1", std::move(detail));
    // The whole-field function is the one fill calls, so described and imported texts agree. The
    // lookup of a single code is set separately for each bank below.
    out.motive_text = d.motive_text;
    return out;
  };
  ReturnDescription d = description("votorantim", kVotorantimDetail);
  // Codes of two characters; the field's four-character codes are told by the whole field's text.
  d.motives = [](std::int64_t occurrence, std::string_view code) {
    return FindMotive(kVotorantimMotives, occurrence, code);
  };
  describe_return("votorantim", std::move(d));
  // Replaces the whole object, which was moved from just above. The code lookup must be assigned
  // after this, since the assignment overwrites what was set for Votorantim.
  d = description("ubspactual", kUbsPactualDetail);
  d.motives = [](std::int64_t occurrence, std::string_view code) {
    return FindMotive(kUbsPactualMotives, occurrence, code);
  };
  describe_return("ubspactual", std::move(d));
}

}  // namespace cobranca::retorno
